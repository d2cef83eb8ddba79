#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include "HFSLib/HFSPlusVolume.h"
#include "ScanLib/RecoverFileHFSPlus.h"
#include "ScanLib/ScanHFS.h"
#include "ScanLib/ScannerRegistry.h"
#include "ScanLib/tests/HFSScenario.h"

using namespace hfstest;

namespace {

std::vector<uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScanHFSTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string savedTZ;
    bool hadTZ = false;

    void SetUp() override
    {
        const char* tz = getenv("TZ");
        hadTZ = tz != nullptr;
        savedTZ = tz ? tz : "";
        setenv("TZ", "CST-8", 1);
        tzset();
    }
    void TearDown() override
    {
        platform::clearDevicePathOverrides();
        if (hadTZ)
            setenv("TZ", savedTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    Recorder scan(const std::string& bsdName = "hfsscan0", ScanManagerDelegate* manager = nullptr)
    {
        Recorder r;
        ScanHFS s;
        s.delegate = &r;
        s.scanManagerDelegate = manager;
        s.scan(bsdName, "/", "/");
        return r;
    }
};

TEST_F(ScanHFSTest, ReportsEveryFileTheJournalRemembersOnce)
{
    Scenario sc;
    sc.serve(dir);
    ScanHFS s;
    Recorder r;
    s.delegate = &r;
    s.scan("hfsscan0", "", "");
    EXPECT_EQ(s.FileRecordCount, 1u); // the catalog's own file count
    EXPECT_EQ(s.FindFileCount, 4u);
    EXPECT_EQ(r.names(), (std::vector<std::string>{"report.doc", "lost.jpg", "notes.txt", "old.png"}));
    struct Want {
        const ExpectedFile& f;
        const char* time;
    } wants[] = {{sc.report, "2000-01-01 09:00"}, {sc.lost, "2017-09-28 08:00"}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.f.name);
        const DeletedFilePtr f = r.named(w.f.name);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Path, w.f.path);
        EXPECT_EQ(f->FileSize, w.f.data.size());
        EXPECT_EQ(f->FileRecord, w.f.id);
        EXPECT_EQ(f->WriteTime, w.time);
        EXPECT_EQ(f->forkData.logicalSize, w.f.data.size());
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(f->forkData.extents[i].startBlock, w.f.fork.extents[i].startBlock);
            EXPECT_EQ(f->forkData.extents[i].blockCount, w.f.fork.extents[i].blockCount);
        }
        EXPECT_EQ(f->StartCluster, 0u);
        EXPECT_EQ(f->PerRecoverSuccess, 0);
        EXPECT_FALSE(f->DeleteMark);
    }
    EXPECT_EQ(r.named("notes.txt")->Path, "/");
    EXPECT_EQ(r.events.back(), "complete");
    EXPECT_EQ(r.count("complete"), 1);
    EXPECT_EQ(r.count("abort"), 0);
}

TEST_F(ScanHFSTest, ProgressRunsToFiftyThenToAHundred)
{
    Scenario sc;
    sc.serve(dir);
    const Recorder r = scan();
    // Live: 12,288 and then all 40,960 bytes of the live area (15, 50). Expired: the pieces end at
    // 12,288 and 24,576 of the 220,672 expired bytes (52, 55), then the whole area (100).
    EXPECT_EQ(r.progress, (std::vector<uint64_t>{15, 50, 52, 55, 100}));
}

TEST_F(ScanHFSTest, PercentagesOfEachPhase)
{
    ScanHFS owner;
    Recorder r;
    owner.delegate = &r;
    CScanJournalCallback callback(&owner, 1000, 2, 1);
    callback.OnProgress(0);
    callback.OnProgress(500);
    callback.OnProgress(1000);
    callback.setPhase(2);
    callback.SetTotal(4000);
    callback.OnProgress(2000);
    callback.OnProgress(4000);
    CScanJournalCallback empty(&owner, 0, 2, 1);
    empty.OnProgress(10);
    EXPECT_EQ(r.progress, (std::vector<uint64_t>{0, 25, 50, 75, 100, 0}));
}

