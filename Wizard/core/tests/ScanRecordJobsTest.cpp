// Saving result lists into scan-record files and importing them again: real scans of the
// committed images come back as the same trees and records, and records from outside are held
// to the forms the program writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "App/core/StringHelpers.h"
#include "ScanLib/ScanManager.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/core/RecoveryHeadController.h"
#include "Wizard/core/ScanRecordFile.h"
#include "Wizard/core/ScanRecordJobs.h"
#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "Wizard/core/tests/ListedDisks.h"
#include "testsupport/TestImages.h"

namespace {

DiskItemPtr makeDisk(const std::string& bsd, const std::string& kind, uint64_t size, const std::string& media = "Card")
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = bsd;
    d->VolumeKind = kind;
    d->VolumeName = "Volume " + bsd;
    d->MediaName = media;
    d->MediaBlockSize = 512;
    d->MediaByteSize = size;
    return d;
}

// A tree as text: each node with its icon, mode and files, children in their order or, where the
// order depends on the order files were filed in, sorted by name.
void dump(const NSTreeListFile& node, bool sorted, int depth, std::ostringstream& out)
{
    out << std::string(depth * 2, ' ') << node.Name() << " [" << node.ico() << " " << node.GetTreeMode() << "]";
    std::vector<std::string> names;
    for (const auto& f : node.ArrFile())
        names.push_back(f->FileName);
    if (sorted)
        std::sort(names.begin(), names.end());
    for (const auto& n : names)
        out << " " << n;
    out << "\n";
    std::vector<const NSTreeListFile*> children;
    for (const auto& c : node.NextData())
        children.push_back(c.get());
    if (sorted)
        std::sort(children.begin(), children.end(), [](auto* a, auto* b) { return a->Name() < b->Name(); });
    for (const NSTreeListFile* c : children)
        dump(*c, sorted, depth + 1, out);
}

std::string dump(const TreeRoots& roots, bool sorted)
{
    std::ostringstream out;
    for (const auto& r : roots)
        dump(*r, sorted, 0, out);
    return out.str();
}

std::vector<NSFileDataPtr> allFiles(const TreeRoots& roots)
{
    std::vector<NSFileDataPtr> out;
    for (const auto& r : roots)
        for (const auto& f : r->AllFile())
            out.push_back(f);
    return out;
}

void expectSameRecord(const DeletedFile& a, const DeletedFile& b, bool formatted)
{
    EXPECT_EQ(a.FileName, b.FileName);
    EXPECT_EQ(a.Path, b.Path);
    EXPECT_EQ(a.WriteTime, b.WriteTime);
    EXPECT_EQ(a.FileSize, b.FileSize);
    EXPECT_EQ(a.StartCluster, b.StartCluster);
    EXPECT_EQ(a.PerRecoverSuccess, b.PerRecoverSuccess);
    EXPECT_EQ(a.FileRecord, b.FileRecord) << a.FileName;
    EXPECT_EQ(a.DeleteMark, b.DeleteMark);
    EXPECT_EQ(a.forkData.logicalSize, b.forkData.logicalSize);
    EXPECT_EQ(a.forkData.clumpSize, b.forkData.clumpSize);
    EXPECT_EQ(a.forkData.totalBlocks, b.forkData.totalBlocks);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(a.forkData.extents[i].startBlock, b.forkData.extents[i].startBlock) << i;
        EXPECT_EQ(a.forkData.extents[i].blockCount, b.forkData.extents[i].blockCount) << i;
    }
    EXPECT_EQ(b.FoundByFormattedScan, formatted);
}

class ScanRecordJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMainQueue(&queue);
        platform::setHooks(&hooks);
    }
    void TearDown() override
    {
        ScanManager::shareInstance().waitForScanEnd();
        ScanManager::shareInstance().setDiskItem(nullptr);
        platform::clearDevicePathOverrides();
        platform::setHooks(nullptr);
        platform::setMainQueue(nullptr);
    }

    // Saves the files and imports the file again against the table.
    ScanRecordImport roundTrip(const std::vector<NSFileDataPtr>& files, const DiskItemPtr& disk, int64_t mode,
                               const ListedDisks& table, uint64_t position = 0)
    {
        ScanRecordProgress progress;
        ScanRecordSaveRequest save{files, disk, mode, dir.file("scan.dat"), position, 0, 0, {"IMAGE", "OTHER"}};
        EXPECT_EQ(SaveScanRecord(save, progress), ScanRecordSaved::Saved);
        EXPECT_EQ(progress.current.load(), static_cast<int64_t>(files.size()));
        return ImportScanRecord(readScanRecord(dir.file("scan.dat")), table, progress);
    }

    platform::ManualQueue queue;
    platform::RecordingHooks hooks;
    testsupport::TempDir dir;
};

struct ImageScan {
    const char* image;
    const char* kind; // "" : as the volume's boot sector says
    const char* type;
    int64_t mode;
};

const ImageScan kImageScans[] = {
    {"ntfs_basic", "ntfs", "", 0},
    {"ntfs_basic_formatted", "ntfs", "", 2},
    {"fat32_basic", "msdos", "MS-DOS (FAT32)", 0},
    {"fat32_basic_formatted", "msdos", "MS-DOS (FAT32)", 2},
    {"exfat_basic", "exfat", "", 0},
    {"exfat_basic_formatted", "exfat", "", 2},
    {"deepscan", "Disk", "", 1},
};

// A real scan through the scan controller, saved as the result page saves it (every file of the
// tree it shows first), then imported.
TEST_F(ScanRecordJobs, EveryKindOfScanComesBackAsTheSameTreesAndRecords)
{
    for (const ImageScan& c : kImageScans) {
        SCOPED_TRACE(c.image);
        const std::string path = testsupport::unpackImage(c.image);
        if (path.empty()) {
            ADD_FAILURE() << c.image << " is not in testdata/images";
            continue;
        }
        const std::string bsd = std::string("velmorrec") + std::to_string(&c - kImageScans);
        platform::setDevicePathOverride(bsd, path);
        DiskItemPtr disk = makeDisk(bsd, c.kind, std::filesystem::file_size(path));
        disk->VolumeType = c.type;
        ScanManager::shareInstance().setScannerRegistry(nullptr);
        RecoveryHeadController head(makeScanManagerSource(), nullptr);
        head.setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
        head.StartSearchFile(disk, c.mode, FileCategoryNames(), 0, 0, 0, std::nullopt);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!head.isScanComplete() && std::chrono::steady_clock::now() < until) {
            queue.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ScanManager::shareInstance().waitForScanEnd();
        queue.runPending();
        ASSERT_TRUE(head.isScanComplete());

        TreeRoots path0, type0, time0;
        head.withTrees([&](TreeRoots& p, TreeRoots& t, TreeRoots& m) {
            path0 = p;
            type0 = t;
            time0 = m;
        });
        const std::vector<NSFileDataPtr> saved = allFiles(c.mode == 0 ? path0 : type0);
        ASSERT_GT(saved.size(), 0u);
        ListedDisks table;
        table.disks = {makeDisk("other", "ntfs", 1ull << 30), disk};
        ScanRecordImport got = roundTrip(saved, disk, c.mode, table);
        ASSERT_EQ(got.outcome, ScanRecordImport::Outcome::Imported);
        EXPECT_EQ(got.disk, disk);
        EXPECT_EQ(got.scanMode, c.mode);
        EXPECT_EQ(got.skipped, 0u);
        EXPECT_EQ(got.scanFileType, (std::vector<std::string>{"IMAGE", "OTHER"}));
        EXPECT_EQ(got.importFileInfo.ScanData.size(), saved.size());

        const std::vector<NSFileDataPtr> back = allFiles(c.mode == 0 ? got.trees.FilePathData : got.trees.FileTypeData);
        ASSERT_EQ(back.size(), saved.size());
        if (c.mode == 1) {
            // Hits are numbered again in the order they were saved; each keeps its place.
            EXPECT_TRUE(got.trees.FilePathData.empty());
            EXPECT_TRUE(got.trees.FileTimeData.empty());
            std::vector<std::string> names;
            for (size_t i = 0; i < saved.size(); ++i) {
                const DeepScanFile& a = *saved[i]->_DeepScanFile;
                const DeepScanFile& b = *back[i]->_DeepScanFile;
                EXPECT_EQ(a.Base, b.Base);
                EXPECT_EQ(a.Offset, b.Offset);
                EXPECT_EQ(a.FileSize, b.FileSize);
                EXPECT_EQ(a.isAPFS, b.isAPFS);
                EXPECT_EQ(a.Extname, b.Extname);
                EXPECT_EQ(a.VolumeName, b.VolumeName);
                EXPECT_EQ(b.ReadBlockSize, disk->MediaBlockSize);
                names.push_back(back[i]->FileName);
            }
            std::vector<std::string> want;
            for (size_t i = 0; i < saved.size(); ++i)
                want.push_back(CreateFileName(DeepEntryExtension(saved[i]->_DeepScanFile->Extname),
                                              static_cast<int64_t>(i) + 1));
            std::sort(names.begin(), names.end());
            std::sort(want.begin(), want.end());
            EXPECT_EQ(names, want);
        } else {
            for (size_t i = 0; i < saved.size(); ++i) {
                EXPECT_EQ(back[i]->FileName, saved[i]->FileName);
                expectSameRecord(*saved[i]->_DeletedFile, *back[i]->_DeletedFile, c.mode == 2);
            }
            // The tree saved from comes back in its order; the other two were filed in another
            // order, so their children and files are compared sorted.
            EXPECT_EQ(dump(got.trees.FilePathData, c.mode != 0), dump(path0, c.mode != 0));
            EXPECT_EQ(dump(got.trees.FileTypeData, c.mode == 0), dump(type0, c.mode == 0));
            EXPECT_EQ(dump(got.trees.FileTimeData, true), dump(time0, true));
        }
    }
}

