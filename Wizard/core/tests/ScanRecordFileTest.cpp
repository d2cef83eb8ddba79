#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Wizard/core/ScanRecordFile.h"
#include "testsupport/TestImages.h"

namespace {

TEST(ScanRecordFile, RoundTrips)
{
    testsupport::TempDir dir;
    DiskItem disk;
    disk.VolumeKind = "exfat";
    disk.MediaName = "SD Card";
    disk.MediaByteSize = 32000000000ull;
    ScanResumeRecord r = NewScanResumeRecord(disk, 1, {"IMAGE", "VIDEO"});
    SetScanRecordPosition(r, 1048576, 0, 32000000000ull);
    r.ScanData.push_back({{"Type", "DeepScanFile"}, {"FileName", "F0000001.jpg"}, {"Base", "512"}});
    r.ScanData.push_back({{"Type", "DeepScanFile"}, {"FileName", "F0000002.png"}, {"Extname", "png"}});
    const std::string path = dir.path() + "/velmor/" + SafeRecordFileName(disk.MediaName);
    ASSERT_TRUE(writeScanResumeRecord(path, r));
    auto back = readScanRecord(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->DiskInfo.at("getGBSizeFormatString"), "32.00");
}

TEST(ScanRecordFile, MissingOrForeignFilesGiveNoRecord)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(readScanRecord(dir.path() + "/none").has_value());
    std::ofstream(dir.path() + "/junk") << "not a property list";
    EXPECT_FALSE(readScanRecord(dir.path() + "/junk").has_value());
}

TEST(ScanRecordFile, UnwritableFolderFails)
{
    EXPECT_FALSE(writeScanResumeRecord("/proc/velmor-test/record", ScanResumeRecord{}));
}

} // namespace

namespace {

TEST(ScanRecordFile, NamesFromTheMediumComeBackAsTheyWere)
{
    testsupport::TempDir dir;
    ScanResumeRecord r;
    r.DiskInfo = {{"MediaName", "Card <1> & \"2\""}, {"VolumeKind", "exfat"}};
    r.ScanFileType = {"IMAGE"};
    for (const char* name : {"a<b>&c.jpg", "two\nlines.txt", "ctl\x01\x7f.bin", "]]>.doc", "\xe6\x96\x87.png", ""})
        r.ScanData.push_back({{"Type", "DeletedFile"}, {"FileName", name}, {"Path", std::string("/") + name}});
    ASSERT_TRUE(writeScanResumeRecord(dir.file("r"), r));
    EXPECT_EQ(readScanRecord(dir.file("r")), r);
}

TEST(ScanRecordFile, WriterStopsAtItsLimitAndLeavesTheOldFile)
{
    testsupport::TempDir dir;
    std::ofstream(dir.file("r.dat")) << "old";
    ScanRecordWriter w({{"VolumeKind", "ntfs"}}, {}, 4096);
    bool fits = true;
    for (int i = 0; i < 100 && fits; ++i)
        fits = w.add({{"Type", "DeletedFile"}, {"FileName", std::string(100, 'x')}});
    EXPECT_FALSE(fits);
    EXPECT_FALSE(w.write(dir.file("r.dat")));
    std::ifstream in(dir.file("r.dat"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
}

TEST(ScanRecordFile, FilesFarLargerThanAnyRecordAreNotLoaded)
{
    testsupport::TempDir dir;
    {
        std::ofstream(dir.file("big.dat")) << "<?xml";
    }
    std::filesystem::resize_file(dir.file("big.dat"), kMaxReadScanRecordBytes + 1);
    EXPECT_FALSE(readScanRecord(dir.file("big.dat")));
}

} // namespace
