// The exFAT scans and writer on the committed exfat-fuse images: every deleted file of the
// manifest is reported with its name, folder, size and time, each contiguous one is written back
// byte-identical, a re-formatted volume gives back its lost files, and damaged copies of the
// image never crash the scans.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <unistd.h>

#include "ExFATLib/ExFATEntrySet.h"
#include "ExFATLib/ExFATVolume.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/RecoverFileExFAT.h"
#include "ScanLib/ScanExFAT.h"
#include "ScanLib/tests/ExFATTestSupport.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

using namespace exfatscantest;
using testsupport::ManifestEntry;

// Files whose bytes are expected back: not overwritten by later files, not zero-filled space
// that later files took, and not fragmented (a freed or formatted-away chain cannot be followed).
bool bytesExpected(const ManifestEntry& m)
{
    return !m.hasFlag("overwritten") && !m.hasFlag("filler") && !m.hasFlag("fragmented");
}

bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

class ScanExFATImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string basic = testsupport::unpackImage("exfat_basic");
        const std::string formatted = testsupport::unpackImage("exfat_basic_formatted");
        ASSERT_FALSE(basic.empty());
        ASSERT_FALSE(formatted.empty());
        platform::setDevicePathOverride("exfatimg", basic);
        platform::setDevicePathOverride("exfatimgf", formatted);
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    uint32_t writtenCrc(const DeletedFilePtr& f, const std::string& bsd, uint64_t* size)
    {
        RecoverFileExFAT writer;
        const std::string out = dir.file("out" + std::to_string(++outputs));
        if (!writer.RecvoeryFile(f, exfatDisk(bsd), 2, false, out))
            return 0xFFFFFFFFu;
        return testsupport::crc32OfFile(out, size);
    }

    testsupport::TempDir dir;
    int outputs = 0;
};

TEST_F(ScanExFATImage, DeletedScanReportsEveryDeletedFileOfTheManifest)
{
    ScanExFAT scanner;
    Recorder rec;
    scanner.delegate = &rec;
    scanner.scan("exfatimg", "/", "/");
    EXPECT_EQ(rec.completions, 1);

    std::map<std::string, ManifestEntry> byPath;
    size_t expected = 0;
    for (const ManifestEntry& m : testsupport::readManifest("exfat_basic")) {
        byPath[m.path] = m;
        if (m.state != "deleted" || m.hasFlag("empty")) // a set without data is not reported
            continue;
        ++expected;
        DeletedFilePtr found;
        for (const auto& f : rec.files)
            if (f->FileName == m.name() && f->Path == m.folder())
                found = f;
        ASSERT_TRUE(found) << m.path;
        EXPECT_EQ(found->FileSize, m.size) << m.path;
        EXPECT_EQ(found->WriteTime, exfatTime(m.mtime)) << m.path;
        EXPECT_TRUE(found->DeleteMark) << m.path;
        EXPECT_EQ(found->PerRecoverSuccess, -1) << m.path << " exfat-fuse writes contiguous streams";
    }
    // Nothing else: live files of live folders are counted, not reported.
    EXPECT_EQ(rec.files.size(), expected);
    for (const auto& f : rec.files) {
        auto it = byPath.find(f->Path + f->FileName);
        ASSERT_NE(it, byPath.end()) << f->Path << f->FileName;
        EXPECT_EQ(it->second.state, "deleted");
    }
    EXPECT_GT(scanner.FileRecordCount, rec.files.size());
    EXPECT_EQ(scanner.FindFileCount, rec.files.size());
    ASSERT_FALSE(rec.progress.empty());
    EXPECT_EQ(rec.progress.back(), std::make_pair(uint64_t(rec.files.size()), uint64_t(20000)));
}

TEST_F(ScanExFATImage, FilesInDeletedFoldersAreFound)
{
    ScanExFAT scanner;
    Recorder rec;
    scanner.delegate = &rec;
    scanner.scan("exfatimg", "/", "/");
    size_t inDeleted = 0;
    for (const ManifestEntry& m : testsupport::readManifest("exfat_basic")) {
        if (!m.hasFlag("in-deleted-folder"))
            continue;
        ++inDeleted;
        const DeletedFilePtr f = rec.named(m.name());
        ASSERT_TRUE(f) << m.path;
        EXPECT_EQ(f->Path, m.folder());
    }
    EXPECT_GE(inDeleted, 5u);
}

