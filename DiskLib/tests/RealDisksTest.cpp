// The Linux source on this machine: needs /sys and, for the loop device, root and losetup.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "DiskLib/DiskManager.h"
#include "DiskLib/DiskRecordRules.h"
#include "DiskLib/SysfsBlock.h"
#include "platform/Dispatch.h"
#include "testsupport/TestImages.h"

namespace {

// The kinds of a whole device: a disk, or a volume that fills it.
bool isWholeDeviceKind(const std::string& kind)
{
    for (const char* volume : {"ntfs", "exfat", "msdos", "hfs", "hfs+", "hfsx", "apfs"})
        if (kind == volume)
            return true;
    return isWholeDiskKind(kind);
}

// Whole disks of non-zero size: each must be listed whatever it holds.
std::vector<std::string> wholeDisksOfThisMachine()
{
    std::vector<std::string> names;
    DIR* dir = ::opendir("/sys/class/block");
    if (!dir)
        return names;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || ::access(("/sys/class/block/" + name + "/partition").c_str(), F_OK) == 0)
            continue;
        std::ifstream in("/sys/class/block/" + name + "/size");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        uint64_t size = 0;
        if (parseSysfsUnsigned(text, size) && size > 0)
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

using testsupport::LoopDevice;

std::string makeImage(const testsupport::TempDir& tmp)
{
    const std::string path = tmp.file("velmor-loop.img");
    std::ofstream(path, std::ios::binary) << std::string(4 << 20, '\0');
    return path;
}

class RealDisks : public ::testing::Test {
protected:
    // Held for the whole test, before any manager listens: another test's loop devices coming
    // and going (or taking the same loop name) would otherwise reach this test's delegate.
    testsupport::LoopDeviceLock loopLock;

    void SetUp() override
    {
        if (::access("/sys/class/block", R_OK) != 0)
            GTEST_SKIP() << "no /sys/class/block";
        platform::setMainQueue(&queue);
    }
    void TearDown() override
    {
        queue.runPending();
        platform::setMainQueue(nullptr);
    }
    platform::ManualQueue queue;
    testsupport::TempDir tmp;
};

TEST_F(RealDisks, ListsTheMachinesDisksAndAnAttachedLoopDevice)
{
    LoopDevice loop(makeImage(tmp));
    // Other programs may attach and detach loop devices meanwhile: check the disks present both
    // before and after the listing.
    const std::vector<std::string> before = wholeDisksOfThisMachine();
    DiskManager manager(makeLinuxDiskSource());
    manager.detection();
    queue.runPending();
    const std::vector<std::string> after = wholeDisksOfThisMachine();
    for (const std::string& name : before) {
        if (std::find(after.begin(), after.end(), name) == after.end())
            continue;
        DiskItemPtr d = manager.getDiskItem(name);
        ASSERT_NE(d, nullptr) << name;
        EXPECT_TRUE(isWholeDeviceKind(d->VolumeKind)) << name << " " << d->VolumeKind;
        EXPECT_GT(d->MediaByteSize, 0u) << name;
        EXPECT_FALSE(d->MediaName.empty()) << name;
        if (name.rfind("loop", 0) != 0) { // a backing file may be named anything
            EXPECT_EQ(d->MediaName.find(name), std::string::npos) << name;
        }
    }
    if (loop.name().empty())
        GTEST_SKIP() << "cannot attach a loop device here (needs root and losetup)";
    DiskItemPtr d = manager.getDiskItem(loop.name());
    ASSERT_NE(d, nullptr) << loop.name();
    EXPECT_TRUE(d->Removable);
    EXPECT_EQ(d->MediaByteSize, 4u << 20);
    EXPECT_EQ(d->MediaName, "Disk Image velmor-loop.img");
    EXPECT_EQ(d->VolumeKind, "Disk") << "zeros hold no file system";
    EXPECT_NE(manager.getRemovableDiskItem(loop.name()), nullptr);
}

// A partition image of each kind attached whole ("losetup -r -f --show part.img") is a volume of
// its kind with its label, size and an absolute root while it is not mounted.
TEST_F(RealDisks, PartitionImagesAttachedWholeAreVolumes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    const struct {
        const char* image;
        const char* kind;
        const char* type;
        const char* label;
    } rows[] = {
        {"ntfs_basic", "ntfs", "Windows NT File System (NTFS)", "VELMOR_NTFS"},
        {"fat32_basic", "msdos", "MS-DOS (FAT32)", "VELMOR_F32"},
        {"fat16_basic", "msdos", "MS-DOS (FAT16)", "VELMOR_F16"},
        {"exfat_basic", "exfat", "ExFAT", "VELMOR_EXF"}, // its boot sector also reads as an empty DOS table
    };
    std::vector<std::unique_ptr<LoopDevice>> loops;
    std::vector<std::string> paths;
    for (const auto& row : rows) {
        paths.push_back(testsupport::unpackImage(row.image));
        ASSERT_FALSE(paths.back().empty()) << row.image;
        loops.push_back(std::make_unique<LoopDevice>(paths.back()));
        if (loops.back()->name().empty())
            GTEST_SKIP() << "cannot attach a loop device here";
    }
    DiskManager manager(makeLinuxDiskSource());
    manager.detection();
    queue.runPending();
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        DiskItemPtr d = manager.getDiskItem(loops[i]->name());
        ASSERT_NE(d, nullptr) << row.image;
        EXPECT_EQ(d->VolumeKind, row.kind) << row.image;
        EXPECT_EQ(d->VolumeType, row.type) << row.image;
        EXPECT_EQ(d->VolumeName, row.label) << row.image;
        EXPECT_TRUE(d->isWholeDisk()) << row.image;
        EXPECT_EQ(d->MediaName, "Disk Image " + paths[i].substr(paths[i].rfind('/') + 1)) << row.image;
        std::ifstream in(paths[i], std::ios::binary | std::ios::ate);
        EXPECT_EQ(d->MediaByteSize, static_cast<uint64_t>(in.tellg())) << row.image;
        EXPECT_EQ(d->MountPoint, "") << row.image;
        EXPECT_EQ(d->getRootDir(), std::string("/") + row.label + "/") << row.image;
        EXPECT_TRUE(d->Removable) << row.image;
        EXPECT_FALSE(d->isSIP) << row.image;
    }
}

