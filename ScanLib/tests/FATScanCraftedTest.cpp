// The FAT scans and writers on volumes built in memory: damage that ends walks, the reporting
// rules of the deleted-file and formatted scans, and the writer's pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FATLib/tests/FATImageBuilder.h"
#include "ScanLib/RecoverFileFAT16.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/ScanFAT16.h"
#include "ScanLib/ScanFAT32.h"
#include "ScanLib/tests/FATRecorders.h"
#include "testsupport/TestImages.h"

namespace {

using fattest::FATImageBuilder;
using fattest::Recorder;

class CraftedFAT : public ::testing::Test {
protected:
    void TearDown() override { platform::clearDevicePathOverrides(); }

    Recorder scan32(const FATImageBuilder& image, ScanFAT32* scanner = nullptr)
    {
        image.install(dir.file("crafted.img"), "crafted");
        Recorder r;
        ScanFAT32 local;
        ScanFAT32& s = scanner ? *scanner : local;
        s.delegate = &r;
        s.scan("crafted", "", "/");
        return r;
    }
    Recorder formatted32(const FATImageBuilder& image)
    {
        image.install(dir.file("crafted.img"), "crafted");
        Recorder r;
        ScanFAT32 s;
        s.delegate = &r;
        s.formattedScan("crafted", "/Volumes/CARD/");
        return r;
    }
    std::vector<uint8_t> readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempDir dir;
};

// root -> A (3) -> B (4), and B holds a folder entry back to A: the walk refuses A the second
// time instead of recursing until the stack runs out.
TEST_F(CraftedFAT, FolderEntryPointingAtAnAncestorEnds)
{
    FATImageBuilder image(false, 50);
    image.entry(2, 0, "A          ", 0x10, 3, 0);
    image.dots(3, 0);
    image.chain({3});
    image.entry(3, 2, "B          ", 0x10, 4, 0);
    image.dots(4, 3);
    image.chain({4});
    image.entry(4, 2, "BACK       ", 0x10, 3, 0);
    image.entry(4, 3, "SELF       ", 0x10, 4, 0);
    image.entry(4, 4, "\xE5" "OST    TXT", 0x20, 20, 100);
    const Recorder r = scan32(image);
    EXPECT_EQ(r.completions, 1);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0]->Path, "/A/B/");
}

TEST_F(CraftedFAT, CycleInAFolderChainEnds)
{
    FATImageBuilder image(false, 50);
    image.entry(2, 0, "A          ", 0x10, 3, 0);
    image.dots(3, 0);
    image.setFAT(3, 5);
    image.setFAT(5, 6);
    image.setFAT(6, 3);
    image.entry(5, 0, "\xE5" "NE     TXT", 0x20, 20, 100);
    image.setFAT(2, 7); // the root's own chain runs into a cycle too
    image.setFAT(7, 2);
    const Recorder r = scan32(image);
    EXPECT_EQ(r.completions, 1);
}

TEST_F(CraftedFAT, WhatTheDeletedFileScanReports)
{
    FATImageBuilder image(false, 50);
    image.entry(2, 0, "VELMOR     ", 0x08, 0, 0);
    image.entry(2, 1, "LIVE    TXT", 0x20, 10, 100);
    image.entry(2, 2, "\xE5" "MPTY   TXT", 0x20, 0, 0);
    image.entry(2, 3, "\xE5" "ONE    TXT", 0x20, 11, 100, 0x5A21, 0x6C20);
    // A deleted folder of size 0 is walked once; inside it only deleted entries count.
    image.entry(2, 4, "\xE5" "LD        ", 0x10, 12, 0);
    image.dots(12, 0);
    image.entry(12, 2, "KEPT    TXT", 0x20, 13, 100);
    image.entry(12, 3, "\xE5" "ONE2   TXT", 0x20, 14, 100);
    ScanFAT32 scanner;
    const Recorder r = scan32(image, &scanner);
    ASSERT_EQ(r.files.size(), 2u);
    const DeletedFile& gone = *r.files[0];
    EXPECT_EQ(gone.FileName, "_ONE.TXT");
    EXPECT_EQ(gone.Path, "/");
    EXPECT_EQ(gone.WriteTime, "2025/1/1 13:33");
    EXPECT_EQ(gone.FileSize, 100u);
    EXPECT_TRUE(gone.DeleteMark);
    EXPECT_EQ(gone.StartCluster, 11u);
    EXPECT_EQ(gone.PerRecoverSuccess, 99);
    EXPECT_EQ(r.files[1]->FileName, "_ONE2.TXT");
    EXPECT_EQ(r.files[1]->Path, "/_LD/");
    EXPECT_EQ(scanner.FileRecordCount, 6u) << "label, live, empty, deleted, and the two in _LD";
    EXPECT_EQ(scanner.FindFileCount, 2u);
    EXPECT_EQ(r.completions, 1);
}