TEST_F(ScanExFATImage, ContiguousDeletedFilesAreWrittenByteIdentical)
{
    ScanExFAT scanner;
    Recorder rec;
    scanner.delegate = &rec;
    scanner.scan("exfatimg", "/", "/");
    size_t checked = 0;
    for (const ManifestEntry& m : testsupport::readManifest("exfat_basic")) {
        if (m.state != "deleted" || m.hasFlag("empty") || !bytesExpected(m))
            continue;
        DeletedFilePtr f;
        for (const auto& c : rec.files)
            if (c->FileName == m.name() && c->Path == m.folder())
                f = c;
        ASSERT_TRUE(f) << m.path;
        uint64_t size = 0;
        EXPECT_EQ(writtenCrc(f, "exfatimg", &size), m.crc32) << m.path;
        EXPECT_EQ(size, m.size) << m.path;
        RecoverFileExFAT reader;
        const FileBytes bytes = reader.getData(f, exfatDisk("exfatimg"), 2, 0);
        ASSERT_TRUE(bytes) << m.path;
        EXPECT_EQ(testsupport::crc32Of(bytes->data(), bytes->size()), m.crc32) << m.path;
        ++checked;
    }
    EXPECT_GE(checked, 10u);
}

TEST_F(ScanExFATImage, TheDispatchWritesThroughTheExFATWriter)
{
    ScanExFAT scanner;
    Recorder rec;
    scanner.delegate = &rec;
    scanner.scan("exfatimg", "/", "/");
    const DeletedFilePtr f = rec.named("old_notes.txt");
    ASSERT_TRUE(f);
    RecoverFileDeletel dispatch;
    const std::string out = dir.file("old_notes.txt");
    ASSERT_TRUE(dispatch.RecvoeryFile(f, exfatDisk("exfatimg"), 2, false, out));
    EXPECT_EQ(testsupport::crc32OfFile(out), 0x3db9ed07u);
}

TEST_F(ScanExFATImage, ReformattedVolumeYieldsItsLostFiles)
{
    ScanExFAT scanner;
    Recorder rec;
    scanner.delegate = &rec;
    scanner.formattedScan("exfatimgf", "/vol/");
    EXPECT_EQ(rec.completions, 1);
    size_t checked = 0;
    for (const ManifestEntry& m : testsupport::readManifest("exfat_basic_formatted")) {
        // The format wrote a new root folder over the old one: the sets of the files at the top
        // are gone. A file's folder path keeps what the sweep could still see of it.
        if (m.hasFlag("empty") || m.folder() == "/")
            continue;
        EXPECT_EQ(rec.count(m.name()), 1) << m.path;
        const DeletedFilePtr f = rec.named(m.name());
        ASSERT_TRUE(f) << m.path;
        EXPECT_EQ(f->FileSize, m.size) << m.path;
        EXPECT_EQ(f->WriteTime, exfatTime(m.mtime)) << m.path;
        ASSERT_EQ(f->Path.compare(0, 5, "/vol/"), 0) << f->Path;
        EXPECT_TRUE(endsWith(m.folder(), f->Path.substr(4))) << m.path << " in " << f->Path;
        EXPECT_TRUE(f->FoundByFormattedScan);
        if (!bytesExpected(m))
            continue;
        uint64_t size = 0;
        EXPECT_EQ(writtenCrc(f, "exfatimgf", &size), m.crc32) << m.path;
        EXPECT_EQ(size, m.size);
        ++checked;
    }
    EXPECT_GE(checked, 20u);
    EXPECT_EQ(scanner.FindFileCount, rec.files.size());
}