DeletedFilePtr hfsFile()
{
    auto f = std::make_shared<DeletedFile>();
    f->FileName = "letter <draft>\n.doc";
    f->Path = "/Users/a & b";
    f->WriteTime = "2019-7-1 12:34";
    f->FileSize = 18446744073709551615ull;
    f->StartCluster = (1ull << 63) + 5;
    f->PerRecoverSuccess = -1;
    f->FileRecord = 1ull << 40;
    f->DeleteMark = true;
    f->forkData.logicalSize = 1ull << 62;
    f->forkData.clumpSize = 0xFFFFFFFFu;
    f->forkData.totalBlocks = 7;
    f->forkData.extents[0] = {3000000000u, 2};
    f->forkData.extents[7] = {5, 0x80000000u};
    return f;
}

TEST_F(ScanRecordJobs, ForkValuesAndRecordNumbersKeepTheirBits)
{
    auto entry = std::make_shared<NSFileData>();
    entry->_DeletedFile = hfsFile();
    entry->FileName = entry->_DeletedFile->FileName;
    const DiskItemPtr disk = makeDisk("sdb2", "hfs+", 64000000000ull);
    ListedDisks table;
    table.disks = {disk};
    ScanRecordImport got = roundTrip({entry}, disk, 0, table);
    ASSERT_EQ(got.outcome, ScanRecordImport::Outcome::Imported);
    const RecordTexts& stored = got.importFileInfo.ScanData.at(0);
    EXPECT_EQ(stored.at("0-startBlock"), "-1294967296");
    EXPECT_EQ(stored.at("7-blockCount"), "-2147483648");
    EXPECT_EQ(stored.at("StartCluster"), "-9223372036854775803");
    const auto back = allFiles(got.trees.FilePathData);
    ASSERT_EQ(back.size(), 1u);
    expectSameRecord(*entry->_DeletedFile, *back[0]->_DeletedFile, false);
}