// A start folder that exists where the volume is mounted is walked alone; one that does not
// exist, or that the volume does not hold, falls back to the root.
TEST_F(CraftedFAT, StartFolderOrTheRoot)
{
    FATImageBuilder image(false, 50);
    image.entry(2, 0, "\xE5" "OOT    TXT", 0x20, 20, 100);
    image.entry(2, 1, "DOCS       ", 0x10, 3, 0);
    image.dots(3, 0);
    image.chain({3});
    image.entry(3, 2, "\xE5" "NDOCS  TXT", 0x20, 21, 100);
    image.install(dir.file("crafted.img"), "crafted");
    const std::string mount = dir.file("mnt");
    std::filesystem::create_directories(mount + "/DOCS");
    std::filesystem::create_directories(mount + "/ELSEWHERE");
    struct Case {
        std::string scanPath;
        std::vector<std::string> paths;
    } cases[] = {
        {mount + "/DOCS", {mount + "/DOCS/"}},
        {mount + "/", {mount + "/", mount + "/DOCS/"}},
        {mount + "/NOWHERE", {mount + "/", mount + "/DOCS/"}},
        {mount + "/ELSEWHERE", {mount + "/", mount + "/DOCS/"}},
    };
    for (const auto& c : cases) {
        Recorder r;
        ScanFAT32 s;
        s.delegate = &r;
        s.scan("crafted", c.scanPath, mount + "/");
        std::vector<std::string> paths;
        for (const auto& f : r.files)
            paths.push_back(f->Path);
        EXPECT_EQ(paths, c.paths) << c.scanPath;
        EXPECT_EQ(r.completions, 1);
    }
}

// A deleted file whose high word reads 0 takes the last non-zero high word of its folder, while
// its percentage comes from its own entry. An entry whose size cannot fit on the volume is not
// reported and lends its high word to nobody.
TEST_F(CraftedFAT, HighWordCarriesOverWithinAFolder)
{
    FATImageBuilder image(false, 0x10100);
    image.entry(2, 0, "\xE5" "IGH    BIN", 0x20, (1u << 16) | 10, 100);
    image.entry(2, 1, "\xE5" "OW     BIN", 0x20, 20, 100);
    image.entry(2, 2, "\xE5" "UGE    BIN", 0x20, (7u << 16) | 30, 100);
    image.entry(2, 3, "\xE5" "FTER   BIN", 0x20, 40, 100);
    const Recorder r = scan32(image);
    ASSERT_EQ(r.files.size(), 3u);
    EXPECT_EQ(r.files[0]->StartCluster, (1u << 16) | 10);
    EXPECT_EQ(r.files[1]->StartCluster, (1u << 16) | 20);
    EXPECT_EQ(r.files[1]->PerRecoverSuccess, 99) << "cluster 20 is free";
    EXPECT_EQ(r.files[2]->StartCluster, (1u << 16) | 40);
}

TEST_F(CraftedFAT, FormattedScanReportsLiveFilesOfLostFolders)
{
    FATImageBuilder image(false, 120);
    image.dots(100, 0);
    const char* shortName = "REPORT~1PDF";
    image.longName(100, 2, 0x41, FATImageBuilder::checksum(shortName), u"Report 24.pdf");
    image.entry(100, 3, shortName, 0x20, 101, 5000);
    image.entry(100, 4, "\xE5" "LD     TXT", 0x20, 110, 50);
    image.entry(100, 5, "SUB        ", 0x10, 111, 0);
    // Not a folder: its "." entry names another cluster.
    image.dots(105, 0);
    image.entry(105, 0, ".          ", 0x10, 7, 0);
    image.entry(105, 2, "NOTME   TXT", 0x20, 106, 50);
    const Recorder r = formatted32(image);
    EXPECT_EQ(r.completions, 1);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0]->FileName, "Report 24.pdf");
    EXPECT_EQ(r.files[0]->Path, "/Volumes/CARD/LostDir1/") << "its parent was the root folder";
    EXPECT_EQ(r.files[0]->PerRecoverSuccess, -1);
    EXPECT_FALSE(r.files[0]->DeleteMark);
    EXPECT_EQ(r.files[0]->StartCluster, 101u);
}

