#include <gtest/gtest.h>

#include <fstream>

#include "file_support/common/FileSupportManager.h"
#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "Preview/core/FoundFileReads.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/ScanManager.h"
#include "testsupport/TestImages.h"

namespace {

// A writer that hands out made-up bytes and records what it was asked for.
struct Asked {
    int calls = 0;
    uint64_t sizeLimit = 0;
};
Asked g_asked;

class FakeWriter : public RecoverFileDelegate {
public:
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr&, uint64_t, uint64_t sizeLimit) override
    {
        ++g_asked.calls;
        g_asked.sizeLimit = sizeLimit;
        const uint64_t n = sizeLimit ? std::min(sizeLimit, file->FileSize) : file->FileSize;
        return std::vector<uint8_t>(static_cast<size_t>(n), 'x');
    }
    bool RecvoeryFile(const DeletedFilePtr&, const DiskItemPtr&, uint64_t, bool, const std::string&) override
    {
        return false;
    }
};

std::shared_ptr<RecoverFileDeletel> fakeReader()
{
    auto registry = std::make_shared<ScannerRegistry>(
        std::vector<ScannerEntry>{{"fakefs", kAnyVolumeType, nullptr, nullptr, &writer<FakeWriter>}});
    return std::make_shared<RecoverFileDeletel>(registry);
}

NSFileData deleted(const std::string& name, uint64_t size)
{
    NSFileData e;
    e.FileName = name;
    e._DeletedFile = std::make_shared<DeletedFile>();
    e._DeletedFile->FileName = name;
    e._DeletedFile->FileSize = size;
    return e;
}

DiskItemPtr fakeDisk(uint64_t size)
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = "fake1";
    d->VolumeKind = "fakefs";
    d->MediaByteSize = size;
    return d;
}

TEST(FoundFileReads, DeletedFilesAreReadUpToTheWindowsLimit)
{
    const auto reader = fakeReader();
    const DiskItemPtr disk = fakeDisk(100000000);
    const struct {
        uint64_t size, limit;
        int calls;
        uint64_t asked;
        std::optional<size_t> got;
    } cases[] = {
        {10000000, 1920, 1, 1920, 1920},          // the hexadecimal view of a 10 MB file
        {1000, 1920, 1, 1000, 1000},
        {10000000, kWholeFile, 1, 10000000, 10000000},
        {0, kWholeFile, 0, 0, 0},                 // an empty file: nothing to ask for
        {200000000, kWholeFile, 0, 0, std::nullopt}, // larger than the medium: never allocated
        {200000000, 1920, 0, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        g_asked = {};
        const FileBytes data = readFoundFile(deleted("a.bin", c.size), *reader, disk, c.limit);
        EXPECT_EQ(g_asked.calls, c.calls) << c.size;
        EXPECT_EQ(g_asked.sizeLimit, c.asked) << c.size;
        EXPECT_EQ(data ? std::optional<size_t>(data->size()) : std::nullopt, c.got) << c.size;
    }
    EXPECT_FALSE(readFoundFile(NSFileData(), *reader, disk)) << "an entry with neither record";
    EXPECT_FALSE(readFoundFile(deleted("a.bin", 10), *reader, nullptr));
}

TEST(FoundFileReads, DeepHitsReadOnlyTheirHeadAndNeverPastTheDevice)
{
    testsupport::TempDir tmp;
    const std::string image = tmp.file("disk.img");
    std::vector<uint8_t> bytes(64 * 1024);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    platform::setDevicePathOverride("previewdisk9", image);
    ScanManager& sm = ScanManager::shareInstance();
    sm.setKnownDiskLookup([](const std::string& name) { return name == "previewdisk9"; });
    platform::RecordingHooks hooks;
    platform::setHooks(&hooks);

    NSFileData hit;
    hit.FileName = "F0000001.exe";
    hit._DeepScanFile = std::make_shared<DeepScanFile>();
    hit._DeepScanFile->Base = 4096;
    hit._DeepScanFile->Offset = 512;
    hit._DeepScanFile->FileSize = 20000;
    hit._DeepScanFile->ReadBlockSize = 512;
    hit._DeepScanFile->VolumeName = "/dev/previewdisk9";
    const auto reader = fakeReader();
    const FileBytes head = readFoundFile(hit, *reader, nullptr, 1920);
    ASSERT_TRUE(head);
    EXPECT_EQ(*head, std::vector<uint8_t>(bytes.begin() + 4608, bytes.begin() + 4608 + 1920));
    EXPECT_EQ(hit._DeepScanFile->FileSize, 20000u) << "the entry keeps its size";
    EXPECT_EQ(readFoundFile(hit, *reader, nullptr)->size(), 20000u);
    EXPECT_EQ(foundFileSize(hit), 20000u);

    hit._DeepScanFile->FileSize = 1ull << 40;
    EXPECT_FALSE(readFoundFile(hit, *reader, nullptr)) << "past the device";
    EXPECT_TRUE(readFoundFile(hit, *reader, nullptr, 16)) << "its head still lies on the device";
    EXPECT_TRUE(hooks.alerts().empty());

    sm.setKnownDiskLookup(nullptr);
    platform::setHooks(nullptr);
    platform::clearDevicePathOverrides();
}

TEST(FoundFileReads, DeletedFilePreviewsComeFromTheirBytesAndExtension)
{
    const auto reader = fakeReader();
    FileSupportManager support;
    const PreviewPtr text = foundFilePreview(deleted("notes.TXT", 5), *reader, support, fakeDisk(1000));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, PreviewObject::Kind::Text);
    EXPECT_EQ(text->bytes, std::vector<uint8_t>(5, 'x'));
    EXPECT_FALSE(foundFilePreview(deleted("design.sketch", 5), *reader, support, fakeDisk(1000)));
    EXPECT_FALSE(foundFilePreview(NSFileData(), *reader, support, fakeDisk(1000)));
}

TEST(FoundFileReads, TitlesShowTheSizeAndAreShortened)
{
    EXPECT_EQ(previewWindowTitle("a.jpg", 2500), "a.jpg     (2.50 KB)");
    const std::string t = previewWindowTitle(std::string(80, 'n') + ".jpg", 2500);
    EXPECT_LT(t.size(), 50u);
    EXPECT_NE(t.find("..."), std::string::npos);
    EXPECT_NE(t.find("KB)"), std::string::npos) << "the size is part of the shortened text";
}

} // namespace