TEST_F(ScanRecordJobs, ThreeHitsAreNumberedOneToThreeWhateverTheyWereCalled)
{
    std::vector<NSFileDataPtr> files;
    const char* exts[] = {"jpg", "png", "jpg"};
    for (int i = 0; i < 3; ++i) {
        auto e = std::make_shared<NSFileData>();
        e->_DeepScanFile = std::make_shared<DeepScanFile>();
        e->_DeepScanFile->Offset = 4096u * (i + 1);
        e->_DeepScanFile->Extname = exts[i];
        e->FileName = "F00000" + std::to_string(40 + i) + "." + exts[i];
        files.push_back(e);
    }
    const DiskItemPtr disk = makeDisk("sdc", "Disk", 1ull << 30);
    ListedDisks table;
    table.disks = {disk};
    ScanRecordImport got = roundTrip(files, disk, 1, table, 1048576);
    ASSERT_EQ(got.outcome, ScanRecordImport::Outcome::Imported);
    EXPECT_EQ(got.scanCurrentPost, 1048576u);
    std::vector<std::string> names;
    for (const auto& f : allFiles(got.trees.FileTypeData))
        names.push_back(f->FileName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"F0000001.jpg", "F0000002.png", "F0000003.jpg"}));
    // The record handed on keeps the stored names.
    EXPECT_EQ(got.importFileInfo.ScanData.at(0).at("FileName"), "F0000040.jpg");
}

