#include <gtest/gtest.h>

#include <fstream>

#include "Wizard/ScanResumeRecordFile.h"
#include "testsupport/TestImages.h"

namespace {

TEST(ScanResumeRecordFile, RoundTrips)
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
    auto back = readScanResumeRecord(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, r);
    EXPECT_EQ(back->DiskInfo.at("getGBSizeFormatString"), "32.00");
}

TEST(ScanResumeRecordFile, MissingOrForeignFilesGiveNoRecord)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(readScanResumeRecord(dir.path() + "/none").has_value());
    std::ofstream(dir.path() + "/junk") << "not a property list";
    EXPECT_FALSE(readScanResumeRecord(dir.path() + "/junk").has_value());
}

TEST(ScanResumeRecordFile, UnwritableFolderFails)
{
    EXPECT_FALSE(writeScanResumeRecord("/proc/velmor-test/record", ScanResumeRecord{}));
}

} // namespace
