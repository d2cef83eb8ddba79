#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <unistd.h>

#include "DiskLib/TextConversions.h"
#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"
#include "ScanLib/BitmapDataManager.h"
#include "ScanLib/RecoverFileNTFS.h"
#include "ScanLib/ScanNTFS.h"
#include "platform/ByteView.h"
#include "platform/RawDevice.h"
#include "testsupport/SyntheticNTFS.h"
#include "testsupport/TestImages.h"

using testsupport::ManifestEntry;
using testsupport::SyntheticNTFS;
using testsupport::SyntheticRecord;

namespace {

const char kBsd[] = "ntfstest0";

struct Collector : DeletedFileDelegate {
    std::vector<DeletedFilePtr> files;
    int completes = 0;
    uint64_t progress = 0;
    void scanProgress(uint64_t, uint64_t, const std::string&) override { ++progress; }
    void addDeletedFile(const DeletedFilePtr& file) override { files.push_back(file); }
    void scanComplete() override { ++completes; }

    DeletedFilePtr find(const std::string& path, const std::string& name) const
    {
        for (const auto& f : files)
            if (f->Path == path && f->FileName == name)
                return f;
        return nullptr;
    }
};

struct Progress : RecoverFileDataSource {
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string&) override { calls.emplace_back(total, curr); }
};

// Stops the scan once the delegate has seen a given number of files.
struct StopAfter : ScanManagerDelegate {
    const Collector* collector = nullptr;
    size_t files = 1;
    bool isStop() override { return collector->files.size() >= files; }
    bool isPause() override { return false; }
};

DiskItemPtr diskFor(const std::string& bsd)
{
    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = bsd;
    disk->VolumeKind = "ntfs";
    return disk;
}

Collector deletedScan(const std::string& bsd, const std::string& root = "/", ScanNTFS* out = nullptr)
{
    Collector c;
    ScanNTFS scanner;
    scanner.delegate = &c;
    scanner.scan(bsd, root, root);
    if (out) {
        out->FileRecordCount = scanner.FileRecordCount;
        out->FindFileCount = scanner.FindFileCount;
        out->IgnoreFileCount = scanner.IgnoreFileCount;
    }
    return c;
}

Collector formattedScan(const std::string& bsd)
{
    Collector c;
    ScanNTFS scanner;
    scanner.delegate = &c;
    scanner.formattedScan(bsd);
    return c;
}

// The deleted files a deleted-file scan reports: those with data in their own record.
bool reportable(const ManifestEntry& e)
{
    for (const char* skipped : {"empty", "compressed", "encrypted", "attribute-list"})
        if (e.hasFlag(skipped))
            return false;
    return true;
}

class NTFSImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        image = testsupport::unpackImage("ntfs_basic");
        formatted = testsupport::unpackImage("ntfs_basic_formatted");
        ASSERT_FALSE(image.empty());
        ASSERT_FALSE(formatted.empty());
        platform::setDevicePathOverride(kBsd, image);
        platform::setDevicePathOverride("ntfsformatted0", formatted);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    // A private copy of the unformatted image, for tests that change it.
    std::string copyImage(const std::string& name)
    {
        const std::string path = dir.file(name);
        std::filesystem::copy_file(image, path);
        platform::setDevicePathOverride(name, path);
        return path;
    }

    std::string image, formatted;
    testsupport::TempDir dir;
};

TEST_F(NTFSImage, DeletedScanReportsEveryDeletedFileWithNameFolderSizeAndTime)
{
    ScanNTFS counters;
    const Collector c = deletedScan(kBsd, "/", &counters);
    EXPECT_EQ(c.completes, 1);
    size_t expected = 0;
    for (const ManifestEntry& e : testsupport::readManifest("ntfs_basic")) {
        if (e.state != "deleted" || !reportable(e))
            continue;
        ++expected;
        const DeletedFilePtr f = c.find(e.folder(), e.name());
        ASSERT_NE(f, nullptr) << e.path;
        EXPECT_EQ(f->FileSize, e.size) << e.path;
        EXPECT_EQ(f->WriteTime, TimeToDateString(e.mtime)) << e.path;
        EXPECT_GE(f->PerRecoverSuccess, 0) << e.path;
        EXPECT_LE(f->PerRecoverSuccess, 100) << e.path;
        EXPECT_FALSE(f->FoundByFormattedScan);
        if (e.hasFlag("resident")) {
            EXPECT_EQ(f->PerRecoverSuccess, 100) << e.path;
        }
    }
    EXPECT_EQ(c.files.size(), expected);
    EXPECT_EQ(counters.FindFileCount, expected);
    EXPECT_EQ(counters.IgnoreFileCount, 1u) << "the empty deleted file";
    EXPECT_GT(counters.FileRecordCount, 16u);
}