// Lost folders are named by following their ".." links up to the topmost folder still found;
// links that lead round in a circle end.
TEST_F(CraftedFAT, FormattedScanNamesLostFoldersAndEndsOnParentCycles)
{
    FATImageBuilder image(false, 120);
    image.dots(100, 0);
    image.entry(100, 2, "PHOTOS     ", 0x10, 101, 0);
    image.dots(101, 100);
    image.entry(101, 2, "TRIP       ", 0x10, 102, 0);
    image.dots(102, 101);
    image.entry(102, 2, "IMG1    JPG", 0x20, 110, 5000);
    image.entry(101, 3, "IMG2    JPG", 0x20, 111, 5000);
    // Two folders each the other's parent.
    image.dots(103, 104);
    image.entry(103, 2, "B          ", 0x10, 104, 0);
    image.entry(103, 3, "IN_A    TXT", 0x20, 112, 10);
    image.dots(104, 103);
    image.entry(104, 2, "A          ", 0x10, 103, 0);
    image.entry(104, 3, "IN_B    TXT", 0x20, 113, 10);
    const Recorder r = formatted32(image);
    EXPECT_EQ(r.completions, 1);
    ASSERT_EQ(r.files.size(), 4u);
    EXPECT_EQ((*r.named("IMG2.JPG"))->Path, "/Volumes/CARD/LostDir1/PHOTOS/");
    EXPECT_EQ((*r.named("IMG1.JPG"))->Path, "/Volumes/CARD/LostDir1/PHOTOS/TRIP/");
    EXPECT_EQ((*r.named("IN_A.TXT"))->Path, "/Volumes/CARD/LostDir2/A/");
    EXPECT_EQ((*r.named("IN_B.TXT"))->Path, "/Volumes/CARD/LostDir3/B/");
}

// A boot sector that claims 2^32 sectors on a device of 25 KiB: the sweep ends with the device.
TEST_F(CraftedFAT, FormattedSweepEndsWhereTheDeviceEnds)
{
    FATImageBuilder image(false, 50);
    image.put32(32, 0xFFFFFFFF);
    image.dots(40, 0);
    image.entry(40, 2, "FOUND   TXT", 0x20, 41, 10);
    const Recorder r = formatted32(image);
    EXPECT_EQ(r.completions, 1);
    EXPECT_EQ(r.files.size(), 1u);
    EXPECT_LE(r.progress, 60);
}

TEST_F(CraftedFAT, ScansOfAVolumeThatDoesNotOpen)
{
    FATImageBuilder fat16(true, 50);
    fat16.install(dir.file("fat16.img"), "crafted");
    Recorder deleted;
    ScanFAT32 s;
    s.delegate = &deleted;
    s.scan("crafted", "", "/");
    EXPECT_EQ(deleted.completions, 0) << "the coordinator completes a scan whose volume does not open";
    Recorder formatted;
    s.delegate = &formatted;
    s.formattedScan("crafted", "/");
    EXPECT_EQ(formatted.completions, 1);
    EXPECT_TRUE(formatted.files.empty());
}

TEST_F(CraftedFAT, FAT12AndTheFAT16FormattedScanEndWithCompletion)
{
    FATImageBuilder image(true, 50);
    std::memcpy(image.bytes.data() + 54, "FAT12   ", 8);
    image.install(dir.file("fat12.img"), "crafted");
    Recorder r;
    ScanFAT16 s;
    s.delegate = &r;
    s.scan("crafted", "", "/");
    EXPECT_EQ(r.completions, 1);
    EXPECT_TRUE(r.files.empty());
    s.formattedScan("crafted");
    EXPECT_EQ(r.completions, 2);
}

