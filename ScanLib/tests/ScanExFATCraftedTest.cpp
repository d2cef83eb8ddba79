// The exFAT scans and writer on volumes laid out by the test builder: the cases real tools do not
// make (a file over 4 GiB, damaged and odd entry sets, folder cycles, sets across clusters).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "ExFATLib/ExFATVolume.h"
#include "ExFATLib/tests/ExFATImageBuilder.h"
#include "ScanLib/RecoverFileExFAT.h"
#include "ScanLib/ScanExFAT.h"
#include "ScanLib/tests/ExFATTestSupport.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

using namespace exfattest;
using namespace exfatscantest;

using Bytes = std::vector<uint8_t>;

Bytes join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes pattern(size_t n, uint8_t seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7 + (i >> 8));
    return b;
}

FileSpec fileSpec(const char16_t* name, uint64_t size, uint32_t first, bool deleted, uint8_t flags = 3)
{
    FileSpec f;
    f.name = name;
    f.size = size;
    f.firstCluster = first;
    f.deleted = deleted;
    f.flags = flags;
    return f;
}

FileSpec folderSpec(const char16_t* name, uint32_t first, bool deleted, uint64_t size = 4096, uint8_t flags = 3)
{
    FileSpec f = fileSpec(name, size, first, deleted, flags);
    f.directory = true;
    return f;
}

class ScanExFATCrafted : public ::testing::Test {
protected:
    ExFATImageBuilder b{8u << 20, 3};
    testsupport::TempDir dir;
    Recorder rec;

    void TearDown() override { platform::clearDevicePathOverrides(); }