TEST_F(NTFSImage, PathStartsWithTheRootPath)
{
    const Collector c = deletedScan(kBsd, "/media/usb/");
    EXPECT_NE(c.find("/media/usb/Documents/", "old_notes.txt"), nullptr);
    EXPECT_NE(c.find("/media/usb/Projects/Old/Archive/2019/", "notes.txt"), nullptr);
}

TEST_F(NTFSImage, WriterRecoversDeletedFilesByteIdentical)
{
    const Collector c = deletedScan(kBsd);
    RecoverFileNTFS writer;
    Progress progress;
    writer.dataSource = &progress;
    size_t checked = 0;
    for (const ManifestEntry& e : testsupport::readManifest("ntfs_basic")) {
        if (e.state != "deleted" || !reportable(e) || e.hasFlag("overwritten"))
            continue;
        const DeletedFilePtr f = c.find(e.folder(), e.name());
        ASSERT_NE(f, nullptr) << e.path;
        const std::string out = dir.file("out" + std::to_string(checked++));
        progress.calls.clear();
        ASSERT_TRUE(writer.RecvoeryFile(f, diskFor(kBsd), 2, false, out)) << e.path;
        uint64_t size = 0;
        EXPECT_EQ(testsupport::crc32OfFile(out, &size), e.crc32) << e.path;
        EXPECT_EQ(size, e.size) << e.path;
        ASSERT_FALSE(progress.calls.empty());
        EXPECT_EQ(progress.calls.back(), std::make_pair(e.size, e.size)) << e.path;
        if (e.size < (1u << 20)) {
            const FileBytes bytes = writer.getData0(f, diskFor(kBsd), 2, 0, false);
            ASSERT_TRUE(bytes.has_value()) << e.path;
            EXPECT_EQ(testsupport::crc32Of(bytes->data(), bytes->size()), e.crc32) << e.path;
        }
    }
    EXPECT_GE(checked, 10u);
}

// The image cut short, as a partial copy of a failing disk would be: every deleted file is still
// listed with its folder and size; those whose data lies wholly before the cut come back
// byte-identical, the others fail to recover without reading past the cut.
TEST_F(NTFSImage, ACutImageListsEveryDeletedFile)
{
    // Where each deleted file's data ends on the whole image, by record number.
    const Collector whole = deletedScan(kBsd);
    std::map<uint64_t, uint64_t> dataEnd;
    {
        CNTFSVolume volume(kBsd, L"/");
        CFileRecord record(&volume);
        record.SetAttrMask(MASK_DATA);
        for (const auto& f : whole.files) {
            ASSERT_TRUE(record.LoadRecord(f->FileRecord) && record.ParseAttrs()) << f->FileName;
            const CAttrBase* data = record.FindDataAttribute();
            ASSERT_NE(data, nullptr) << f->FileName;
            uint64_t end = 0;
            if (data->IsNonResident())
                for (const auto& run : static_cast<const CAttrNonResident*>(data)->DataRuns())
                    if (run.LCN >= 0)
                        end = std::max(end, (uint64_t(run.LCN) + run.Clusters) * volume.GetClusterSize());
            dataEnd[f->FileRecord] = end;
        }
    }
    const struct {
        uint64_t bytes;
        size_t wholeAtLeast; // files whose data lies before the cut
    } cuts[] = {{40u << 20, 7}, {1u << 20, 3}};
    for (const auto& cut : cuts) {
        const std::string name = "ntfscut" + std::to_string(cut.bytes);
        const std::string path = copyImage(name);
        std::filesystem::resize_file(path, cut.bytes);
        const Collector c = deletedScan(name);
        EXPECT_EQ(c.completes, 1);
        EXPECT_EQ(c.files.size(), 20u) << cut.bytes;
        RecoverFileNTFS writer;
        size_t recovered = 0;
        for (const ManifestEntry& e : testsupport::readManifest("ntfs_basic")) {
            if (e.state != "deleted" || !reportable(e))
                continue;
            const DeletedFilePtr f = c.find(e.folder(), e.name());
            ASSERT_NE(f, nullptr) << cut.bytes << " " << e.path;
            EXPECT_EQ(f->FileSize, e.size) << e.path;
            const bool before = dataEnd.at(f->FileRecord) <= cut.bytes;
            const std::string out = dir.file(name + "-" + std::to_string(f->FileRecord));
            ASSERT_EQ(writer.RecvoeryFile(f, diskFor(name), 2, false, out), before) << cut.bytes << " " << e.path;
            if (before && !e.hasFlag("overwritten")) {
                EXPECT_EQ(testsupport::crc32OfFile(out), e.crc32) << e.path;
                ++recovered;
            }
        }
        EXPECT_GE(recovered, cut.wholeAtLeast) << cut.bytes;
    }
}