TEST_F(CraftedFAT, FAT16ScanWalksTheRootAndDeletedFolders)
{
    FATImageBuilder image(true, 60);
    image.entry(0, 0, "VELMOR     ", 0x08, 0, 0);
    image.entry(0, 1, "\xE5" "OOT    TXT", 0x20, 10, 700);
    image.entry(0, 2, "\xE5" "ONE      ", 0x10, 20, 0);
    image.dots(20, 0);
    image.entry(20, 2, "INNER   TXT", 0x20, 21, 50);
    image.entry(20, 3, "BACK       ", 0x10, 20, 0);
    Recorder r;
    image.install(dir.file("fat16.img"), "crafted");
    ScanFAT16 s;
    s.delegate = &r;
    s.scan("crafted", "", "/");
    EXPECT_EQ(r.completions, 1);
    ASSERT_EQ(r.files.size(), 2u);
    EXPECT_EQ(r.files[0]->FileName, "_OOT.TXT");
    EXPECT_EQ(r.files[0]->Path, "/");
    EXPECT_EQ(r.files[0]->PerRecoverSuccess, 100);
    EXPECT_EQ(r.files[1]->FileName, "INNER.TXT") << "a deleted folder's live entries count as deleted";
    EXPECT_EQ(r.files[1]->Path, "/_ONE/");
}

class StopAtOnce : public ScanManagerDelegate {
public:
    bool isStop() override { return true; }
    bool isPause() override { return false; }
};

TEST_F(CraftedFAT, StoppedScansStillComplete)
{
    FATImageBuilder image(false, 50);
    image.entry(2, 0, "\xE5" "ONE    TXT", 0x20, 11, 100);
    image.install(dir.file("crafted.img"), "crafted");
    StopAtOnce stop;
    Recorder r;
    ScanFAT32 s;
    s.delegate = &r;
    s.scanManagerDelegate = &stop;
    s.scan("crafted", "", "/");
    s.formattedScan("crafted", "/");
    EXPECT_EQ(r.completions, 2);
    EXPECT_TRUE(r.files.empty());
}

// 4096-byte clusters; clusters 50, 51, 52 hold the bytes 0x50, 0x51, 0x52.
class WriterFixture : public CraftedFAT {
protected:
    WriterFixture() : image(false, 60, 8)
    {
        image.fill(50, 0x50);
        image.fill(51, 0x51);
        image.fill(52, 0x52);
        image.fill(61, 0x61);
        image.install(dir.file("writer.img"), "crafted");
    }
    DeletedFilePtr deletedFile(uint64_t start, uint64_t size)
    {
        auto f = std::make_shared<DeletedFile>();
        f->FileName = "file.bin";
        f->StartCluster = start;
        f->FileSize = size;
        f->DeleteMark = true;
        f->PerRecoverSuccess = 100;
        return f;
    }
    FATImageBuilder image;
    RecoverFileFAT32 writer;
};

TEST_F(WriterFixture, WritesClusterByClusterWithProgress)
{
    // In pieces of a cluster: progress after each cluster.
    fattest::ProgressLog log;
    writer.dataSource = &log;
    writer.pieceBytes = 4096;
    const std::string out = dir.file("out.bin");
    ASSERT_TRUE(writer.RecvoeryFile(deletedFile(50, 10000), fattest::fatDisk("crafted"), 2, false, out));
    const std::vector<std::pair<uint64_t, uint64_t>> want = {{10000, 4096}, {10000, 8192}, {10000, 10000}};
    EXPECT_EQ(log.steps, want);
    const std::vector<uint8_t> bytes = readFile(out);
    ASSERT_EQ(bytes.size(), 10000u);
    EXPECT_EQ(bytes[0], 0x50);
    EXPECT_EQ(bytes[4096], 0x51);
    EXPECT_EQ(bytes[9999], 0x52);

    log.steps.clear();
    ASSERT_TRUE(writer.RecvoeryFile(deletedFile(50, 8192), fattest::fatDisk("crafted"), 2, false, dir.file("exact.bin")));
    const std::vector<std::pair<uint64_t, uint64_t>> exact = {{8192, 4096}, {8192, 8192}};
    EXPECT_EQ(log.steps, exact);

    // In the writers' own pieces: the three clusters in one read and one write.
    log.steps.clear();
    writer.pieceBytes = RecoverFileFAT32::kPieceBytes;
    ASSERT_TRUE(writer.RecvoeryFile(deletedFile(50, 10000), fattest::fatDisk("crafted"), 2, false, dir.file("whole.bin")));
    EXPECT_EQ(log.steps, (std::vector<std::pair<uint64_t, uint64_t>>{{10000, 10000}}));
    EXPECT_EQ(readFile(dir.file("whole.bin")), bytes);

    log.steps.clear();
    ASSERT_TRUE(writer.RecvoeryFile(deletedFile(50, 0), fattest::fatDisk("crafted"), 2, false, dir.file("empty.bin")));
    EXPECT_EQ(log.steps, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}}));
    EXPECT_TRUE(readFile(dir.file("empty.bin")).empty());
}