    void save()
    {
        ASSERT_TRUE(b.save(dir.file("crafted.img")));
        platform::setDevicePathOverride("exfatcraft", dir.file("crafted.img"));
    }
    // A contiguous folder of the given clusters holding entries.
    uint32_t folder(const Bytes& entries, uint32_t clusters = 1)
    {
        const uint32_t first = b.allocate(clusters, false);
        b.writeCluster(first, 0, entries);
        return first;
    }
    // A contiguous file holding data.
    uint32_t file(const Bytes& data)
    {
        const uint32_t first = b.allocate(b.clustersFor(data.size()), false);
        b.writeCluster(first, 0, data);
        return first;
    }
    void scan(ScanExFAT& scanner)
    {
        save();
        scanner.delegate = &rec;
        scanner.scan("exfatcraft", "/", "/");
    }
    void sweep(ScanExFAT& scanner)
    {
        save();
        scanner.delegate = &rec;
        scanner.formattedScan("exfatcraft", "/vol/");
    }
    Bytes written(const DeletedFilePtr& f, ProgressLog* log = nullptr, uint64_t pieceBytes = RecoverFileExFAT::kPieceBytes)
    {
        RecoverFileExFAT writer;
        writer.dataSource = log;
        writer.pieceBytes = pieceBytes;
        const std::string out = dir.file("out-" + f->FileName);
        EXPECT_TRUE(writer.RecvoeryFile(f, exfatDisk("exfatcraft"), 2, false, out));
        std::ifstream in(out, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(ScanExFATCrafted, FileOverFourGiBIsReadWhole)
{
    // 32 KiB clusters keep the FAT and bitmap of a 4 GiB volume small; the file's data is holes
    // but for its first and last bytes.
    b = ExFATImageBuilder{(4ull << 30) + (64ull << 20), 6};
    const uint64_t size = (4ull << 30) + 12345;
    const uint32_t first = b.allocate(b.clustersFor(size), false);
    const Bytes head = pattern(1000, 1), tail = pattern(100, 9);
    b.writeCluster(first, 0, head);
    b.writeAt(b.clusterOffset(first) + size - tail.size(), tail);
    b.addRootEntries(EntrySet(fileSpec(u"big.bin", size, first, true)));
    ScanExFAT scanner;
    scan(scanner);
    ASSERT_EQ(rec.files.size(), 1u);
    const DeletedFilePtr f = rec.files[0];
    EXPECT_EQ(f->FileSize, size);
    EXPECT_EQ(f->StartCluster, first);
    EXPECT_EQ(f->PerRecoverSuccess, -1);

    CExFATVolume volume("exfatcraft", L"");
    ASSERT_TRUE(volume.IsOpened());
    ExFATFileClusters clusters;
    ASSERT_TRUE(RecoverFileExFAT::LocateClusters(volume, *f, 2, clusters));
    EXPECT_EQ(clusters.count, (size + 32767) / 32768);
    Bytes last(volume.GetClusterSize());
    ASSERT_TRUE(RecoverFileExFAT::ReadFileCluster(volume, clusters, clusters.count - 1, last.data()));
    const size_t end = size % volume.GetClusterSize();
    EXPECT_EQ(Bytes(last.begin() + end - tail.size(), last.begin() + end), tail);
    EXPECT_FALSE(RecoverFileExFAT::ReadFileCluster(volume, clusters, clusters.count, last.data()));

    RecoverFileExFAT reader;
    EXPECT_EQ(reader.getData(f, exfatDisk("exfatcraft"), 2, 1000), head);
}

TEST_F(ScanExFATCrafted, WhatIsReportedFromLiveAndDeletedFolders)
{
    // live/: a deleted file, a live file and sets that are skipped.
    const uint32_t a = file(pattern(5000, 1));
    const uint32_t live = folder(join({
        EntrySet(fileSpec(u"deleted.txt", 5000, a, true)),
        EntrySet(fileSpec(u"kept.txt", 100, b.allocate(1, false), false)),
        EntrySet(fileSpec(u"flags0.txt", 100, a, true, 0)),
        EntrySet(fileSpec(u"flags2.txt", 100, a, true, 2)),
        EntrySet(fileSpec(u"nodata.txt", 0, a, true)),
        EntrySet(fileSpec(u"", 100, a, true)),
        EntrySet(fileSpec(u"outside.txt", 100, b.clusterCount() + 2, true)),
        EntrySet(fileSpec(std::u16string(250, u'n').c_str(), 100, a, true)),
    }));
    // gone/ (deleted): a live file along a fragmented FAT chain, a live contiguous one, and a
    // deleted one whose freed chain left its clusters free.
    const Bytes chained = pattern(3 * 4096, 5);
    const uint32_t c1 = b.allocate(1, false);
    b.skip(2);
    const uint32_t c3 = b.allocate(1, false);
    const uint32_t c2 = b.allocate(1, false);
    b.setFat(c1, c2);
    b.setFat(c2, c3);
    b.setFat(c3, 0xFFFFFFFF);
    b.writeCluster(c1, 0, Bytes(chained.begin(), chained.begin() + 4096));
    b.writeCluster(c2, 0, Bytes(chained.begin() + 4096, chained.begin() + 8192));
    b.writeCluster(c3, 0, Bytes(chained.begin() + 8192, chained.end()));
    const uint32_t gone = folder(join({
        EntrySet(fileSpec(u"chained.bin", chained.size(), c1, false, 1)),
        EntrySet(fileSpec(u"contiguous.bin", 5000, a, false)),
        EntrySet(fileSpec(u"freed.bin", 9000, b.allocate(3, false), true, 1)),
    }));
    b.addRootEntries(join({EntrySet(folderSpec(u"live", live, false)), EntrySet(folderSpec(u"gone", gone, true))}));
    ScanExFAT scanner;
    scan(scanner);
    EXPECT_EQ(rec.completions, 1);

    struct Want {
        const char* name;
        const char* path;
        bool deleteMark;
        int64_t percent;
    };
    const Want wants[] = {
        {"deleted.txt", "/live/", true, -1},       {"chained.bin", "/gone/", false, 100},
        {"contiguous.bin", "/gone/", true, -1},    {"freed.bin", "/gone/", true, 100},
    };
    for (const Want& w : wants) {
        const DeletedFilePtr f = rec.named(w.name);
        ASSERT_TRUE(f) << w.name;
        EXPECT_EQ(f->Path, w.path) << w.name;
        EXPECT_EQ(f->DeleteMark, w.deleteMark) << w.name;
        EXPECT_EQ(f->PerRecoverSuccess, w.percent) << w.name;
        EXPECT_EQ(f->WriteTime, "2024/5/17 9:41") << w.name;
    }
    EXPECT_TRUE(rec.named(std::string(250, 'n'))) << "17 name entries, 18 secondaries";
    for (const char* skipped : {"kept.txt", "flags0.txt", "flags2.txt", "nodata.txt", "", "outside.txt"})
        EXPECT_FALSE(rec.named(skipped)) << skipped;
    EXPECT_EQ(rec.files.size(), 5u);
    EXPECT_EQ(scanner.FileRecordCount, 6u) << "the five reported and kept.txt";

    EXPECT_EQ(written(rec.named("chained.bin")), chained) << "read along its chain";
    EXPECT_EQ(written(rec.named("deleted.txt")), pattern(5000, 1));
}

// A set whose checksum fails is reported with what it holds; sets that cannot be read (no stream
// entry) are skipped, and neither kind hides the sound set after it.
TEST_F(ScanExFATCrafted, DamagedSetsAreReportedAsReadAndHideNoOtherSet)
{
    const uint32_t a = file(pattern(100, 3));
    const struct Row {
        const char* what;
        std::function<Bytes()> entries;
        std::vector<std::pair<const char*, uint64_t>> reported; // name and size
    } rows[] = {
        {"size changed after the checksum was taken",
         [&] {
             Bytes s = EntrySet(fileSpec(u"bad.txt", 100, a, true));
             s[40] ^= 0x01;
             return s;
         },
         {{"bad.txt", 101}}},
        {"name changed without a new checksum",
         [&] {
             Bytes s = EntrySet(fileSpec(u"renamed.txt", 100, a, false));
             MarkDeleted(s);
             s[66] = 'R';
             return s;
         },
         {{"Renamed.txt", 100}}},
        {"checksum field overwritten",
         [&] {
             Bytes s = EntrySet(fileSpec(u"sum.txt", 100, a, true));
             s[2] ^= 0xFF;
             return s;
         },
         {{"sum.txt", 100}}},
        {"name length shorter than the name",
         [&] {
             Bytes s = EntrySet(fileSpec(u"cut_here.txt", 100, a, false));
             s[35] = 3;
             FixChecksum(s);
             MarkDeleted(s);
             return s;
         },
         {{"cut", 100}}},
        {"a newer set took over the last name entry",
         [&] {
             Bytes old = EntrySet(fileSpec(u"old_name_of_twenty.txt", 100, a, true)); // two name entries
             old.resize(3 * 32);
             return join({old, EntrySet(fileSpec(u"newer.txt", 100, a, true))});
         },
         {{"old_name_of_twe", 100}, {"newer.txt", 100}}},
        {"no stream entry",
         [&] {
             Bytes s = EntrySet(fileSpec(u"nostream.txt", 100, a, true));
             s[32] = 0xC1;
             FixChecksum(s);
             return s;
         },
         {}},
    };
    for (const Row& row : rows) {
        b = ExFATImageBuilder{8u << 20, 3};
        const uint32_t c = file(pattern(100, 3));
        ASSERT_EQ(c, a);
        b.addRootEntries(join({row.entries(), EntrySet(fileSpec(u"good.txt", 100, a, true))}));
        rec = Recorder();
        ScanExFAT scanner;
        scan(scanner);
        std::vector<std::pair<std::string, uint64_t>> got, want;
        for (const auto& f : rec.files)
            got.emplace_back(f->FileName, f->FileSize);
        for (const auto& [name, size] : row.reported)
            want.emplace_back(name, size);
        want.emplace_back("good.txt", 100);
        EXPECT_EQ(got, want) << row.what;
    }
}

TEST_F(ScanExFATCrafted, NineteenSecondariesEndTheFolderWalkButNotTheSweep)
{
    const uint32_t a = file(pattern(100, 3)), c = file(pattern(200, 4));
    Bytes tooMany = EntrySet(fileSpec(u"x", 100, a, true));
    tooMany[1] = 19;
    tooMany.resize(20 * 32, 0);
    // f/ has two clusters: the walk ends before its second, which the sweep still reads.
    const uint32_t f = b.allocate(2, false);
    b.writeCluster(f, 0, join({EntrySet(fileSpec(u"before.txt", 100, a, true)), tooMany}));
    b.writeCluster(f + 1, 0, EntrySet(fileSpec(u"after.txt", 200, c, true)));
    b.addRootEntries(EntrySet(folderSpec(u"f", f, false, 8192)));
    {
        ScanExFAT scanner;
        scan(scanner);
        EXPECT_TRUE(rec.named("before.txt"));
        EXPECT_FALSE(rec.named("after.txt"));
    }
    rec = Recorder();
    ScanExFAT scanner;
    sweep(scanner);
    ASSERT_TRUE(rec.named("before.txt"));
    EXPECT_EQ(rec.named("before.txt")->Path, "/vol/f/");
    ASSERT_TRUE(rec.named("after.txt"));
    EXPECT_EQ(rec.named("after.txt")->Path, "/vol/");
}

TEST_F(ScanExFATCrafted, RootWithoutItsThreeEntriesIsNotWalked)
{
    const uint32_t a = file(pattern(100, 3));
    b.writeCluster(b.rootCluster(), 0, EntrySet(fileSpec(u"first.txt", 100, a, true)));
    ScanExFAT scanner;
    scan(scanner);
    EXPECT_TRUE(rec.files.empty());
    EXPECT_EQ(rec.completions, 1);
}

TEST_F(ScanExFATCrafted, SetsAcrossAClusterEndAreReportedOnce)
{
    const uint32_t a = file(pattern(100, 3)), c = file(pattern(100, 4));
    // Entry 127 of the first cluster starts a set whose stream (flags 1) opens the second
    // cluster; another set follows right after it.
    Bytes entries(127 * 32, 0);
    const Bytes across = EntrySet(fileSpec(u"across.txt", 100, a, true, 1));
    const Bytes next = EntrySet(fileSpec(u"next.txt", 100, c, true));
    entries.insert(entries.end(), across.begin(), across.end());
    entries.insert(entries.end(), next.begin(), next.end());
    const uint32_t f = folder(entries, 2);
    b.addRootEntries(EntrySet(folderSpec(u"f", f, false, 8192)));
    ScanExFAT scanner;
    scan(scanner);
    EXPECT_EQ(rec.count("across.txt"), 1);
    EXPECT_EQ(rec.count("next.txt"), 1);
    rec = Recorder();
    ScanExFAT sweeper;
    sweep(sweeper);
    EXPECT_EQ(rec.count("across.txt"), 1);
    EXPECT_EQ(rec.count("next.txt"), 1);
}

TEST_F(ScanExFATCrafted, FolderCyclesEnd)
{
    const uint32_t a = file(pattern(100, 3)), c = file(pattern(100, 4));
    // self/ lists itself, up/ lists the root, and both hold a deleted file.
    const uint32_t self = b.allocate(1, false);
    b.writeCluster(self, 0, join({EntrySet(folderSpec(u"self", self, true)), EntrySet(fileSpec(u"in_self.txt", 100, a, true)),
                                  EntrySet(folderSpec(u"up", b.rootCluster(), true))}));
    b.addRootEntries(join({EntrySet(folderSpec(u"self", self, false)), EntrySet(fileSpec(u"top.txt", 100, c, true))}));
    ScanExFAT scanner;
    scan(scanner);
    EXPECT_EQ(rec.count("in_self.txt"), 1);
    EXPECT_EQ(rec.count("top.txt"), 1);
    EXPECT_EQ(rec.completions, 1);
    rec = Recorder();
    ScanExFAT sweeper;
    sweep(sweeper);
    EXPECT_EQ(rec.count("in_self.txt"), 1);
    EXPECT_EQ(rec.completions, 1);
}

TEST_F(ScanExFATCrafted, FormattedWalkReadsLowFoldersInARowAndHighOnesThroughTheFat)
{
    const uint32_t a = file(pattern(100, 3));
    const uint32_t h = file(pattern(100, 4));
    b.skip(100 - b.next());
    ASSERT_EQ(b.allocate(2, false), 100u);
    b.writeCluster(101, 0, EntrySet(fileSpec(u"low.txt", 100, a, true)));
    b.skip(500 - 102);
    ASSERT_EQ(b.allocate(2, false), 500u);
    b.writeCluster(501, 0, EntrySet(fileSpec(u"high.txt", 100, h, true)));
    b.addRootEntries(join({EntrySet(folderSpec(u"low", 100, false, 8192, 1)),
                           EntrySet(folderSpec(u"high", 500, false, 8192, 1))}));
    ScanExFAT scanner;
    sweep(scanner);
    ASSERT_TRUE(rec.named("low.txt"));
    EXPECT_EQ(rec.named("low.txt")->Path, "/vol/low/");
    EXPECT_EQ(rec.count("low.txt"), 1);
    ASSERT_TRUE(rec.named("high.txt"));
    EXPECT_EQ(rec.named("high.txt")->Path, "/vol/") << "found by the sweep: the FAT ends the folder's chain";
    EXPECT_TRUE(rec.named("high.txt")->FoundByFormattedScan);
}

TEST_F(ScanExFATCrafted, DeletedScanProgressCountsModuloTwentyThousand)
{
    const uint32_t a = file(pattern(100, 3));
    Bytes entries;
    for (int i = 0; i < 20001; ++i) {
        const Bytes set = EntrySet(fileSpec(u"f.txt", 100, a, true));
        entries.insert(entries.end(), set.begin(), set.end());
    }
    const uint32_t clusters = uint32_t(b.clustersFor(entries.size()));
    const uint32_t f = folder(entries, clusters);
    b.addRootEntries(EntrySet(folderSpec(u"many", f, false, uint64_t(clusters) * 4096)));
    ScanExFAT scanner;
    scan(scanner);
    ASSERT_EQ(rec.files.size(), 20001u);
    EXPECT_EQ(rec.progress[19998], std::make_pair(uint64_t(19999), uint64_t(20000)));
    EXPECT_EQ(rec.progress[19999], std::make_pair(uint64_t(0), uint64_t(20000)));
    EXPECT_EQ(rec.progress[20000], std::make_pair(uint64_t(1), uint64_t(20000)));
}

TEST_F(ScanExFATCrafted, StoppedSweepStillReportsWhatItHeld)
{
    const uint32_t a = file(pattern(100, 3));
    b.addRootEntries(EntrySet(fileSpec(u"held.txt", 100, a, true)));
    save();
    StopAfter stopper(20);
    ScanExFAT scanner;
    scanner.delegate = &stopper;
    scanner.scanManagerDelegate = &stopper;
    scanner.formattedScan("exfatcraft", "/vol/");
    EXPECT_EQ(stopper.progress.size(), 20u);
    EXPECT_TRUE(stopper.named("held.txt"));
    EXPECT_EQ(stopper.completions, 1);
}

TEST_F(ScanExFATCrafted, WriterPiecesAndProgress)
{
    b.skip(50 - b.next());
    const Bytes data = pattern(10000, 4);
    b.writeCluster(50, 0, data);
    save();
    auto f = std::make_shared<DeletedFile>();
    f->FileName = "a.bin";
    f->FileSize = 10000;
    f->StartCluster = 50;
    f->DeleteMark = true;
    // In pieces of a cluster, progress after each; in the writers' own pieces, after the one.
    ProgressLog log;
    EXPECT_EQ(written(f, &log, 4096), data);
    const std::vector<std::pair<uint64_t, uint64_t>> steps = {{10000, 4096}, {10000, 8192}, {10000, 10000}};
    EXPECT_EQ(log.steps, steps);
    ProgressLog whole;
    auto again = std::make_shared<DeletedFile>(*f);
    again->FileName = "b.bin";
    EXPECT_EQ(written(again, &whole), data);
    EXPECT_EQ(whole.steps, (std::vector<std::pair<uint64_t, uint64_t>>{{10000, 10000}}));

    RecoverFileExFAT rw;
    EXPECT_EQ(rw.getData(f, exfatDisk("exfatcraft"), 2, 1000), Bytes(data.begin(), data.begin() + 1000));
    EXPECT_EQ(rw.getData(f, exfatDisk("exfatcraft"), 2, 0), data);
    EXPECT_FALSE(rw.getData(nullptr, exfatDisk("exfatcraft"), 2, 0));
    EXPECT_FALSE(rw.RecvoeryFile(f, nullptr, 2, false, dir.file("none")));

    // An existing output is never touched.
    const std::string existing = dir.file("existing");
    std::ofstream(existing) << "keep";
    EXPECT_FALSE(rw.RecvoeryFile(f, exfatDisk("exfatcraft"), 2, false, existing));
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");

    // An empty file: one progress message.
    auto empty = std::make_shared<DeletedFile>(*f);
    empty->FileName = "empty";
    empty->FileSize = 0;
    ProgressLog once;
    EXPECT_TRUE(written(empty, &once).empty());
    EXPECT_EQ(once.steps, (std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}}));

    // Past the last cluster of the volume the read fails; the bytes before it stay written.
    CExFATVolume volume("exfatcraft", L"");
    auto tail = std::make_shared<DeletedFile>(*f);
    tail->StartCluster = volume.GetLastCluster();
    tail->FileSize = 3 * 4096;
    const std::string out = dir.file("tail");
    EXPECT_FALSE(rw.RecvoeryFile(tail, exfatDisk("exfatcraft"), 2, false, out));
    uint64_t size = 0;
    testsupport::crc32OfFile(out, &size);
    EXPECT_EQ(size, 4096u);
    EXPECT_FALSE(rw.getData(tail, exfatDisk("exfatcraft"), 2, 0));
}

TEST_F(ScanExFATCrafted, VolumeThatDoesNotOpen)
{
    const std::string notExfat = dir.file("zeros.img");
    std::ofstream(notExfat) << std::string(4096, '\0');
    platform::setDevicePathOverride("exfatcraft", notExfat);
    auto f = std::make_shared<DeletedFile>();
    f->FileName = "a.bin";
    f->FileSize = 100;
    f->StartCluster = 50;
    RecoverFileExFAT rw;
    EXPECT_FALSE(rw.getData(f, exfatDisk("exfatcraft"), 2, 0));
    const std::string out = dir.file("out");
    EXPECT_FALSE(rw.RecvoeryFile(f, exfatDisk("exfatcraft"), 2, false, out));
    uint64_t size = 1;
    testsupport::crc32OfFile(out, &size);
    EXPECT_EQ(size, 0u) << "the output stays, empty";

    ScanExFAT scanner;
    scanner.delegate = &rec;
    scanner.scan("exfatcraft", "/", "/");
    scanner.formattedScan("exfatcraft", "/");
    EXPECT_EQ(rec.completions, 0);
    EXPECT_TRUE(rec.progress.empty());
}

} // namespace
