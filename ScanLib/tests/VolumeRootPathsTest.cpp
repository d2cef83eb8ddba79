// The folders found files get, through every scanner, for a volume that is mounted and for one
// that is not: disk detection makes the record (the root is the mount point, or "/" + the
// volume's name), the scan coordinator starts the scan with that root as the wizard does, and
// root files and nested files come back with the same shape of absolute path either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "DiskLib/DiskManager.h"
#include "DiskLib/tests/FakeDiskSource.h"
#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"
#include "platform/Dispatch.h"
#include "platform/RawDevice.h"
#include "ScanLib/ScanManager.h"
#include "ScanLib/tests/HFSScenario.h"
#include "testsupport/TestImages.h"

namespace {

using Bytes = std::vector<char>;

Bytes readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Offsets, on a 32-byte boundary, where the bytes of text begin.
std::vector<size_t> entriesStartingWith(const Bytes& image, const std::string& text)
{
    std::vector<size_t> found;
    for (size_t o = 0; o + 32 <= image.size(); o += 32)
        if (std::equal(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(o)))
            found.push_back(o);
    return found;
}

std::string utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// The committed images hold no deleted file in their root folder; each patch deletes /readme.txt
// the way its file system does: the short entry's first byte, the in-use bits of the exFAT entry
// set (its checksum is taken with them set), the in-use flag of the NTFS record.
void deleteFatReadme(const std::string& path, const std::string&)
{
    Bytes image = readAll(path);
    const std::vector<size_t> at = entriesStartingWith(image, "README  TXT");
    ASSERT_EQ(at.size(), 1u);
    image[at[0]] = static_cast<char>(0xE5);
    writeAll(path, image);
}

void deleteExfatReadme(const std::string& path, const std::string&)
{
    Bytes image = readAll(path);
    const std::string name = utf16("readme.txt") + std::string(2, '\0'); // and no more units
    std::vector<size_t> at;
    for (size_t o : entriesStartingWith(image, "\xC1"))
        if (o >= 64 && std::equal(name.begin(), name.end(), image.begin() + static_cast<std::ptrdiff_t>(o + 2)))
            at.push_back(o);
    ASSERT_EQ(at.size(), 1u);
    for (size_t entry : {at[0] - 64, at[0] - 32, at[0]})
        image[entry] = static_cast<char>(image[entry] & 0x7F);
    writeAll(path, image);
}

void deleteNtfsReadme(const std::string& path, const std::string& bsd)
{
    uint64_t offset = 0;
    {
        CNTFSVolume volume(bsd, L"/");
        ASSERT_TRUE(volume.IsVersion3());
        const auto* mft = static_cast<const CAttrNonResident*>(volume.GetMFTData());
        ASSERT_NE(mft, nullptr);
        CFileRecord record(&volume);
        record.SetAttrMask(MASK_SCAN);
        uint64_t n = MFT_IDX_USER;
        for (; n < volume.GetRecordCount(); ++n)
            if (record.LoadRecord(n) && record.ParseAttrs() && !record.IsDeleted() && record.GetFileName() == L"readme.txt")
                break;
        ASSERT_LT(n, volume.GetRecordCount());
        // A fresh volume's table is one run.
        ASSERT_EQ(mft->DataRuns().size(), 1u);
        offset = uint64_t(mft->DataRuns()[0].LCN) * volume.GetClusterSize() + n * volume.GetFileRecordSize() + 22;
    }
    Bytes image = readAll(path);
    image[offset] = static_cast<char>(image[offset] & ~1);
    writeAll(path, image);
}

class Collector : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& file) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files.push_back(file);
    }
    void scanComplete() override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
        m_ended.notify_all();
    }
    void Abort() override {}
    std::vector<DeletedFilePtr> wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_ended.wait_for(lock, std::chrono::seconds(60), [this] { return m_done; });
        return m_files;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_ended;
    std::vector<DeletedFilePtr> m_files;
    bool m_done = false;
};

struct Found {
    const char* folder; // below the root
    const char* name;
};

struct Row {
    const char* what;
    const char* image; // a committed image, or nullptr for the HFS+ journal scenario
    void (*deleteReadme)(const std::string& path, const std::string& bsd);
    std::map<std::string, std::string> props;
    std::vector<Found> found;
    bool volumeRelative = false; // HFS+ folders come from the catalog alone, without the root
};

class VolumeRootPaths : public ::testing::Test {
protected:
    void SetUp() override { platform::setMainQueue(&queue); }
    void TearDown() override
    {
        ScanManager& sm = ScanManager::shareInstance();
        sm.waitForScanEnd();
        sm.setDelegate(nullptr);
        sm.setDiskItem(nullptr);
        queue.runPending();
        platform::setMainQueue(nullptr);
        platform::clearDevicePathOverrides();
    }