TEST_F(WriterFixture, ReadsIntoMemoryUpToTheCap)
{
    const FileBytes head = writer.getData(deletedFile(50, 10000), fattest::fatDisk("crafted"), 2, 1000);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(*head, std::vector<uint8_t>(1000, 0x50));
    const FileBytes whole = writer.getData(deletedFile(50, 10000), fattest::fatDisk("crafted"), 2, 0);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(whole->size(), 10000u);
    EXPECT_FALSE(writer.getData(nullptr, fattest::fatDisk("crafted"), 2, 0).has_value());
    EXPECT_FALSE(writer.getData(deletedFile(50, 10), nullptr, 2, 0).has_value());
}

// Clusters past the end of the volume are not padded with zeros: the write stops there and fails,
// keeping what it wrote, and a read that needs them gives nothing.
TEST_F(WriterFixture, AFileRunningPastTheVolumeEndFails)
{
    for (uint32_t c = 53; c <= 60; ++c)
        image.fill(c, static_cast<uint8_t>(c));
    image.install(dir.file("writer.img"), "crafted");
    const struct {
        const char* what;
        uint64_t start, size, written;
    } cases[] = {
        {"last cluster, three long", 61, 3 * 4096, 4096},
        {"a 4 GiB size", 50, 0xFFFFFFFF, 12 * 4096},
        {"first cluster past the end", 62, 100, 0},
        {"cluster 0", 0, 100, 0},
    };
    for (const auto& c : cases) {
        const std::string out = dir.file(std::string(c.what) + ".bin");
        EXPECT_FALSE(writer.RecvoeryFile(deletedFile(c.start, c.size), fattest::fatDisk("crafted"), 2, false, out))
            << c.what;
        const std::vector<uint8_t> bytes = readFile(out);
        EXPECT_EQ(bytes.size(), c.written) << c.what;
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; })) << c.what;
        EXPECT_FALSE(writer.getData(deletedFile(c.start, c.size), fattest::fatDisk("crafted"), 2, 0).has_value())
            << c.what;
    }
    const FileBytes head = writer.getData(deletedFile(61, 3 * 4096), fattest::fatDisk("crafted"), 2, 4096);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(*head, std::vector<uint8_t>(4096, 0x61));
}

TEST_F(WriterFixture, LiveFileFollowsItsChainOutsideScanTypeTwo)
{
    image.chain({52, 50});
    image.install(dir.file("writer.img"), "crafted");
    auto file = deletedFile(52, 5000);
    file->DeleteMark = false;
    const FileBytes bytes = writer.getData(file, fattest::fatDisk("crafted"), 0, 0);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), 5000u);
    EXPECT_EQ((*bytes)[0], 0x52);
    EXPECT_EQ((*bytes)[4096], 0x50);
    // A chain that does not fit the size gives nothing.
    file->FileSize = 9000;
    EXPECT_FALSE(writer.getData(file, fattest::fatDisk("crafted"), 0, 0).has_value());
    EXPECT_FALSE(writer.RecvoeryFile(file, fattest::fatDisk("crafted"), 0, false, dir.file("bad.bin")));
}

TEST_F(CraftedFAT, FAT16WriterReadsItsClusters)
{
    FATImageBuilder image(true, 60, 4);
    image.fill(30, 0x30);
    image.fill(31, 0x31);
    image.install(dir.file("fat16w.img"), "crafted");
    auto file = std::make_shared<DeletedFile>();
    file->FileName = "f16.bin";
    file->StartCluster = 30;
    file->FileSize = 3000;
    file->DeleteMark = true;
    RecoverFileFAT16 writer;
    const std::string out = dir.file("f16.bin");
    ASSERT_TRUE(writer.RecvoeryFile(file, fattest::fatDisk("crafted"), 2, false, out));
    const std::vector<uint8_t> bytes = readFile(out);
    ASSERT_EQ(bytes.size(), 3000u);
    EXPECT_EQ(bytes[2047], 0x30);
    EXPECT_EQ(bytes[2048], 0x31);
}

} // namespace