TEST_F(NTFSImage, FormattedScanFindsAndRecoversTheFilesLiveBeforeTheFormat)
{
    const Collector c = formattedScan("ntfsformatted0");
    EXPECT_EQ(c.completes, 1);
    std::map<std::string, ManifestEntry> after;
    for (const ManifestEntry& e : testsupport::readManifest("ntfs_basic_formatted"))
        after[e.path] = e;
    RecoverFileNTFS writer;
    size_t recovered = 0, found = 0;
    for (const ManifestEntry& e : testsupport::readManifest("ntfs_basic")) {
        if (e.state != "live" || e.size == 0)
            continue;
        const DeletedFilePtr f = c.find(e.folder(), e.name());
        ASSERT_NE(f, nullptr) << e.path;
        ++found;
        EXPECT_EQ(f->FileSize, e.size) << e.path;
        EXPECT_EQ(f->WriteTime, TimeToDateString(e.mtime)) << e.path;
        EXPECT_EQ(f->PerRecoverSuccess, -1);
        EXPECT_TRUE(f->FoundByFormattedScan);
        if (after[e.path].hasFlag("overwritten"))
            continue;
        // The interface passes "formatted" NO; the flag on the file leads the writer.
        const std::string out = dir.file("formatted" + std::to_string(recovered++));
        ASSERT_TRUE(writer.RecvoeryFile(f, diskFor("ntfsformatted0"), 2, false, out)) << e.path;
        EXPECT_EQ(testsupport::crc32OfFile(out), e.crc32) << e.path;
    }
    EXPECT_EQ(c.files.size(), found);
    EXPECT_GE(recovered, 10u);
}

// Marks the records of the Recycle Bin files as free, as emptying the Recycle Bin does.
void deleteRecycleBinRecords(const std::string& bsd, const std::string& path)
{
    CNTFSVolume volume(bsd, L"/");
    ASSERT_TRUE(volume.IsVersion3());
    CFileRecord record(&volume);
    record.SetAttrMask(MASK_SCAN);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    int changed = 0;
    for (uint64_t n = 16; n < volume.GetRecordCount(); ++n) {
        if (!record.LoadRecord(n) || !record.ParseAttrs())
            continue;
        const std::wstring name = record.GetFileName();
        // $Extend (record 11) holds system files named $Reparse and the like.
        if (record.IsDirectory() || record.ParentRecordNumber() == 11 ||
            (name.rfind(L"$I", 0) != 0 && name.rfind(L"$R", 0) != 0))
            continue;
        // Record n lies in the contiguous table of this small image; the flags are not protected words.
        const uint64_t flags = volume.GetMFTOffset() + n * volume.GetFileRecordSize() + 22;
        uint8_t byte = 0;
        ASSERT_EQ(::pread(fd, &byte, 1, flags), 1);
        byte &= ~1;
        ASSERT_EQ(::pwrite(fd, &byte, 1, flags), 1);
        ++changed;
    }
    ::close(fd);
    ASSERT_EQ(changed, 4);
}

TEST_F(NTFSImage, RecycleBinRecordsRenameTheirTwins)
{
    const std::string path = copyImage("recycle0");
    deleteRecycleBinRecords("recycle0", path);
    const Collector c = deletedScan("recycle0");
    EXPECT_EQ(c.completes, 1);
    const DeletedFilePtr v1 = c.find("回收站", "budget.txt");
    const DeletedFilePtr v2 = c.find("回收站", "Ünïcode 写真.dat");
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(v1->FileSize, 5000u);
    EXPECT_EQ(v2->FileSize, 70000u);
    for (const auto& f : c.files)
        EXPECT_NE(f->FileName.rfind("$I", 0), 0u) << "the $I records themselves are not reported";
    // Renamed files are still read back from their own records.
    RecoverFileNTFS writer;
    const FileBytes bytes = writer.getData0(v1, diskFor("recycle0"), 2, 0, false);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(testsupport::crc32Of(bytes->data(), bytes->size()), 0x17b1d5f2u);
}

TEST_F(NTFSImage, WriterRefusesARecordThatNoLongerHoldsTheFile)
{
    const Collector c = deletedScan(kBsd);
    const DeletedFilePtr found = c.find("/Documents/", "old_notes.txt");
    ASSERT_NE(found, nullptr);
    RecoverFileNTFS writer;

    auto reused = std::make_shared<DeletedFile>(*found);
    reused->RecordSequence = static_cast<uint16_t>(found->RecordSequence + 1);
    EXPECT_FALSE(writer.getData0(reused, diskFor(kBsd), 2, 0, false).has_value());
    EXPECT_FALSE(writer.RecvoeryFile(reused, diskFor(kBsd), 2, false, dir.file("reused")));

    // A record in use now (the root folder's files start at 16 and up) is a live file, not the deleted one.
    const Collector live = formattedScan("ntfsformatted0");
    ASSERT_FALSE(live.files.empty());
    auto liveRecord = std::make_shared<DeletedFile>(*live.files.front());
    liveRecord->FoundByFormattedScan = false;
    liveRecord->RecordSequence = 0;
    EXPECT_FALSE(writer.getData0(liveRecord, diskFor(kBsd), 2, 0, false).has_value());
}

