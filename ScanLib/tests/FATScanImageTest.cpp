// The FAT scans and writers on the committed mtools images: every deleted file of a manifest is
// reported with its name, folder, size and time, and each contiguous one is written back
// byte-identical.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FATLib/FAT16Volume.h"
#include "FATLib/FAT32Volume.h"
#include "platform/RawDevice.h"
#include "ScanLib/RecoverFileFAT16.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/ScanFAT16.h"
#include "ScanLib/ScanFAT32.h"
#include "ScanLib/tests/FATRecorders.h"
#include "testsupport/TestImages.h"

namespace {

using fattest::ProgressLog;
using fattest::Recorder;

// The text the FAT scans give a modification time, from the manifest's UTC seconds (the images
// are made with TZ=UTC, and FAT keeps local time).
std::string fatTime(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    return std::to_string(tm.tm_year + 1900) + "/" + std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) +
           " " + std::to_string(tm.tm_hour) + ":" + std::to_string(tm.tm_min);
}

// A lower-case 8.3 name is stored by mtools as a bare short entry with its case bits and without a
// long name; deleted, it comes back with "_" in place of its first byte.
bool sameName(const std::string& reported, const std::string& wanted)
{
    return reported == wanted || (!wanted.empty() && reported == "_" + wanted.substr(1));
}

// Folders compare by their components with the same rule.
bool sameFolder(const std::string& reported, const std::string& wanted)
{
    if (reported.size() != wanted.size())
        return false;
    for (size_t a = 0, b = 0; a < wanted.size(); a = b + 1) {
        b = wanted.find('/', a);
        if (b == std::string::npos)
            b = wanted.size();
        if (!sameName(reported.substr(a, b - a), wanted.substr(a, b - a)))
            return false;
    }
    return true;
}

struct ImageCase {
    const char* image;
    const char* bsdName;
    bool fat16;
};

void PrintTo(const ImageCase& c, std::ostream* os)
{
    *os << c.image;
}

class FATImageScan : public ::testing::TestWithParam<ImageCase> {
protected:
    void SetUp() override
    {
        const std::string path = testsupport::unpackImage(GetParam().image);
        if (path.empty())
            GTEST_SKIP() << GetParam().image << " is not in testdata/images";
        platform::setDevicePathOverride(GetParam().bsdName, path);
        manifest = testsupport::readManifest(GetParam().image);
        ASSERT_FALSE(manifest.empty());
    }
    void TearDown() override { platform::clearDevicePathOverrides(); }

    void scan(Recorder& r, std::string bsdName = {})
    {
        if (bsdName.empty())
            bsdName = GetParam().bsdName;
        if (GetParam().fat16) {
            ScanFAT16 s;
            s.delegate = &r;
            s.scan(bsdName, "", "/");
        } else {
            ScanFAT32 s;
            s.delegate = &r;
            s.scan(bsdName, "", "/");
        }
    }
    std::unique_ptr<RecoverFileDelegate> writer()
    {
        if (GetParam().fat16)
            return std::make_unique<RecoverFileFAT16>();
        return std::make_unique<RecoverFileFAT32>();
    }
    const DeletedFilePtr* find(const Recorder& r, const testsupport::ManifestEntry& e) const
    {
        for (const auto& f : r.files)
            if (sameFolder(f->Path, e.folder()) && sameName(f->FileName, e.name()) && f->FileSize == e.size)
                return &f;
        return nullptr;
    }

    std::vector<testsupport::ManifestEntry> manifest;
};

TEST_P(FATImageScan, ReportsEveryDeletedFileWithNameFolderSizeAndTime)
{
    Recorder r;
    scan(r);
    EXPECT_EQ(r.completions, 1);
    for (const auto& e : manifest) {
        if (e.state != "deleted" || e.size == 0)
            continue;
        const DeletedFilePtr* f = find(r, e);
        ASSERT_NE(f, nullptr) << e.path;
        EXPECT_TRUE((*f)->DeleteMark) << e.path;
        EXPECT_EQ((*f)->WriteTime, fatTime(e.mtime)) << e.path;
        EXPECT_GE((*f)->PerRecoverSuccess, 0) << e.path;
    }
    // Live files and empty deleted files are not reported.
    for (const auto& f : r.files) {
        const bool listed = std::any_of(manifest.begin(), manifest.end(), [&](const testsupport::ManifestEntry& e) {
            return e.state == "deleted" && e.size > 0 && sameFolder(f->Path, e.folder()) && sameName(f->FileName, e.name());
        });
        EXPECT_TRUE(listed) << f->Path << f->FileName;
    }
}