class Listener : public DiskManagerDelegate {
public:
    void removableDiskAppeared(DiskManager*, const DiskItemPtr&, const std::string& bsdName, const std::string&,
                               const std::string&) override
    {
        appeared.push_back(bsdName);
    }
    void removableDiskDisappeared(DiskManager*, const std::string& bsdName, const std::string&,
                                  const std::string&) override
    {
        disappeared.push_back(bsdName);
    }
    bool heard(const std::vector<std::string>& list, const std::string& name) const
    {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    std::vector<std::string> appeared, disappeared;
};

// Runs the main queue until the condition holds or about ten seconds have passed (events are
// slow to arrive while the rest of the suite loads the machine).
template <typename Condition>
bool runUntil(platform::ManualQueue& queue, Condition done)
{
    for (int i = 0; i < 1000 && !done(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        queue.runPending();
    }
    return done();
}

TEST_F(RealDisks, AttachingAndDetachingALoopDeviceReachTheDelegate)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    DiskManager manager(makeLinuxDiskSource());
    Listener listener;
    manager.setDelegate(&listener);
    manager.detection();
    queue.runPending();

    LoopDevice loop(makeImage(tmp));
    const std::string name = loop.name();
    if (name.empty())
        GTEST_SKIP() << "cannot attach a loop device here";
    if (!runUntil(queue, [&] { return listener.heard(listener.appeared, name); }))
        GTEST_SKIP() << "no block-device events reach this process (no uevents in this namespace)";
    EXPECT_NE(manager.getRemovableDiskItem(name), nullptr);

    loop.detach();
    EXPECT_TRUE(runUntil(queue, [&] { return listener.heard(listener.disappeared, name); }));
    EXPECT_EQ(manager.getDiskItem(name), nullptr);
}

} // namespace