// Modification times that no date text can show (past the year 9999, or with the top bit set,
// which a signed subtraction would overflow) are shown as no time at all.
TEST_F(NTFSImage, TimesPastTheYear9999AreAbsent)
{
    const Collector before = deletedScan(kBsd);
    const DeletedFilePtr found = before.find("/Documents/", "old_notes.txt");
    ASSERT_NE(found, nullptr);
    ASSERT_FALSE(found->WriteTime.empty());
    const std::string path = copyImage("times0");
    uint64_t at = 0;
    {
        CNTFSVolume volume("times0", L"/");
        ASSERT_TRUE(volume.IsVersion3());
        // The record lies in the contiguous table of this small image; its first attribute is
        // $STANDARD_INFORMATION, whose value holds the modification time at offset 8.
        const uint64_t record = volume.GetMFTOffset() + found->FileRecord * volume.GetFileRecordSize();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint8_t head[1024];
        ASSERT_EQ(::pread(fd, head, sizeof head, static_cast<off_t>(record)), static_cast<ssize_t>(sizeof head));
        ::close(fd);
        const platform::ByteView view(head, sizeof head);
        const uint64_t attr = view.le16(20);
        ASSERT_EQ(view.le32(attr), 0x10u);
        at = record + attr + view.le16(attr + 20) + 8;
    }
    const struct {
        uint64_t stored;
        bool shown;
    } cases[] = {
        {0x8000000000000000ull, false},
        {0xFFFFFFFFFFFFFFFFull, false},
        {2650467744000000000ull, false}, // 10000-01-01
        {132514560000000000ull, true},   // 2020-12-04
    };
    for (const auto& c : cases) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(c.stored >> (8 * i));
        ASSERT_EQ(::pwrite(fd, bytes, 8, static_cast<off_t>(at)), 8);
        ::close(fd);
        const DeletedFilePtr f = deletedScan("times0").find("/Documents/", "old_notes.txt");
        ASSERT_NE(f, nullptr) << c.stored;
        if (c.shown)
            EXPECT_EQ(f->WriteTime, TimeToDateString((int64_t(c.stored) - 116444736000000000LL) / 10000000));
        else
            EXPECT_EQ(f->WriteTime, "") << c.stored;
    }
}

TEST_F(NTFSImage, ReadWithACap)
{
    const Collector c = deletedScan(kBsd);
    const DeletedFilePtr f = c.find("/Media/", "deleted_1_2MB.dat");
    ASSERT_NE(f, nullptr);
    RecoverFileNTFS writer;
    const FileBytes head = writer.getData0(f, diskFor(kBsd), 2, 100, false);
    ASSERT_TRUE(head.has_value());
    EXPECT_EQ(head->size(), 100u);
    const FileBytes whole = writer.getData0(f, diskFor(kBsd), 2, 0, false);
    ASSERT_TRUE(whole.has_value());
    EXPECT_TRUE(std::equal(head->begin(), head->end(), whole->begin()));
    const DeletedFilePtr small = c.find("/Documents/", "old_notes.txt");
    const FileBytes capped = writer.getData0(small, diskFor(kBsd), 2, 1 << 20, false);
    ASSERT_TRUE(capped.has_value());
    EXPECT_EQ(capped->size(), 90u);
    EXPECT_FALSE(writer.getData(small, diskFor(kBsd), 2, 0).has_value()) << "NTFS files are read through getData0";
}

TEST_F(NTFSImage, WriterNeverTouchesAnExistingFile)
{
    const Collector c = deletedScan(kBsd);
    const DeletedFilePtr f = c.find("/Documents/", "old_notes.txt");
    ASSERT_NE(f, nullptr);
    const std::string out = dir.file("taken");
    {
        const int fd = ::open(out.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(::write(fd, "keep", 4), 4);
        ::close(fd);
    }
    RecoverFileNTFS writer;
    EXPECT_FALSE(writer.RecvoeryFile(f, diskFor(kBsd), 2, false, out));
    uint64_t size = 0;
    testsupport::crc32OfFile(out, &size);
    EXPECT_EQ(size, 4u);
}

TEST_F(NTFSImage, FindPathRecord)
{
    CNTFSVolume volume(kBsd, L"/mnt/");
    ASSERT_TRUE(volume.IsVersion3());
    EXPECT_EQ(volume.FindPathRecord(L"/mnt/"), 5);
    const int64_t q1 = volume.FindPathRecord(L"/mnt/Documents/Reports/2020/Q1");
    ASSERT_GT(q1, 16);
    CFileRecord record(&volume);
    record.SetAttrMask(MASK_SCAN);
    ASSERT_TRUE(record.LoadRecord(static_cast<uint64_t>(q1)));
    ASSERT_TRUE(record.ParseAttrs());
    EXPECT_EQ(record.GetFileName(), L"Q1");
    EXPECT_TRUE(record.IsDirectory());
    EXPECT_EQ(volume.FindPathRecord(L"/mnt/readme.txt"), -1) << "a file is not a folder";
    EXPECT_EQ(volume.FindPathRecord(L"/mnt/No such folder"), -1);
    EXPECT_EQ(volume.FindPathRecord(L"/m"), -1);
}

TEST_F(NTFSImage, AScanPathBelowTheRootReportsOnlyTheFilesBelowIt)
{
    // The scan path must name an existing item under the mount path, as on a mounted volume.
    const std::string root = dir.path() + "/";
    std::filesystem::create_directories(root + "Documents/Reports");
    Collector c;
    ScanNTFS scanner;
    scanner.delegate = &c;
    scanner.scan(kBsd, root + "Documents/Reports", root);
    EXPECT_EQ(c.completes, 1);
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0]->Path, root + "Documents/Reports/2020/Q1/");
    EXPECT_EQ(c.files[0]->FileName, "draft_one_cluster.bin");
}