// Names that mtools stored as bare 8.3 entries with the case bits: deleted files, and the live
// folders above a deleted file, read as they were written.
TEST_P(FATImageScan, LowerCaseShortNamesReadAsWritten)
{
    Recorder r;
    scan(r);
    const struct {
        const char* path;
        const char* name;
    } rows[] = {
        {"/Trash/deep/er/", "deleted_deep.txt"},     // live folders "deep" and "er"
        {"/Projects/Old/", "_lan.txt"},              // deleted "plan.txt"
        {"/Projects/Old/", "_iny.txt"},              // deleted "tiny.txt"
        {"/Projects/Old/Archive/_019/", "_otes.txt"}, // deleted "notes.txt" in deleted "2019"
    };
    for (const auto& row : rows) {
        const bool found = std::any_of(r.files.begin(), r.files.end(), [&](const DeletedFilePtr& f) {
            return f->Path == row.path && f->FileName == row.name;
        });
        EXPECT_TRUE(found) << row.path << row.name;
    }
}

TEST_P(FATImageScan, WritesEachContiguousDeletedFileByteIdentical)
{
    Recorder r;
    scan(r);
    testsupport::TempDir out;
    auto w = writer();
    auto disk = fattest::fatDisk(GetParam().bsdName);
    int written = 0;
    for (const auto& e : manifest) {
        if (e.state != "deleted" || e.size == 0 || e.hasFlag("overwritten") || e.hasFlag("fragmented"))
            continue;
        const DeletedFilePtr* f = find(r, e);
        ASSERT_NE(f, nullptr) << e.path;
        ProgressLog progress;
        w->dataSource = &progress;
        const std::string target = out.file(std::to_string(++written));
        ASSERT_TRUE(w->RecvoeryFile(*f, disk, 2, false, target)) << e.path;
        uint64_t size = 0;
        EXPECT_EQ(testsupport::crc32OfFile(target, &size), e.crc32) << e.path;
        EXPECT_EQ(size, e.size) << e.path;
        ASSERT_FALSE(progress.steps.empty());
        EXPECT_EQ(progress.steps.back(), std::make_pair(e.size, e.size)) << e.path;
        // The same bytes arrive in memory, and a cap cuts them.
        if (e.size < (1u << 20)) {
            const FileBytes bytes = w->getData(*f, disk, 2, 0);
            ASSERT_TRUE(bytes.has_value());
            EXPECT_EQ(testsupport::crc32Of(bytes->data(), bytes->size()), e.crc32) << e.path;
            const FileBytes head = w->getData(*f, disk, 2, 10);
            ASSERT_TRUE(head.has_value());
            EXPECT_EQ(head->size(), std::min<uint64_t>(10, e.size));
        }
    }
    EXPECT_GT(written, 5);
}

TEST_P(FATImageScan, ExistingOutputIsNeverTouched)
{
    Recorder r;
    scan(r);
    ASSERT_FALSE(r.files.empty());
    testsupport::TempDir out;
    const std::string target = out.file("taken");
    {
        FILE* f = std::fopen(target.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        std::fclose(f);
    }
    EXPECT_FALSE(writer()->RecvoeryFile(r.files.front(), fattest::fatDisk(GetParam().bsdName), 2, false, target));
    EXPECT_EQ(testsupport::crc32OfFile(target), testsupport::crc32Of("keep", 4));
}

// Offset of the 32-byte directory entry whose stored 8.3 name (without its first byte) is name11
// and whose first byte is first, or 0.
uint64_t findEntry(const std::vector<uint8_t>& image, const char* name11, uint8_t first)
{
    for (uint64_t o = 0; o + 32 <= image.size(); o += 32)
        if (image[o] == first && std::memcmp(&image[o + 1], name11 + 1, 10) == 0 && image[o + 11] != 0x0F)
            return o;
    return 0;
}

// One flipped byte turns the long-name slot of a deleted file into an "entry" whose size and
// cluster come from name characters, and a size field of 0xFFFFFFFF claims 4 GiB on a small
// volume: neither is reported. A file that runs past the end of the volume is written up to the
// end and fails, instead of being padded with zeros.
TEST_P(FATImageScan, SizesBeyondTheVolumeAreNotReportedNorPadded)
{
    std::vector<uint8_t> image;
    {
        std::ifstream in(testsupport::unpackImage(GetParam().image), std::ios::binary);
        image.assign(std::istreambuf_iterator<char>(in), {});
    }
    const uint64_t notes = findEntry(image, "OLD_NO~1TXT", 0xE5);
    const uint64_t draft = findEntry(image, "DRAFT_~1BIN", 0xE5);
    ASSERT_NE(notes, 0u);
    ASSERT_NE(draft, 0u);
    ASSERT_EQ(image[notes - 32 + 11], 0x0F) << "old_notes.txt has a long name before its entry";
    image[notes - 32 + 11] = 0x20;
    for (int i = 0; i < 4; ++i)
        image[draft + 28 + i] = 0xFF;
    testsupport::TempDir dir;
    const std::string copy = dir.file("patched.img");
    std::ofstream(copy, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), image.size());
    const std::string bsd = std::string(GetParam().bsdName) + "p";
    platform::setDevicePathOverride(bsd, copy);

    Recorder r;
    scan(r, bsd);
    EXPECT_EQ(r.completions, 1);
    uint32_t clusterSize = 0, last = 0;
    if (GetParam().fat16) {
        CFAT16Volume v(bsd, L"/");
        clusterSize = v.GetClusterSize();
        last = v.GetLastCluster();
    } else {
        CFAT32Volume v(bsd, L"/");
        clusterSize = v.GetClusterSize();
        last = v.GetLastCluster();
    }
    ASSERT_GT(last, 2u);
    for (const auto& f : r.files) {
        EXPECT_GE(f->StartCluster, 2u) << f->FileName;
        EXPECT_LE((f->FileSize + clusterSize - 1) / clusterSize, last - f->StartCluster + 1) << f->FileName;
        EXPECT_NE(f->FileName, "draft_one_cluster.bin") << "its size claims 4 GiB";
    }
    const DeletedFilePtr* kept = r.named("deleted_1_2MB.dat");
    ASSERT_NE(kept, nullptr) << "undamaged entries are still reported";

    // Two clusters before the end, five clusters long: two are written, then the write fails.
    auto late = std::make_shared<DeletedFile>(**kept);
    late->StartCluster = last - 1;
    late->FileSize = 5 * uint64_t(clusterSize);
    const std::string out = dir.file("late.bin");
    EXPECT_FALSE(writer()->RecvoeryFile(late, fattest::fatDisk(bsd), 2, false, out));
    uint64_t size = 0;
    testsupport::crc32OfFile(out, &size);
    EXPECT_EQ(size, 2 * uint64_t(clusterSize));
    EXPECT_FALSE(writer()->getData(late, fattest::fatDisk(bsd), 2, 0).has_value());
    const FileBytes head = writer()->getData(late, fattest::fatDisk(bsd), 2, clusterSize);
    ASSERT_TRUE(head.has_value()) << "what lies on the volume still reads";
    EXPECT_EQ(head->size(), clusterSize);
}

