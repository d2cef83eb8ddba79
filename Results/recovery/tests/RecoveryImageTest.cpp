// Recoveries from the committed images through the engine's writers: deleted files found by a
// real scan come back byte-identical in their former folders, deep-scan hits in their type
// folders, and a second recovery into the same folder gives numbered copies.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Dispatch.h"
#include "platform/RawDevice.h"
#include "Results/recovery/RecoveryJob.h"
#include "ScanLib/SafeNames.h"
#include "ScanLib/ScanManager.h"
#include "ScanLib/VolumeProbe.h"
#include "testsupport/TestImages.h"

namespace {

struct Collector : DeletedFileDelegate, SuperRecoverDelegate {
    std::mutex lock;
    std::vector<DeletedFilePtr> files;
    std::vector<DeepScanFilePtr> hits;
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& f) override
    {
        std::lock_guard<std::mutex> g(lock);
        files.push_back(f);
    }
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& h) override
    {
        std::lock_guard<std::mutex> g(lock);
        hits.push_back(h);
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
};

class RecoveryFromImage : public ::testing::Test {
protected:
    void TearDown() override
    {
        ScanManager& sm = ScanManager::shareInstance();
        sm.setDelegate(nullptr);
        sm.setDeepScanDelegate(nullptr);
        sm.setKnownDiskLookup(nullptr);
        sm.setRecoverFileDataSource(nullptr);
        sm.setDiskItem(nullptr);
        platform::clearDevicePathOverrides();
    }

    // Scans the image as the scan controller would; false when the image is missing.
    bool scan(const std::string& image, const std::string& bsdName, bool deep)
    {
        const std::string path = testsupport::unpackImage(image);
        if (path.empty())
            return false;
        platform::setDevicePathOverride(bsdName, path);
        disk = std::make_shared<DiskItem>();
        disk->BsdName = bsdName;
        disk->MediaBlockSize = 512;
        {
            platform::FileDescriptor fd(platform::openDeviceReadOnly(bsdName));
            std::vector<uint8_t> head(kVolumeProbeBytes);
            const ssize_t n = platform::preadFull(fd.get(), head.data(), head.size(), 0);
            const VolumeProbe probe = probeVolume(head.data(), n > 0 ? static_cast<size_t>(n) : 0);
            disk->VolumeKind = deep ? "Disk" : probe.VolumeKind;
            disk->VolumeType = probe.VolumeType;
        }
        ScanManager& sm = ScanManager::shareInstance();
        sm.setScannerRegistry(nullptr);
        sm.setKnownDiskLookup([bsdName](const std::string& n) { return n == bsdName; });
        sm.setDiskItem(disk);
        sm.setDelegate(&collector);
        sm.setDeepScanDelegate(&collector);
        if (deep)
            sm.deepScan("", {"FILE_TYPE_JPG", "FILE_TYPE_PNG", "FILE_TYPE_GIF", "FILE_TYPE_BMP", "FILE_TYPE_ICON",
                             "FILE_TYPE_PSD"},
                        0, 0, 0);
        else
            sm.start("", true, "");
        sm.waitForScanEnd();
        return true;
    }

    RecoveryReport recover(std::vector<NSFileDataPtr> files, const std::string& target, bool createFolders)
    {
        RecoveryJob job(RecoveryRequest{std::move(files), target, createFolders, disk},
                        std::make_shared<EngineRecoveryWriters>(nullptr));
        return job.run();
    }

    DiskItemPtr disk;
    Collector collector;
};

std::string outputFolder(const std::string& target, const std::string& path)
{
    std::string out = target;
    for (const std::string& part : safeFolderParts(path))
        out += "/" + part;
    return out;
}