TEST_F(NTFSImage, StoppedScanStillCompletesOnce)
{
    Collector c;
    StopAfter stop;
    stop.collector = &c;
    stop.files = 2;
    ScanNTFS scanner;
    scanner.delegate = &c;
    scanner.scanManagerDelegate = &stop;
    scanner.scan(kBsd, "/", "/");
    EXPECT_EQ(c.files.size(), 2u);
    EXPECT_EQ(c.completes, 1);

    Collector f;
    StopAfter stopFormatted;
    stopFormatted.collector = &f;
    ScanNTFS formattedScanner;
    formattedScanner.delegate = &f;
    formattedScanner.scanManagerDelegate = &stopFormatted;
    formattedScanner.formattedScan("ntfsformatted0");
    EXPECT_EQ(f.files.size(), 1u);
    EXPECT_EQ(f.completes, 1);
}

TEST_F(NTFSImage, AForeignVolumeSendsNothing)
{
    const std::string path = dir.file("zeros.img");
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_EQ(::ftruncate(fd, 1 << 20), 0);
        ::close(fd);
    }
    platform::setDevicePathOverride("zeros0", path);
    const Collector c = deletedScan("zeros0");
    EXPECT_EQ(c.completes, 0);
    EXPECT_EQ(c.progress, 0u);
    const Collector f = formattedScan("zeros0");
    EXPECT_EQ(f.completes, 0);
}

// Random byte flips in the table must never read outside a buffer (run under AddressSanitizer),
// and every scan still ends with exactly one scanComplete.
TEST_F(NTFSImage, MutatedTablesNeverCrash)
{
    const std::string path = copyImage("mutant0");
    std::vector<std::pair<uint64_t, uint64_t>> table; // byte ranges of the $MFT on the device
    {
        CNTFSVolume volume("mutant0", L"/");
        ASSERT_TRUE(volume.IsVersion3());
        const auto* mft = static_cast<const CAttrNonResident*>(volume.GetMFTData());
        ASSERT_NE(mft, nullptr);
        uint64_t left = mft->QueryDataLength();
        for (const auto& run : mft->DataRuns()) {
            const uint64_t bytes = std::min(left, run.Clusters * volume.GetClusterSize());
            table.emplace_back(uint64_t(run.LCN) * volume.GetClusterSize(), bytes);
            left -= bytes;
        }
    }
    uint64_t tableBytes = 0;
    for (auto& [start, bytes] : table)
        tableBytes += bytes;
    ASSERT_GT(tableBytes, 0u);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::mt19937_64 rng(20240521);
    RecoverFileNTFS writer;
    for (int iteration = 0; iteration < 300; ++iteration) {
        std::vector<std::pair<uint64_t, uint8_t>> saved;
        const int flips = 1 + static_cast<int>(rng() % 16);
        for (int i = 0; i < flips; ++i) {
            uint64_t at = rng() % tableBytes;
            for (auto& [start, bytes] : table) {
                if (at < bytes) {
                    at += start;
                    break;
                }
                at -= bytes;
            }
            uint8_t byte = 0;
            ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(at)), 1);
            saved.emplace_back(at, byte);
            const uint8_t flipped = static_cast<uint8_t>(byte ^ (1u << (rng() % 8)) ^ (rng() % 4 == 0 ? rng() : 0));
            ASSERT_EQ(::pwrite(fd, &flipped, 1, static_cast<off_t>(at)), 1);
        }
        const Collector c = deletedScan("mutant0");
        ASSERT_LE(c.completes, 1) << "iteration " << iteration;
        if (iteration % 10 == 0) {
            const Collector f = formattedScan("mutant0");
            ASSERT_LE(f.completes, 1) << "iteration " << iteration;
        }
        for (size_t i = 0; i < c.files.size() && i < 3; ++i)
            writer.getData0(c.files[i], diskFor("mutant0"), 2, 4096, false);
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            ASSERT_EQ(::pwrite(fd, &it->second, 1, static_cast<off_t>(it->first)), 1);
    }
    ::close(fd);
    EXPECT_EQ(deletedScan("mutant0").completes, 1);
}