std::vector<std::string> components(const std::string& path)
{
    std::vector<std::string> parts;
    for (size_t a = 0; a < path.size();) {
        size_t b = path.find('/', a);
        if (b == std::string::npos)
            b = path.size();
        if (b > a)
            parts.push_back(path.substr(a, b - a));
        a = b + 1;
    }
    return parts;
}

// A lost folder's text is the root text, "LostDir" and a number standing for the topmost folder
// found (the names of folders in the cleared root are gone), then the real names below it.
bool isLostFolderTail(const std::string& reported, const std::string& wanted)
{
    const std::string root = "/Volumes/VELMOR_F32/LostDir";
    if (reported.compare(0, root.size(), root) != 0)
        return false;
    const std::vector<std::string> got = components(reported.substr(root.size()));
    const std::vector<std::string> real = components(wanted);
    if (got.empty() || got.size() > real.size())
        return false;
    for (size_t i = 1; i < got.size(); ++i)
        if (!sameName(got[got.size() - i], real[real.size() - i]))
            return false;
    return true;
}

// A quick format cleared the FAT and the root folder; the folders below it are still there, and
// the formatted scan finds the files that lived in them.
TEST(FATFormattedImage, YieldsTheLostFilesOfItsFolders)
{
    const std::string path = testsupport::unpackImage("fat32_basic_formatted");
    if (path.empty())
        GTEST_SKIP() << "fat32_basic_formatted is not in testdata/images";
    platform::setDevicePathOverride("fat32fmt", path);
    Recorder r;
    ScanFAT32 s;
    s.delegate = &r;
    s.formattedScan("fat32fmt", "/Volumes/VELMOR_F32/");
    EXPECT_EQ(r.completions, 1);
    RecoverFileFAT32 w;
    testsupport::TempDir out;
    int checked = 0;
    for (const auto& e : testsupport::readManifest("fat32_basic")) {
        if (e.state != "live" || e.size == 0 || e.folder() == "/")
            continue;
        const auto it = std::find_if(r.files.begin(), r.files.end(), [&](const DeletedFilePtr& f) {
            return sameName(f->FileName, e.name()) && f->FileSize == e.size;
        });
        ASSERT_NE(it, r.files.end()) << e.path;
        EXPECT_TRUE(isLostFolderTail((*it)->Path, e.folder())) << (*it)->Path << " " << e.path;
        EXPECT_EQ((*it)->PerRecoverSuccess, -1);
        EXPECT_EQ((*it)->WriteTime, fatTime(e.mtime)) << e.path;
        if (e.hasFlag("fragmented"))
            continue;
        const std::string target = out.file(std::to_string(++checked));
        ASSERT_TRUE(w.RecvoeryFile(*it, fattest::fatDisk("fat32fmt"), 2, false, target));
        EXPECT_EQ(testsupport::crc32OfFile(target), e.crc32) << e.path;
    }
    EXPECT_GT(checked, 10);
    platform::clearDevicePathOverrides();
}

INSTANTIATE_TEST_SUITE_P(Images, FATImageScan,
                         ::testing::Values(ImageCase{"fat32_basic", "fat32img", false},
                                           ImageCase{"fat16_basic", "fat16img", true}),
                         [](const auto& info) { return std::string(info.param.image); });

} // namespace