    // The record disk detection makes of a whole device holding the volume, mounted or not.
    DiskItemPtr record(const std::string& bsd, const std::map<std::string, std::string>& props, bool mounted)
    {
        auto s = std::make_unique<FakeDiskSource>();
        FakeDevice d;
        d.sysfs.name = bsd;
        d.sysfs.devicePath = "/sys/devices/virtual/block/" + bsd;
        d.sysfs.attributes = {{"size", "131072\n"}, {"dev", "7:40\n"}, {"queue/logical_block_size", "512\n"}};
        d.properties = props;
        s->put(d);
        if (mounted)
            s->setMountInfo("40 28 7:40 / /media/user/" + props.at("ID_FS_LABEL") + " rw - fs /dev/" + bsd + " rw\n");
        DiskManager manager(std::move(s));
        manager.detection();
        queue.runPending();
        return manager.getDiskItem(bsd);
    }

    std::vector<DeletedFilePtr> scan(const DiskItemPtr& disk)
    {
        Collector collector;
        ScanManager& sm = ScanManager::shareInstance();
        sm.setScannerRegistry(nullptr);
        sm.setDiskItem(disk);
        sm.setDelegate(&collector);
        const std::string root = disk->getRootDir();
        sm.start(root, true, root);
        std::vector<DeletedFilePtr> files = collector.wait();
        sm.waitForScanEnd();
        sm.setDelegate(nullptr);
        return files;
    }

    platform::ManualQueue queue;
};

TEST_F(VolumeRootPaths, EveryScannerGivesAbsoluteFoldersMountedOrNot)
{
    const std::vector<Found> standard = {
        {"", "readme.txt"}, {"Documents/", "old_notes.txt"}, {"Trash/deep/er/", "deleted_deep.txt"}};
    std::vector<Found> fat = standard;
    fat[0].name = "_eadme.txt"; // a deleted short name loses its first letter
    const Row rows[] = {
        {"NTFS", "ntfs_basic", deleteNtfsReadme, {{"ID_FS_TYPE", "ntfs"}, {"ID_FS_LABEL", "VELMOR_NTFS"}}, standard},
        {"FAT32", "fat32_basic", deleteFatReadme,
         {{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT32"}, {"ID_FS_LABEL", "VELMOR_F32"}}, fat},
        {"FAT16", "fat16_basic", deleteFatReadme,
         {{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT16"}, {"ID_FS_LABEL", "VELMOR_F16"}}, fat},
        {"exFAT", "exfat_basic", deleteExfatReadme, {{"ID_FS_TYPE", "exfat"}, {"ID_FS_LABEL", "VELMOR_EXF"}},
         standard},
        {"HFS+", nullptr, nullptr, {{"ID_FS_TYPE", "hfsplus"}, {"ID_FS_LABEL", "VELMOR_HFS"}},
         {{"/", "notes.txt"}, {"/Docs", "report.doc"}}, true},
    };
    for (const Row& row : rows) {
        testsupport::TempDir dir;
        const std::string bsd = "velmorroot" + std::to_string(&row - rows);
        if (row.image) {
            const std::string path = dir.file(bsd + ".img");
            std::filesystem::copy_file(testsupport::unpackImage(row.image), path);
            platform::setDevicePathOverride(bsd, path);
            row.deleteReadme(path, bsd);
        } else {
            hfstest::Scenario().serve(dir, bsd);
        }
        for (const bool mounted : {true, false}) {
            const DiskItemPtr disk = record(bsd, row.props, mounted);
            ASSERT_NE(disk, nullptr) << row.what;
            const std::string label = row.props.at("ID_FS_LABEL");
            const std::string root = mounted ? "/media/user/" + label + "/" : "/" + label + "/";
            ASSERT_EQ(disk->getRootDir(), root) << row.what;
            const std::vector<DeletedFilePtr> files = scan(disk);
            for (const Found& f : row.found) {
                const std::string want = row.volumeRelative ? f.folder : root + f.folder;
                const bool listed = std::any_of(files.begin(), files.end(), [&](const DeletedFilePtr& file) {
                    return file->FileName == f.name && file->Path == want;
                });
                EXPECT_TRUE(listed) << row.what << (mounted ? " mounted: " : " not mounted: ") << want << f.name;
            }
            for (const DeletedFilePtr& file : files)
                EXPECT_EQ(file->Path.rfind(row.volumeRelative ? "/" : root, 0), 0u)
                    << row.what << ": " << file->Path << file->FileName;
        }
    }
}

} // namespace