// ---- synthetic volumes: shapes no formatting tool makes ----

class SyntheticScan : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("synthetic.img");
        volume = std::make_unique<SyntheticNTFS>(path, 96, 256);
        ASSERT_TRUE(volume->ok());
        platform::setDevicePathOverride("synth0", path);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    SyntheticRecord file(uint64_t n, uint64_t parent, const std::wstring& name, std::vector<uint8_t> data = {1, 2, 3})
    {
        SyntheticRecord r;
        r.number = n;
        r.parent = parent;
        r.name = name;
        r.residentData = std::move(data);
        return r;
    }
    SyntheticRecord folder(uint64_t n, uint64_t parent, const std::wstring& name, bool inUse = true)
    {
        SyntheticRecord r = file(n, parent, name);
        r.directory = true;
        r.inUse = inUse;
        r.hasData = false;
        return r;
    }

    testsupport::TempDir dir;
    std::string path;
    std::unique_ptr<SyntheticNTFS> volume;
};

TEST_F(SyntheticScan, FolderWalks)
{
    ASSERT_TRUE(volume->put(folder(20, 5, L"Photos")));
    ASSERT_TRUE(volume->put(folder(21, 20, L"2019", false)));
    ASSERT_TRUE(volume->put(file(22, 21, L"beach.jpg")));
    ASSERT_TRUE(volume->put(file(23, 5, L"top.txt")));
    // The parent of 24 is now a file: the walk stops there and keeps the folders below it.
    SyntheticRecord reused = file(25, 20, L"now a file.txt");
    reused.inUse = true;
    ASSERT_TRUE(volume->put(reused));
    ASSERT_TRUE(volume->put(folder(26, 25, L"inner")));
    ASSERT_TRUE(volume->put(file(24, 26, L"orphan.txt")));
    // Folders 30 and 31 name each other as parents: the walk ends at the repeat.
    ASSERT_TRUE(volume->put(folder(30, 31, L"loopA")));
    ASSERT_TRUE(volume->put(folder(31, 30, L"loopB")));
    ASSERT_TRUE(volume->put(file(32, 31, L"cycle.txt")));
    // A file whose own record is its parent.
    ASSERT_TRUE(volume->put(file(33, 33, L"self.txt")));
    // A parent past the table.
    ASSERT_TRUE(volume->put(file(34, 5000, L"far.txt")));

    const Collector c = deletedScan("synth0", "/vol/");
    EXPECT_EQ(c.completes, 1);
    EXPECT_NE(c.find("/vol/Photos/2019/", "beach.jpg"), nullptr);
    EXPECT_NE(c.find("/vol/", "top.txt"), nullptr);
    EXPECT_NE(c.find("/vol/inner/", "orphan.txt"), nullptr);
    EXPECT_NE(c.find("/vol/loopA/loopB/", "cycle.txt"), nullptr);
    EXPECT_NE(c.find("/vol/", "self.txt"), nullptr);
    EXPECT_NE(c.find("/vol/", "far.txt"), nullptr);
    EXPECT_EQ(c.files.size(), 6u);
}