TEST_F(ScanRecordJobs, TheDiskMustBeThereOnceAndTheFileReadable)
{
    auto entry = std::make_shared<NSFileData>();
    entry->_DeletedFile = hfsFile();
    const DiskItemPtr disk = makeDisk("sdd1", "exfat", 32000000000ull, "SD Card");
    ScanRecordProgress progress;
    ASSERT_EQ(SaveScanRecord({{entry}, disk, 0, dir.file("r.dat")}, progress), ScanRecordSaved::Saved);
    const auto record = readScanRecord(dir.file("r.dat"));
    ASSERT_TRUE(record);
    // Another medium of the same size, a card of another size, another kind: none of them match.
    const DiskItemPtr others[] = {makeDisk("sde1", "exfat", 32000000000ull, "Other Card"),
                                  makeDisk("sdf1", "exfat", 31000000000ull, "SD Card"),
                                  makeDisk("sdg1", "msdos", 32000000000ull, "SD Card")};
    ListedDisks table;
    table.disks.assign(std::begin(others), std::end(others));
    EXPECT_EQ(ImportScanRecord(record, table, progress).outcome, ScanRecordImport::Outcome::NoDisk);
    // A second card that is the same as the first: the record cannot tell them apart.
    table.disks = {disk, makeDisk("sdh1", "exfat", 32000000000ull, "SD Card")};
    ScanRecordImport twice = ImportScanRecord(record, table, progress);
    EXPECT_EQ(twice.outcome, ScanRecordImport::Outcome::SeveralDisks);
    EXPECT_TRUE(twice.trees.FilePathData.empty());
    EXPECT_EQ(ImportScanRecord(std::nullopt, table, progress).outcome, ScanRecordImport::Outcome::Unreadable);
    // A record cut short is no property list.
    const std::string whole = [&] {
        std::ifstream in(dir.file("r.dat"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    std::ofstream(dir.file("cut.dat"), std::ios::binary) << whole.substr(0, whole.size() / 2);
    EXPECT_FALSE(readScanRecord(dir.file("cut.dat")));
}

TEST_F(ScanRecordJobs, StopAndEmptyListsWriteNothing)
{
    auto entry = std::make_shared<NSFileData>();
    entry->_DeletedFile = hfsFile();
    const DiskItemPtr disk = makeDisk("sdb2", "hfs+", 64000000000ull);
    ScanRecordProgress progress;
    EXPECT_EQ(SaveScanRecord({{}, disk, 0, dir.file("empty.dat")}, progress), ScanRecordSaved::Empty);
    progress.stop = true;
    EXPECT_EQ(SaveScanRecord({{entry}, disk, 0, dir.file("stopped.dat")}, progress), ScanRecordSaved::Stopped);
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.dat")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("stopped.dat")));
    EXPECT_EQ(SaveScanRecord({{entry}, disk, 0, dir.file("none/x.dat")}, progress), ScanRecordSaved::Stopped);
    progress.stop = false;
    EXPECT_EQ(SaveScanRecord({{entry}, disk, 0, dir.file("none/x.dat")}, progress), ScanRecordSaved::Failed);

    ASSERT_EQ(SaveScanRecord({{entry}, disk, 0, dir.file("one.dat")}, progress), ScanRecordSaved::Saved);
    ListedDisks table;
    table.disks = {disk};
    progress.stop = true;
    ScanRecordImport stopped = ImportScanRecord(readScanRecord(dir.file("one.dat")), table, progress);
    EXPECT_EQ(stopped.outcome, ScanRecordImport::Outcome::Stopped);
    EXPECT_TRUE(stopped.trees.FilePathData.empty() && stopped.trees.FileTypeData.empty());
}

// Every entry of a record from outside must stand as the program writes it; one that does not is
// skipped and the rest are imported. Deep hits are read from the matched disk only.
TEST_F(ScanRecordJobs, HostileEntriesAreSkippedAndHitsStayOnTheMatchedDisk)
{
    const DiskItemPtr disk = makeDisk("sdk1", "ntfs", 1000000000ull);
    const RecordTexts deep = {{"Type", "DeepScanFile"}, {"FileName", "F0000001.jpg"}, {"isAPFS", "0"},
                              {"Base", "65536000"},     {"Offset", "4096"},           {"FileSize", "1000"},
                              {"Extname", "jpg"},       {"VolumeName", "/dev/sdk1"}};
    RecordTexts file = ScanRecordEntry([] {
        NSFileData e;
        e._DeletedFile = hfsFile();
        e.FileName = "a.doc";
        return e;
    }());
    struct Case {
        const RecordTexts* base;
        const char* key;
        const char* value; // nullptr: the key is left out
        bool kept;
    };
    const Case cases[] = {
        {&deep, "Base", "65536000", true},
        {&deep, "Base", "999995903", true},             // the last byte of the disk
        {&deep, "Base", "999995904", false},            // starts at the end of the disk
        {&deep, "Base", "9223372036854775807", false},  // far beyond it, the sum without wrap
        {&deep, "Base", "18446744073709551615", false}, // no signed 8-byte number
        {&deep, "Base", "-4096", false},
        {&deep, "Base", "1e9", false},
        {&deep, "Base", " 512", false},
        {&deep, "Base", "+512", false},
        {&deep, "Base", "0x200", false},
        {&deep, "Base", "", false},
        {&deep, "Base", nullptr, true},
        {&deep, "Offset", "-1", false},
        {&deep, "FileSize", "-1", false},
        {&deep, "FileSize", "9223372036854775807", true}, // reading it back stops at the device's end
        {&deep, "isAPFS", "2", false},
        {&deep, "isAPFS", "1", true},
        {&deep, "VolumeName", "/dev/sda", true},   // another disk: read from the matched one
        {&deep, "VolumeName", "../../etc/passwd", true},
        {&deep, "Type", "Other", false},
        {&deep, "Type", nullptr, false},
        {&file, "FileSize", "18446744073709551615", true},
        {&file, "FileSize", "18446744073709551616", false},
        {&file, "FileSize", "-1", false},
        {&file, "clumpSize", "4294967295", false}, // written as "-1", never so
        {&file, "clumpSize", "-2147483649", false},
        {&file, "0-startBlock", "2147483647", true},
        {&file, "StartCluster", "-9223372036854775808", true},
        {&file, "StartCluster", "-9223372036854775809", false},
        {&file, "PerRecoverSuccess", "50%", false},
        {&file, "DeleteMark", "yes", false},
        {&file, "DeleteMark", nullptr, true},
        {&file, "Path", "../../..", true}, // a folder name like any other; recovery keeps it inside
    };
    ScanResumeRecord record = NewScanResumeRecord(*disk, 1, {"IMAGE"});
    record.DiskInfo["ScanCurrentPost"] = "-5";
    record.DiskInfo["StartScanPoint"] = "12abc";
    record.DiskInfo["EndScanPoint"] = "99999999999999999999";
    size_t kept = 0;
    for (const Case& c : cases) {
        RecordTexts e = *c.base;
        if (c.value)
            e[c.key] = c.value;
        else
            e.erase(c.key);
        record.ScanData.push_back(e);
        kept += c.kept;
        // Each case alone, so a wrong verdict names its case.
        ScanResumeRecord one = record;
        one.ScanData = {e};
        ListedDisks table;
        table.disks = {disk};
        ScanRecordProgress progress;
        ScanRecordImport r = ImportScanRecord(one, table, progress);
        EXPECT_EQ(r.importFileInfo.ScanData.size(), c.kept ? 1u : 0u) << c.key << "=" << (c.value ? c.value : "(none)");
    }
    ListedDisks table;
    table.disks = {makeDisk("sda", "Disk", 4000000000ull, "Other"), disk};
    ScanRecordProgress progress;
    ScanRecordImport r = ImportScanRecord(record, table, progress);
    ASSERT_EQ(r.outcome, ScanRecordImport::Outcome::Imported);
    EXPECT_EQ(r.importFileInfo.ScanData.size(), kept);
    EXPECT_EQ(r.skipped, std::size(cases) - kept);
    EXPECT_EQ(r.scanCurrentPost, 0u);
    EXPECT_EQ(r.startScanPoint, 0u);
    EXPECT_EQ(r.endScanPoint, 0u);
    for (const auto& f : allFiles(r.trees.FileTypeData))
        if (f->_DeepScanFile) {
            EXPECT_EQ(f->_DeepScanFile->VolumeName, "/dev/sdk1");
            EXPECT_LT(f->_DeepScanFile->Base + f->_DeepScanFile->Offset, disk->MediaByteSize);
        }
    for (const auto& e : r.importFileInfo.ScanData)
        if (e.at("Type") == "DeepScanFile") {
            EXPECT_EQ(e.at("VolumeName"), "/dev/sdk1");
        }
}

TEST_F(ScanRecordJobs, ApfsHitsAreReadFromTheWholeDisk)
{
    const DiskItemPtr whole = makeDisk("sdm", "Disk", 8000000000ull, "Mac");
    DiskItemPtr volume = makeDisk("sdm2", "apfs", 2000000000ull, "Mac");
    volume->ParentBsdName = "sdm";
    ListedDisks table;
    table.disks = {whole, volume};
    ScanResumeRecord record = NewScanResumeRecord(*volume, 1, {"IMAGE"});
    // Hits of an APFS volume lie on the whole disk, beyond the volume's own size.
    record.ScanData.push_back({{"Type", "DeepScanFile"}, {"isAPFS", "1"}, {"Base", "6000000000"}, {"Extname", "png"}});
    ScanRecordProgress progress;
    ScanRecordImport r = ImportScanRecord(record, table, progress);
    ASSERT_EQ(r.outcome, ScanRecordImport::Outcome::Imported);
    ASSERT_EQ(r.importFileInfo.ScanData.size(), 1u);
    EXPECT_EQ(r.importFileInfo.ScanData[0].at("VolumeName"), "/dev/sdm");
}

} // namespace