TEST_F(ScanHFSTest, AWrappedLiveAreaIsWalkedInOrder)
{
    testsupport::HFSImageOptions o;
    Scenario sc(o, 64 * 4096 - 4096); // the first piece crosses the end of the buffer
    ASSERT_LT(sc.b.journalEnd(), sc.b.journalStartOffset());
    sc.serve(dir);
    const Recorder r = scan();
    EXPECT_EQ(r.names(), (std::vector<std::string>{"report.doc", "lost.jpg", "notes.txt", "old.png"}));
    EXPECT_EQ(r.count("abort"), 0);
    EXPECT_EQ(r.progress.back(), 100u);
}

TEST_F(ScanHFSTest, HfsxVolumesRunTheSameScan)
{
    testsupport::HFSImageOptions o;
    o.hfsx = true;
    Scenario sc(o);
    sc.serve(dir);
    const auto registry = ScannerRegistry::builtIn();
    for (const char* kind : {"hfs+", "hfsx", "hfs", "apfs"}) {
        SCOPED_TRACE(kind);
        const ScannerEntry* entry = registry->entry(kind, "");
        ASSERT_TRUE(entry);
        ASSERT_TRUE(entry->deletedScan);
        EXPECT_EQ(entry->formattedScan, nullptr);
        EXPECT_EQ(entry->writer != nullptr, std::string(kind) == "hfs+" || std::string(kind) == "hfsx");
        auto job = entry->deletedScan();
        Recorder r;
        job->scanner().delegate = &r;
        job->run({"hfsscan0", "", ""});
        EXPECT_EQ(r.names().size(), 4u);
        EXPECT_EQ(r.count("complete"), 1);
    }
}