// A damaged record is listed where its name and size still read; what lies outside the record or
// the volume is never read, and a file whose data cannot be read is a failed recovery.
TEST_F(SyntheticScan, DamagedRecordsAreListedWhereTheirNameAndSizeRead)
{
    ASSERT_TRUE(volume->put(file(20, 5, L"good_before.txt")));
    ASSERT_TRUE(volume->put(file(40, 5, L"good_after.txt")));
    auto put32 = [](std::vector<uint8_t>& b, size_t o, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[o + i] = uint8_t(v >> (8 * i));
    };
    auto runList = [](std::vector<uint8_t>& rec, const SyntheticRecord& r, std::vector<uint8_t> runs) {
        std::copy(runs.begin(), runs.end(), rec.begin() + r.attributeOffsets[2] + 64);
    };
    enum Outcome { Skipped, Listed, ListedUnreadable };
    const struct Row {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const SyntheticRecord&)> damage;
        Outcome outcome;
    } rows[] = {
        {"torn stride", [](auto& rec, auto&) { rec[510] ^= 0xFF; }, Skipped},
        {"fix-up count", [](auto& rec, auto&) { rec[6] = 40; }, Skipped},
        {"name attribute runs past the record", [&](auto& rec, auto& r) { put32(rec, r.attributeOffsets[1] + 4, 0x10000); },
         Skipped},
        {"name value past its attribute", [&](auto& rec, auto& r) { put32(rec, r.attributeOffsets[1] + 16, 0xFFFF); },
         Skipped},
        {"data attribute of length 0 ends the walk", [&](auto& rec, auto& r) { put32(rec, r.attributeOffsets[2] + 4, 0); },
         Skipped},
        {"an attribute after the data runs past the record",
         [&](auto& rec, auto&) {
             const size_t end = rec[24] | rec[25] << 8;
             put32(rec, end - 8, 0x100);
             put32(rec, end - 4, 0x10000);
         },
         Listed},
        {"runs past the volume's end", [&](auto& rec, auto& r) { runList(rec, r, {0x31, 0x02, 0xF0, 0xFF, 0x7F, 0x00}); },
         ListedUnreadable},
        {"run list with a start before the volume", [&](auto& rec, auto& r) { runList(rec, r, {0x11, 0x02, 0x80, 0x00}); },
         ListedUnreadable},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SyntheticRecord r = file(0, 5, L"row" + std::to_wstring(i) + L".bin");
        r.nonResident = true;
        r.runs = {{int64_t(volume->dataLcn()), 2}};
        r.dataSize = 8000;
        std::vector<uint8_t> rec = SyntheticNTFS::build(r);
        rows[i].damage(rec, r);
        ASSERT_TRUE(volume->writeRaw(21 + i, rec));
    }
    const Collector c = deletedScan("synth0");
    EXPECT_EQ(c.completes, 1);
    EXPECT_NE(c.find("/", "good_before.txt"), nullptr);
    EXPECT_NE(c.find("/", "good_after.txt"), nullptr);
    size_t listed = 2;
    RecoverFileNTFS writer;
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const DeletedFilePtr f = c.find("/", "row" + std::to_string(i) + ".bin");
        ASSERT_EQ(f != nullptr, row.outcome != Skipped) << row.what;
        if (!f)
            continue;
        ++listed;
        EXPECT_EQ(f->FileSize, 8000u) << row.what;
        const bool readable = row.outcome == Listed;
        EXPECT_EQ(writer.RecvoeryFile(f, diskFor("synth0"), 2, false, dir.file("out" + std::to_string(i))), readable)
            << row.what;
        if (!readable) {
            EXPECT_EQ(f->PerRecoverSuccess, 0) << row.what;
            const FileBytes head = writer.getData0(f, diskFor("synth0"), 2, 4096, false);
            EXPECT_TRUE(!head || head->empty()) << row.what;
        }
    }
    EXPECT_EQ(c.files.size(), listed);
}

TEST_F(SyntheticScan, WhatIsLeftOut)
{
    ASSERT_TRUE(volume->put(file(20, 5, L"empty.txt", {})));
    SyntheticRecord named = file(21, 5, L"named-only.txt");
    named.hasData = false;
    ASSERT_TRUE(volume->put(named));
    SyntheticRecord live = file(22, 5, L"live.txt");
    live.inUse = true;
    ASSERT_TRUE(volume->put(live));
    SyntheticRecord encrypted = file(23, 5, L"secret.txt");
    encrypted.fileAttributes = 0x4000;
    ASSERT_TRUE(volume->put(encrypted));
    // A stream that continues in an extension record: its runs end before its data size.
    SyntheticRecord split = file(24, 5, L"split.bin");
    split.nonResident = true;
    split.runs = {{int64_t(volume->dataLcn()), 1}};
    split.dataSize = 3 * 4096;
    ASSERT_TRUE(volume->put(split));
    ASSERT_TRUE(volume->put(folder(25, 5, L"deleted folder", false)));
    ASSERT_TRUE(volume->put(file(26, 5, L"kept.txt")));

    ScanNTFS counters;
    const Collector c = deletedScan("synth0", "/", &counters);
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0]->FileName, "kept.txt");
    EXPECT_EQ(c.files[0]->PerRecoverSuccess, 100) << "resident data lives in the record";
    EXPECT_EQ(counters.IgnoreFileCount, 1u) << "only the empty file is counted";
}

TEST_F(SyntheticScan, RecoverabilityFromTheBitmap)
{
    const uint64_t base = (volume->dataLcn() + 15) / 8 * 8;
    volume->markUsed(base + 16, 8);
    volume->markUsed(base + 8 + 6 + 2, 1);
    CNTFSVolume ntfs("synth0", L"/");
    ASSERT_TRUE(ntfs.IsVersion3());
    CBitmapDataManager bitmap;
    EXPECT_EQ(bitmap.GetClusterRangeFreePercent(ntfs, int64_t(base), 8), 100);
    EXPECT_EQ(bitmap.GetClusterRangeFreePercent(ntfs, int64_t(base + 16), 8), 0);
    // Clusters 6, 7 of one byte and 0 of the next: the second byte's cluster is in use.
    EXPECT_EQ(bitmap.GetClusterRangeFreePercent(ntfs, int64_t(base + 8 + 6), 3), 50);
    EXPECT_EQ(bitmap.GetClusterRangeFreePercent(ntfs, int64_t(base + 8 + 6), 2), 100);
    EXPECT_EQ(bitmap.GetClusterRangeFreePercent(ntfs, int64_t(ntfs.GetTotalClusters() + 800000), 2), 100);

    SyntheticRecord twoRuns = SyntheticRecord();
    twoRuns.number = 20;
    twoRuns.nonResident = true;
    twoRuns.runs = {{int64_t(base), 8}, {-1, 4}, {int64_t(base + 16), 8}};
    twoRuns.dataSize = 20 * 4096;
    ASSERT_TRUE(volume->put(twoRuns));
    CFileRecord record(&ntfs);
    ASSERT_TRUE(record.LoadRecord(20));
    ASSERT_TRUE(record.ParseAttrs());
    // Free, sparse (100) and in use: (100 + 100 + 0) / 3.
    EXPECT_EQ(bitmap.GetFileFreePercent(ntfs, *record.FindDataAttribute()), 66);
}

