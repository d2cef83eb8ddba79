#include <gtest/gtest.h>

#include "Wizard/core/ScanResumeRecord.h"

namespace {

TEST(ScanResumeRecord, MediaNamesBecomeSafeFileNames)
{
    const std::pair<std::string, std::string> cases[] = {
        {"USB Stick", "USB Stick"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"..", "_.."},
        {".", "_."},
        {"", "_"},
        {"a\nb", "a_b"},
        {"Disk/0", "Disk_0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SafeRecordFileName(in), out) << in;
    EXPECT_EQ(SafeRecordFileName(std::string(300, 'x')).size(), 255u);
    const std::string longUtf8 = std::string(254, 'x') + "\xc3\xa9";
    EXPECT_EQ(SafeRecordFileName(longUtf8), std::string(254, 'x'));
}

TEST(ScanResumeRecord, RecordPathStaysInTheCacheFolder)
{
    setenv("XDG_CACHE_HOME", "/tmp/cache-test", 1);
    EXPECT_EQ(ScanResumeRecordPath("../x"), "/tmp/cache-test/velmor/.._x");
    unsetenv("XDG_CACHE_HOME");
}

TEST(ScanResumeRecord, RecoveryTypeByMode)
{
    EXPECT_EQ(RecoveryTypeName(0), "E_Scan_File");
    EXPECT_EQ(RecoveryTypeName(1), "E_Scan_Depth");
    EXPECT_EQ(RecoveryTypeName(2), "E_Scan_Form");
}

TEST(ScanResumeRecord, EntriesOfBothKinds)
{
    NSFileData deep;
    deep._DeepScanFile = std::make_shared<DeepScanFile>();
    deep._DeepScanFile->Base = 1ull << 33;
    deep._DeepScanFile->Offset = 7;
    deep._DeepScanFile->isAPFS = true;
    deep._DeepScanFile->Extname = "jpg";
    deep.FileName = "F0000001.jpg";
    const RecordTexts d = ScanRecordEntry(deep);
    EXPECT_EQ(d.at("Type"), "DeepScanFile");
    EXPECT_EQ(d.at("Base"), "8589934592");
    EXPECT_EQ(d.at("isAPFS"), "1");
    EXPECT_EQ(d.count("Path"), 0u);

    NSFileData del;
    del._DeletedFile = std::make_shared<DeletedFile>();
    del._DeletedFile->forkData.clumpSize = 0xFFFFFFFFu;
    del._DeletedFile->forkData.extents[7].blockCount = 3;
    del._DeletedFile->PerRecoverSuccess = -1;
    const RecordTexts f = ScanRecordEntry(del);
    EXPECT_EQ(f.at("Type"), "DeletedFile");
    EXPECT_EQ(f.at("clumpSize"), "-1");
    EXPECT_EQ(f.at("7-blockCount"), "3");
    EXPECT_EQ(f.at("PerRecoverSuccess"), "-1");
}

} // namespace