TEST_F(ScanHFSTest, VolumesThatAreNoHfsPlusOnlyComplete)
{
    struct Case {
        const char* what;
        uint64_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"HFS standard signature", 1024, {0x42, 0x44}},
        {"no signature", 1024, {0, 0}},
        {"block size not a power of two", 1024 + 40, {0, 0, 0x10, 0x01}},
        {"block size 0", 1024 + 40, {0, 0, 0, 0}},
        {"catalog node size not a power of two", 0, {}}, // patched below
        {"not journaled", 1024 + 4, {0, 0, 0x01, 0x00}},
        {"journal on another device", 4096, {0, 0, 0, 2}},
        {"journal needs initialisation", 4096, {0, 0, 0, 5}},
        {"journal past the volume", 4096 + 36, {0, 0, 0, 0, 0x10, 0, 0, 0}},
        {"journal longer than the volume", 4096 + 44, {0, 0, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario sc;
        if (c.bytes.empty()) {
            const uint64_t header = sc.b.catalogNodeOffset(0) + 14 + 18;
            sc.b.image[header] = 0x03;
            sc.b.image[header + 1] = 0xE8;
        } else {
            std::copy(c.bytes.begin(), c.bytes.end(), sc.b.image.begin() + long(c.offset));
        }
        sc.serve(dir);
        const Recorder r = scan();
        EXPECT_EQ(r.events, std::vector<std::string>{"complete"});
    }
    const Recorder missing = scan("nosuchdisk");
    EXPECT_EQ(missing.events, std::vector<std::string>{"complete"});
}

// Damage inside the journal or the catalog: the scan ends as the journal walks say it should,
// with one completion, and never hangs.
TEST_F(ScanHFSTest, DamagedStructuresEndTheWalksAsDescribed)
{
    using Patch = void (*)(Scenario&);
    struct Case {
        const char* what;
        Patch patch;
        std::vector<std::string> found;
        int aborts;
    } cases[] = {
        {"journal header checksum",
         [](Scenario& s) { s.b.image[s.b.journalOffset() + 36] ^= 1; }, {}, 0},
        {"journal start past the journal",
         [](Scenario& s) {
             HFSImageBuilder::le64(s.b.image, s.b.journalOffset() + 8, s.b.journalSize() + 512);
             s.b.fixJournalHeaderChecksum();
         },
         {}, 0},
        {"journal end inside the header area",
         [](Scenario& s) {
             HFSImageBuilder::le64(s.b.image, s.b.journalOffset() + 16, 100);
             s.b.fixJournalHeaderChecksum();
         },
         {}, 0},
        {"journal size other than the info block's",
         [](Scenario& s) {
             HFSImageBuilder::le64(s.b.image, s.b.journalOffset() + 24, s.b.journalSize() * 4);
             s.b.fixJournalHeaderChecksum();
         },
         {}, 0},
        {"block-list header area larger than the journal",
         [](Scenario& s) {
             HFSImageBuilder::le32(s.b.image, s.b.journalOffset() + 32, 0x7FFFFFFF);
             s.b.fixJournalHeaderChecksum();
         },
         {}, 0},
        {"live block-list checksum",
         [](Scenario& s) { s.b.image[s.b.journalOffset() + s.firstPiece() + 8] ^= 1; },
         {"lost.jpg", "old.png"}, 1},
        {"live bytes_used of 0",
         [](Scenario& s) {
             HFSImageBuilder::le32(s.b.image, s.b.journalOffset() + s.firstPiece() + 4, 0);
             s.b.fixBlockListChecksum(s.firstPiece());
         },
         {"lost.jpg", "old.png"}, 1},
        {"live bytes_used past the journal",
         [](Scenario& s) {
             HFSImageBuilder::le32(s.b.image, s.b.journalOffset() + s.firstPiece() + 4, 0x7FFFFFF0);
             s.b.fixBlockListChecksum(s.firstPiece());
         },
         {"lost.jpg", "old.png"}, 1},
        {"live block count past the header area",
         [](Scenario& s) {
             HFSImageBuilder::le16(s.b.image, s.b.journalOffset() + s.firstPiece() + 2, 0xFFFF);
             s.b.fixBlockListChecksum(s.firstPiece());
         },
         {"report.doc", "lost.jpg", "notes.txt", "old.png"}, 0},
        {"block size past bytes_used",
         [](Scenario& s) {
             HFSImageBuilder::le32(s.b.image, s.b.journalOffset() + s.firstPiece() + 32 + 8, 0x00FFFFFF);
         },
         {"notes.txt", "lost.jpg", "old.png"}, 0},
        {"expired bytes_used of 0",
         [](Scenario& s) {
             const uint64_t at = s.b.journalEnd();
             HFSImageBuilder::le32(s.b.image, s.b.journalOffset() + at + 4, 0);
             s.b.fixBlockListChecksum(at);
         },
         {"report.doc", "lost.jpg", "notes.txt"}, 0},
        {"expired checksum: the search moves on",
         [](Scenario& s) { s.b.image[s.b.journalOffset() + s.b.journalEnd() + 8] ^= 1; },
         {"report.doc", "lost.jpg", "notes.txt"}, 0},
        {"record offset outside the node",
         [](Scenario& s) {
             const uint64_t node = s.b.journalOffset() + s.firstPiece() + 4096;
             HFSImageBuilder::be16(s.b.image, node + 8192 - 2, 0xFFF0);
         },
         {"notes.txt", "lost.jpg", "old.png"}, 0},
        {"record count past the node",
         [](Scenario& s) {
             const uint64_t node = s.b.journalOffset() + s.firstPiece() + 4096;
             HFSImageBuilder::be16(s.b.image, node + 10, 0xFFFF);
         },
         {"notes.txt", "lost.jpg", "old.png"}, 0},
        // Without folder paths the Spotlight folder's file is no longer told apart.
        {"catalog root past the node count",
         [](Scenario& s) { HFSImageBuilder::be32(s.b.image, s.b.catalogNodeOffset(0) + 14 + 2, 5000); },
         {"report.doc", "lost.jpg", "store.db", "notes.txt", "old.png"}, 0},
        {"catalog node count past the catalog file",
         [](Scenario& s) {
             HFSImageBuilder::be32(s.b.image, s.b.catalogNodeOffset(0) + 14 + 22, 0xFFFFFFFF);
             HFSImageBuilder::be32(s.b.image, s.b.catalogNodeOffset(0) + 14 + 2, 1000);
         },
         {"report.doc", "lost.jpg", "store.db", "notes.txt", "old.png"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario sc;
        c.patch(sc);
        sc.serve(dir);
        const Recorder r = scan();
        EXPECT_EQ(r.names(), c.found);
        EXPECT_EQ(r.count("abort"), c.aborts);
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.back(), "complete");
        EXPECT_EQ(r.count("complete"), 1);
    }
}

TEST_F(ScanHFSTest, DepthLoopsInTheCatalogEnd)
{
    testsupport::HFSImageOptions o;
    o.maxNodeRecords = 3;
    o.catalogNodes = 64;
    o.totalBlocks = 1024;
    Scenario sc(o);
    for (int i = 0; i < 20; ++i)
        sc.b.addFolder(2, "Extra" + std::to_string(i));
    sc.b.build();
    ASSERT_GT(sc.b.catalogDepth(), 2);
    // Every index record of the root points back at the root, and the depth claims 65535 levels.
    const uint32_t root = sc.b.catalogRootNode();
    const uint64_t node = sc.b.catalogNodeOffset(root);
    const uint16_t records = uint16_t(sc.b.image[node + 10] << 8 | sc.b.image[node + 11]);
    for (uint16_t i = 1; i <= records; ++i) {
        const uint64_t slot = node + 8192 - 2 * i;
        const uint64_t at = node + (sc.b.image[slot] << 8 | sc.b.image[slot + 1]);
        const uint64_t keyLength = sc.b.image[at] << 8 | sc.b.image[at + 1];
        HFSImageBuilder::be32(sc.b.image, at + 2 + keyLength, root);
    }
    HFSImageBuilder::be16(sc.b.image, sc.b.catalogNodeOffset(0) + 14, 0xFFFF);
    sc.serve(dir);
    const Recorder r = scan();
    // No folder can be found, so the Spotlight folder's file is no longer told apart either.
    EXPECT_EQ(r.names(), (std::vector<std::string>{"report.doc", "lost.jpg", "store.db", "notes.txt", "old.png"}));
    for (const auto& f : r.files)
        EXPECT_EQ(f->Path, f->FileName == "notes.txt" ? "/" : "");
    EXPECT_EQ(r.count("complete"), 1);
}

TEST_F(ScanHFSTest, AStopEndsBothWalksAndStillCompletes)
{
    Scenario sc;
    sc.serve(dir);
    StopAt manager;
    manager.stop = true;
    const Recorder r = scan("hfsscan0", &manager);
    EXPECT_EQ(r.events, std::vector<std::string>{"complete"});
}

TEST_F(ScanHFSTest, AJournalWithNothingLiveWalksNothing)
{
    Scenario sc;
    HFSImageBuilder::le64(sc.b.image, sc.b.journalOffset() + 16, sc.b.journalStartOffset());
    sc.b.fixJournalHeaderChecksum();
    sc.serve(dir);
    const Recorder r = scan();
    EXPECT_EQ(r.events, std::vector<std::string>{"complete"});
}

TEST_F(ScanHFSTest, EveryReportedFileIsRecoveredByteIdentical)
{
    Scenario sc;
    sc.serve(dir);
    const Recorder r = scan();
    ASSERT_EQ(r.files.size(), 4u);
    RecoverFileHFSPlus writer;
    ProgressLog log;
    writer.dataSource = &log;
    for (const ExpectedFile* want : {&sc.report, &sc.lost, &sc.notes, &sc.old}) {
        SCOPED_TRACE(want->name);
        const DeletedFilePtr f = r.named(want->name);
        ASSERT_TRUE(f);
        const FileBytes data = writer.getData(f, hfsDisk("hfsscan0"), 0, 0);
        ASSERT_TRUE(data);
        EXPECT_EQ(*data, want->data);
        const FileBytes head = writer.getData(f, hfsDisk("hfsscan0"), 0, 1);
        ASSERT_TRUE(head);
        EXPECT_EQ(*head, std::vector<uint8_t>(want->data.begin(), want->data.begin() + 1)) << "at most the limit";
        const std::string out = dir.file("out-" + want->name);
        log.steps.clear();
        EXPECT_TRUE(writer.RecvoeryFile(f, hfsDisk("hfsscan0"), 0, false, out));
        EXPECT_EQ(readFile(out), want->data);
        ASSERT_FALSE(log.steps.empty());
        EXPECT_EQ(log.steps.back(), std::make_pair(uint64_t(want->data.size()), uint64_t(want->data.size())));
        // The output is created exclusively: a second recovery to the same path fails.
        EXPECT_FALSE(writer.RecvoeryFile(f, hfsDisk("hfsscan0"), 0, false, out));
    }
}

class RecoverFileHFSPlusTest : public ScanHFSTest {
protected:
    // A 1024-block volume with 10,000 bytes at blocks 500-502 and more at 600.
    std::vector<uint8_t> data = content(10000, 7);
    void SetUp() override
    {
        ScanHFSTest::SetUp();
        testsupport::HFSImageOptions o;
        o.totalBlocks = 1024;
        HFSImageBuilder b(o);
        b.build();
        std::copy(data.begin(), data.end(), b.image.begin() + 500 * 4096);
        std::copy(data.begin(), data.end(), b.image.begin() + 600 * 4096);
        ASSERT_TRUE(b.write(dir.file("w.img")));
        platform::setDevicePathOverride("hfsw0", dir.file("w.img"));
    }
    DeletedFilePtr found(uint64_t size, std::vector<HFSPlusExtentDescriptor> extents)
    {
        auto f = std::make_shared<DeletedFile>();
        f->FileName = "f.bin";
        f->FileSize = size;
        f->forkData.logicalSize = size;
        for (size_t i = 0; i < extents.size(); ++i)
            f->forkData.extents[i] = extents[i];
        return f;
    }
    RecoverFileHFSPlus writer;
    ProgressLog log;
};

TEST_F(RecoverFileHFSPlusTest, BlocksInOrderWithProgressPerPiece)
{
    // In pieces of a block, progress after each block; in the writers' own pieces, after the one.
    writer.dataSource = &log;
    writer.pieceBytes = 4096;
    const std::string out = dir.file("a");
    ASSERT_TRUE(writer.RecvoeryFile(found(10000, {{500, 3}}), hfsDisk("hfsw0"), 0, false, out));
    EXPECT_EQ(readFile(out), data);
    EXPECT_EQ(log.steps, (std::vector<std::pair<uint64_t, uint64_t>>{{10000, 4096}, {10000, 8192}, {10000, 10000}}));
    log.steps.clear();
    writer.pieceBytes = RecoverFileHFSPlus::kPieceBytes;
    ASSERT_TRUE(writer.RecvoeryFile(found(10000, {{500, 3}}), hfsDisk("hfsw0"), 0, false, dir.file("b")));
    EXPECT_EQ(readFile(dir.file("b")), data);
    EXPECT_EQ(log.steps, (std::vector<std::pair<uint64_t, uint64_t>>{{10000, 10000}}));
}

TEST_F(RecoverFileHFSPlusTest, ReadsOnlyWhatTheSizeNeeds)
{
    writer.dataSource = &log;
    writer.pieceBytes = 4096;
    ASSERT_TRUE(writer.RecvoeryFile(found(10000, {{500, 5}}), hfsDisk("hfsw0"), 0, false, dir.file("a")));
    EXPECT_EQ(log.steps.size(), 3u);
    const FileBytes bytes = writer.getData(found(10000, {{500, 5}}), hfsDisk("hfsw0"), 0, 0);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, data);
}

TEST_F(RecoverFileHFSPlusTest, TwoExtentsFollowEachOther)
{
    // Blocks 500-501, then block 602 (which holds bytes 8192 on of the copy at 600).
    const auto f = found(10000, {{500, 2}, {602, 1}});
    ASSERT_TRUE(writer.RecvoeryFile(f, hfsDisk("hfsw0"), 0, false, dir.file("a")));
    EXPECT_EQ(readFile(dir.file("a")), data);
}

TEST_F(RecoverFileHFSPlusTest, ExtentsThatFallShortAreNoSuccess)
{
    struct Case {
        const char* what;
        std::vector<HFSPlusExtentDescriptor> extents;
        size_t bytes;
    } cases[] = {
        {"extents cover two of three blocks", {{500, 2}}, 8192},
        {"no extents", {}, 0},
        {"a block past the volume in the middle", {{500, 1}, {5000, 1}, {502, 1}}, 4096},
        {"a block past the 32-bit range", {{500, 1}, {0xFFFFFFFF, 2}}, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.file(std::string("short-") + c.what);
        EXPECT_FALSE(writer.RecvoeryFile(found(10000, c.extents), hfsDisk("hfsw0"), 0, false, out));
        EXPECT_EQ(readFile(out).size(), c.bytes);
        const FileBytes bytes = writer.getData(found(10000, c.extents), hfsDisk("hfsw0"), 0, 0);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), c.bytes);
        EXPECT_TRUE(std::equal(bytes->begin(), bytes->end(), data.begin()));
    }
}