TEST_F(SyntheticScan, SizesPast4GiB)
{
    const uint64_t lcn = volume->dataLcn();
    std::vector<uint8_t> tail(4096, 0);
    std::memcpy(tail.data(), "tail of a large file", 20);
    ASSERT_TRUE(volume->writeClusters(lcn, tail));
    // 4 GiB of holes, then one cluster on disk holding the last 100 bytes.
    SyntheticRecord large = file(20, 5, L"large.vhd");
    large.nonResident = true;
    large.runs = {{-1, 1u << 20}, {int64_t(lcn), 1}};
    large.dataSize = (uint64_t(4) << 30) + 100;
    ASSERT_TRUE(volume->put(large));
    const Collector c = deletedScan("synth0");
    ASSERT_EQ(c.files.size(), 1u);
    EXPECT_EQ(c.files[0]->FileSize, (uint64_t(4) << 30) + 100);

    CNTFSVolume ntfs("synth0", L"/");
    CFileRecord record(&ntfs);
    ASSERT_TRUE(record.LoadRecord(20));
    ASSERT_TRUE(record.ParseAttrs());
    const CAttrBase* data = record.FindDataAttribute();
    ASSERT_NE(data, nullptr);
    char buf[200] = {};
    uint64_t got = 0;
    ASSERT_TRUE(data->ReadValue(uint64_t(4) << 30, buf, sizeof buf, &got));
    EXPECT_EQ(got, 100u);
    EXPECT_STREQ(buf, "tail of a large file");
}

TEST_F(SyntheticScan, WriterPiecesAndProgress)
{
    const uint64_t lcn = volume->dataLcn();
    std::vector<uint8_t> data(200000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 31 + i / 4096);
    std::vector<uint8_t> clusters(data);
    clusters.resize(49 * 4096);
    ASSERT_TRUE(volume->writeClusters(lcn, clusters));
    SyntheticRecord big = file(20, 5, L"big.bin");
    big.nonResident = true;
    big.runs = {{int64_t(lcn), 49}};
    big.dataSize = data.size();
    ASSERT_TRUE(volume->put(big));
    ASSERT_TRUE(volume->put(file(21, 5, L"resident.txt", std::vector<uint8_t>(700, 'r'))));

    const Collector c = deletedScan("synth0");
    ASSERT_EQ(c.files.size(), 2u);
    // In pieces of 65,536 bytes, progress after each; in the writers' own pieces, after the one.
    RecoverFileNTFS writer;
    Progress progress;
    writer.dataSource = &progress;
    writer.pieceBytes = 65536;
    const std::string out = dir.file("big.bin");
    ASSERT_TRUE(writer.RecvoeryFile(c.find("/", "big.bin"), diskFor("synth0"), 2, false, out));
    const std::vector<std::pair<uint64_t, uint64_t>> expected{
        {200000, 65536}, {200000, 131072}, {200000, 196608}, {200000, 200000}};
    EXPECT_EQ(progress.calls, expected);
    EXPECT_EQ(testsupport::crc32OfFile(out), testsupport::crc32Of(data.data(), data.size()));
    progress.calls.clear();
    writer.pieceBytes = RecoverFileNTFS::kPieceBytes;
    ASSERT_TRUE(writer.RecvoeryFile(c.find("/", "big.bin"), diskFor("synth0"), 2, false, dir.file("whole.bin")));
    EXPECT_EQ(progress.calls, (std::vector<std::pair<uint64_t, uint64_t>>{{200000, 200000}}));
    EXPECT_EQ(testsupport::crc32OfFile(dir.file("whole.bin")), testsupport::crc32Of(data.data(), data.size()));

    progress.calls.clear();
    ASSERT_TRUE(writer.RecvoeryFile(c.find("/", "resident.txt"), diskFor("synth0"), 2, false, dir.file("r.txt")));
    EXPECT_EQ(progress.calls, (std::vector<std::pair<uint64_t, uint64_t>>{{700, 700}}));

    EXPECT_FALSE(writer.RecvoeryFile(nullptr, diskFor("synth0"), 2, false, dir.file("none")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
}

} // namespace