TEST_F(ScanExFATImage, LiveFileWithAFatChainIsReadAlongItsChain)
{
    // The sweep of the re-formatted copy finds the file's set; on the intact volume its chain is
    // still there to follow.
    ScanExFAT scanner;
    Recorder rec;
    scanner.delegate = &rec;
    scanner.formattedScan("exfatimgf", "/");
    const DeletedFilePtr f = rec.named("fragmented.dat");
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->DeleteMark) << "a live set with a FAT chain";
    for (const ManifestEntry& m : testsupport::readManifest("exfat_basic"))
        if (m.name() == "fragmented.dat") {
            ASSERT_TRUE(m.hasFlag("fragmented"));
            uint64_t size = 0;
            EXPECT_EQ(writtenCrc(f, "exfatimg", &size), m.crc32);
            EXPECT_EQ(size, m.size);
            RecoverFileExFAT reader;
            const FileBytes bytes = reader.getData(f, exfatDisk("exfatimg"), 2, 0);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(testsupport::crc32Of(bytes->data(), bytes->size()), m.crc32);
        }
}

// Random byte flips in the folder clusters, the FAT and the boot sector of a copy of the image:
// the scans and reads must end, without touching memory they do not own (run under ASan).
TEST_F(ScanExFATImage, MutatedImagesNeverCrash)
{
    const std::string copy = dir.file("mutated.img");
    std::filesystem::copy_file(testsupport::unpackImage("exfat_basic"), copy);
    platform::setDevicePathOverride("exfatmut", copy);

    // Where the entry sets are: every cluster that holds a valid set, and the root.
    std::vector<uint64_t> targets; // clusters worth damaging
    {
        CExFATVolume v("exfatmut", L"/");
        ASSERT_TRUE(v.IsOpened());
        std::vector<uint8_t> cluster(v.GetClusterSize());
        for (uint64_t c = 2; c <= v.GetLastCluster(); ++c) {
            if (!v.ReadCluster(c, cluster.data(), cluster.size()))
                continue;
            const platform::ByteView view(cluster.data(), cluster.size());
            for (size_t o = 0; o + 32 <= cluster.size(); o += 32) {
                ExFATEntrySet set;
                if (ParseExFATEntrySet(view.from(o), set) == ExFATSetStatus::Valid) {
                    targets.push_back(c);
                    break;
                }
            }
        }
    }
    ASSERT_GT(targets.size(), 10u);
    CExFATVolume geometry("exfatmut", L"/");
    const uint64_t cs = geometry.GetClusterSize();
    const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> sector(512);
    ASSERT_EQ(::pread(fd, sector.data(), 512, 0), 512);
    const platform::ByteView boot(sector.data(), 512);
    const uint64_t heapOffset = uint64_t(boot.le32(88)) * 512;
    const uint64_t fatOffset = uint64_t(boot.le32(80)) * 512;

    std::mt19937 rng(20240517);
    for (int iteration = 0; iteration < 300; ++iteration) {
        std::vector<std::pair<uint64_t, uint8_t>> saved;
        const int flips = 1 + int(rng() % 16);
        for (int i = 0; i < flips; ++i) {
            uint64_t at;
            switch (rng() % 10) {
            case 0: at = rng() % 512; break;                 // boot sector
            case 1: at = fatOffset + rng() % 8192; break;    // FAT
            default: at = heapOffset + (targets[rng() % targets.size()] - 2) * cs + rng() % cs; break;
            }
            uint8_t b = 0;
            ASSERT_EQ(::pread(fd, &b, 1, off_t(at)), 1);
            saved.emplace_back(at, b);
            const uint8_t flipped = (rng() % 2) ? uint8_t(b ^ (1u << (rng() % 8))) : uint8_t(rng());
            ASSERT_EQ(::pwrite(fd, &flipped, 1, off_t(at)), 1);
        }
        ScanExFAT scanner;
        Recorder rec;
        scanner.delegate = &rec;
        scanner.scan("exfatmut", "/", "/");
        EXPECT_LE(rec.completions, 1);
        RecoverFileExFAT reader;
        for (const auto& f : rec.files)
            (void)reader.getData(f, exfatDisk("exfatmut"), 2, 8192);
        if (iteration % 25 == 0) {
            ScanExFAT sweep;
            Recorder swept;
            sweep.delegate = &swept;
            sweep.formattedScan("exfatmut", "/");
            EXPECT_LE(swept.completions, 1);
        }
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            ASSERT_EQ(::pwrite(fd, &it->second, 1, off_t(it->first)), 1);
    }
    ::close(fd);
}

} // namespace