TEST_F(RecoverFileHFSPlusTest, NothingToReadFrom)
{
    EXPECT_FALSE(writer.getData(nullptr, hfsDisk("hfsw0"), 0, 0));
    EXPECT_FALSE(writer.getData(found(10, {{500, 1}}), nullptr, 0, 0));
    EXPECT_FALSE(writer.getData(found(10, {{500, 1}}), hfsDisk("nosuch"), 0, 0));
    EXPECT_FALSE(writer.RecvoeryFile(found(10, {{500, 1}}), hfsDisk("nosuch"), 0, false, dir.file("n")));
    EXPECT_FALSE(writer.RecvoeryFile(found(10, {{500, 1}}), hfsDisk("hfsw0"), 0, false, dir.file("none/n")));
}

// Random byte flips over the metadata and the journal of a built volume: the scan and the
// writer must survive every one (run under AddressSanitizer in the sanitizer build).
TEST_F(ScanHFSTest, MutatedVolumesNeverCrash)
{
    Scenario sc;
    const std::vector<uint8_t> clean = sc.b.image;
    const uint64_t metadataEnd = sc.b.journalOffset() + sc.b.journalSize();
    std::mt19937 random(20261221);
    RecoverFileHFSPlus writer;
    for (int iteration = 0; iteration < 300; ++iteration) {
        sc.b.image = clean;
        const int flips = 1 + int(random() % 24);
        for (int i = 0; i < flips; ++i) {
            // Most flips land in the volume header, catalog and journal pieces, the rest anywhere.
            uint64_t at = 0;
            switch (random() % 4) {
            case 0: at = 1024 + random() % 512; break;
            case 1: at = sc.b.catalogNodeOffset(0) + random() % (8192 * 4); break;
            case 2: at = sc.b.journalOffset() + random() % 65536; break;
            default: at = random() % metadataEnd; break;
            }
            sc.b.image[at] ^= uint8_t(1u << (random() % 8));
        }
        sc.serve(dir);
        const Recorder r = scan();
        ASSERT_EQ(r.count("complete"), 1) << iteration;
        for (size_t i = 0; i < r.files.size() && i < 2; ++i)
            (void)writer.getData(r.files[i], hfsDisk("hfsscan0"), 0, 0);
    }
}

} // namespace