TEST_F(RecoveryFromImage, DeletedFilesComeBackInTheirFolders)
{
    for (const char* image : {"ntfs_basic", "exfat_basic"}) {
        SCOPED_TRACE(image);
        collector.files.clear();
        if (!scan(image, std::string("velmorrec_") + image, false))
            GTEST_SKIP() << image << " is not in testdata/images";
        std::map<std::pair<std::string, std::string>, testsupport::ManifestEntry> wanted;
        for (const auto& e : testsupport::readManifest(image))
            if (e.state == "deleted")
                wanted[{outputFolder("", e.folder()), e.name()}] = e;

        std::vector<NSFileDataPtr> entries;
        for (const DeletedFilePtr& f : collector.files) {
            auto e = std::make_shared<NSFileData>();
            e->_DeletedFile = f;
            e->FileName = f->FileName;
            entries.push_back(e);
        }
        ASSERT_FALSE(entries.empty());
        testsupport::TempDir out;
        const RecoveryReport report = recover(entries, out.path(), true);
        EXPECT_EQ(report.handled, entries.size());
        EXPECT_EQ(report.written + report.failed, entries.size());
        size_t checked = 0;
        for (const DeletedFilePtr& f : collector.files) {
            const auto it = wanted.find({outputFolder("", f->Path), f->FileName});
            if (it == wanted.end() || it->second.hasFlag("sparse") || it->second.hasFlag("fragmented") ||
                it->second.hasFlag("overwritten"))
                continue;
            const std::string path = outputFolder(out.path(), f->Path) + "/" + safeNameComponent(f->FileName);
            uint64_t size = 0;
            EXPECT_EQ(testsupport::crc32OfFile(path, &size), it->second.crc32) << path;
            EXPECT_EQ(size, it->second.size) << path;
            ++checked;
        }
        EXPECT_GT(checked, wanted.size() / 2);

        // The same files again: every one is written beside the first copy, none overwritten.
        const RecoveryReport again = recover(entries, out.path(), true);
        EXPECT_EQ(again.written, report.written);
        TearDown();
    }
}

TEST_F(RecoveryFromImage, DeepHitsGoToTypeFoldersWithFreeNames)
{
    if (!scan("deepscan", "velmorrec_deep", true))
        GTEST_SKIP() << "deepscan is not in testdata/images";
    ASSERT_FALSE(collector.hits.empty());
    std::map<uint64_t, uint32_t> crcs;
    for (const auto& e : testsupport::readManifest("deepscan"))
        crcs[std::stoull(e.name().substr(0, e.name().find('.')))] = e.crc32;
    std::vector<NSFileDataPtr> entries;
    for (const DeepScanFilePtr& h : collector.hits) {
        auto e = std::make_shared<NSFileData>();
        e->_DeepScanFile = h;
        e->FileName = "F." + h->Extname; // every hit under one name: all must still be written
        entries.push_back(e);
    }
    testsupport::TempDir out;
    const RecoveryReport report = recover(entries, out.path(), true);
    EXPECT_EQ(report.written, entries.size());
    EXPECT_EQ(report.failed, 0u);
    std::map<std::string, int> perType;
    for (const NSFileDataPtr& e : entries) {
        const std::string ext = e->_DeepScanFile->Extname;
        const int k = perType[ext]++;
        const std::string type = ext == "ico" || ext == "jpg" || ext == "png" || ext == "gif" || ext == "bmp" ||
                                         ext == "psd"
                                     ? ext
                                     : "unknown";
        const std::string name = k == 0 ? "F." + ext : "F(" + std::to_string(k) + ")." + ext;
        const std::string path = out.file(type + "/" + name);
        EXPECT_EQ(testsupport::crc32OfFile(path), crcs[e->_DeepScanFile->Base + e->_DeepScanFile->Offset]) << path;
    }
}

TEST_F(RecoveryFromImage, AFullTargetDiskEndsTheRun)
{
    testsupport::TempDir small;
    if (::geteuid() != 0 || ::mount("velmor", small.path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{small.path()};
    if (!scan("deepscan", "velmorrec_full", true))
        GTEST_SKIP() << "deepscan is not in testdata/images";
    std::vector<NSFileDataPtr> entries;
    for (int round = 0; round < 10; ++round)
        for (const DeepScanFilePtr& h : collector.hits) {
            auto e = std::make_shared<NSFileData>();
            e->_DeepScanFile = h;
            e->FileName = "F." + h->Extname;
            entries.push_back(e);
        }
    const RecoveryReport report = recover(entries, small.path(), false);
    EXPECT_TRUE(report.diskFull);
    EXPECT_GT(report.written, 0u);
    EXPECT_LT(report.handled, entries.size());
    EXPECT_EQ(report.handled, report.written + report.failed);
}

} // namespace
