// The deep scan as the interface starts it: through the scan coordinator's built-in driver, with
// the read-backs the result browser and the recovery window use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "ScanLib/ScanManager.h"
#include "testsupport/TestImages.h"

namespace {

struct Collector : SuperRecoverDelegate {
    std::mutex lock;
    std::vector<DeepScanFilePtr> hits;
    std::atomic<int> completes{0}, errors{0};
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& file) override
    {
        std::lock_guard<std::mutex> g(lock);
        hits.push_back(file);
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override { ++completes; }
    void deepError() override { ++errors; }
};

// Decodes nothing: answers the picture's first bytes, so a test sees what it was given.
struct EchoHooks : platform::RecordingHooks {
    std::atomic<int> lastEdge{-1};
    bool decodePicture(const uint8_t* data, size_t size, int maxEdge, platform::EncodedPicture& out) override
    {
        lastEdge = maxEdge;
        out.png.assign(data, data + std::min<size_t>(size, 16));
        return true;
    }
};

TEST(DeepScanThroughCoordinator, FindsAndReadsBackThePictures)
{
    const std::string image = testsupport::unpackImage("deepscan");
    ASSERT_FALSE(image.empty());
    platform::setDevicePathOverride("deepscanimg", image);
    ScanManager& sm = ScanManager::shareInstance();
    sm.setScannerRegistry(nullptr);
    sm.setKnownDiskLookup([](const std::string& name) { return name == "deepscanimg"; });
    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = "deepscanimg";
    disk->VolumeKind = "Disk";
    disk->MediaBlockSize = 512;
    sm.setDiskItem(disk);
    Collector collector;
    sm.setDeepScanDelegate(&collector);
    sm.deepScan("", {"FILE_TYPE_JPG", "FILE_TYPE_PNG", "FILE_TYPE_GIF", "FILE_TYPE_BMP", "FILE_TYPE_ICON",
                     "FILE_TYPE_PSD"},
                0, 0, 0);
    sm.waitForScanEnd();
    EXPECT_EQ(collector.completes, 1);
    EXPECT_EQ(collector.errors, 0);

    std::map<uint64_t, std::pair<uint64_t, std::string>> want, got;
    std::map<uint64_t, uint32_t> crcs;
    for (const auto& e : testsupport::readManifest("deepscan")) {
        const std::string name = e.name();
        const uint64_t at = std::stoull(name.substr(0, name.find('.')));
        want[at] = {e.size, name.substr(name.find('.') + 1)};
        crcs[at] = e.crc32;
    }
    for (const auto& h : collector.hits)
        got[h->Base + h->Offset] = {h->FileSize, h->Extname};
    EXPECT_EQ(got, want);

    testsupport::TempDir out;
    for (const auto& h : collector.hits) {
        const uint64_t at = h->Base + h->Offset;
        const FileBytes data = sm.getDeepFileData(h);
        ASSERT_TRUE(data.has_value()) << at;
        EXPECT_EQ(testsupport::crc32Of(data->data(), data->size()), crcs[at]) << at;
        const std::string path = out.file(std::to_string(at) + "." + h->Extname);
        ASSERT_TRUE(sm.SaveDeepFile(h, "F", path)) << at;
        EXPECT_EQ(testsupport::crc32OfFile(path), crcs[at]) << at;
    }

    // Thumbnails and previews of a hit go to the interface's decoder as the hit's bytes.
    EchoHooks hooks;
    platform::setHooks(&hooks);
    ASSERT_FALSE(collector.hits.empty());
    const DeepScanFilePtr first = collector.hits.front();
    const FileBytes bytes = sm.getDeepFileData(first);
    ASSERT_TRUE(bytes.has_value());
    const std::vector<uint8_t> head(bytes->begin(), bytes->begin() + 16);
    PreviewBytes thumb = sm.getDeepFilePreviewThumbnail(first);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(*thumb, head);
    EXPECT_EQ(hooks.lastEdge, 92);
    PreviewPtr preview = sm.getDeepFilePreview(first);
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->kind, PreviewObject::Kind::Picture);
    EXPECT_EQ(preview->bytes, head);
    EXPECT_EQ(hooks.lastEdge, 0);
    platform::setHooks(nullptr);

    sm.setDeepScanDelegate(nullptr);
    sm.setKnownDiskLookup(nullptr);
    sm.setDiskItem(nullptr);
    platform::clearDevicePathOverrides();
}

} // namespace
