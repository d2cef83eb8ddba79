// The checks of a chosen recovery folder against a made-up sysfs tree and mount table: plain
// partitions, a scanned whole disk, LUKS on LVM on a partition, a file system whose st_dev is
// anonymous, and read-only targets.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ProcessRunner.h"
#include "Results/recovery/TargetVolumeCheck.h"
#include "testsupport/TestImages.h"

namespace {

// sys/devices/.../block/<disk>/<part> with a "partition" file, sys/class/block/<name> links,
// sys/dev/block/MAJ:MIN links, slaves and holders folders.
class FakeSys {
public:
    FakeSys() { mk("sys/devices/virtual/block"); mk("sys/class/block"); mk("sys/dev/block"); }

    void disk(const std::string& name, const std::string& num) { device(name, "sys/devices/pci/block/" + name, num); }
    void partition(const std::string& disk, const std::string& name, const std::string& num)
    {
        const std::string folder = "sys/devices/pci/block/" + disk + "/" + name;
        device(name, folder, num);
        std::ofstream(dir.file(folder + "/partition")) << "1\n";
    }
    void mapped(const std::string& name, const std::string& num, const std::vector<std::string>& slaves)
    {
        const std::string folder = "sys/devices/virtual/block/" + name;
        device(name, folder, num);
        mk(folder + "/slaves");
        for (const std::string& s : slaves) {
            ::symlink(("../../../../" + realOf(s)).c_str(), dir.file(folder + "/slaves/" + s).c_str());
            mk(realOf(s) + "/holders");
            ::symlink(("../../../../../" + folder).c_str(), dir.file(realOf(s) + "/holders/" + name).c_str());
        }
    }
    std::string root() const { return dir.file("sys"); }
    std::string mountInfo(const std::string& text)
    {
        std::ofstream(dir.file("mountinfo")) << text;
        return dir.file("mountinfo");
    }

private:
    void mk(const std::string& rel)
    {
        std::string p = dir.path();
        size_t b = 0;
        while (b <= rel.size()) {
            size_t e = rel.find('/', b);
            if (e == std::string::npos)
                e = rel.size();
            p += "/" + rel.substr(b, e - b);
            ::mkdir(p.c_str(), 0755);
            b = e + 1;
        }
    }
    void device(const std::string& name, const std::string& folder, const std::string& num)
    {
        mk(folder);
        real[name] = folder;
        ::symlink(("../../" + folder.substr(4)).c_str(), dir.file("sys/class/block/" + name).c_str());
        ::symlink(("../../" + folder.substr(4)).c_str(), dir.file("sys/dev/block/" + num).c_str());
    }
    std::string realOf(const std::string& name) { return real[name]; }

    testsupport::TempDir dir;
    std::map<std::string, std::string> real;
};

DiskItem scanned(const std::string& bsd, const std::string& parent)
{
    DiskItem d;
    d.BsdName = bsd;
    d.ParentBsdName = parent;
    return d;
}

TEST(TargetVolumeCheck, SameVolumeThroughPartitionsAndDeviceMapperStacks)
{
    FakeSys sys;
    sys.disk("sda", "8:0");
    sys.partition("sda", "sda1", "8:1");
    sys.partition("sda", "sda2", "8:2");
    sys.disk("sdb", "8:16");
    sys.partition("sdb", "sdb1", "8:17");
    sys.mapped("dm-0", "253:0", {"sda2"}); // LUKS on sda2
    sys.mapped("dm-1", "253:1", {"dm-0"}); // an LVM volume inside it

    const std::map<std::string, DeviceNumber> folders = {
        {"/t/on-sda1", {8, 1}}, {"/t/on-sdb1", {8, 17}}, {"/t/on-lv", {253, 1}}, {"/t/on-luks", {253, 0}},
        {"/t/on-tmpfs", {0, 40}}};
    TargetVolumeCheck::System system;
    system.sysRoot = sys.root();
    system.mountInfoPath = sys.mountInfo("");
    system.deviceOfPath = [&](const std::string& p) -> std::optional<DeviceNumber> {
        auto it = folders.find(p);
        return it == folders.end() ? std::nullopt : std::optional<DeviceNumber>(it->second);
    };
    system.notWritable = [](const std::string&) { return false; };
    const TargetVolumeCheck check(system);

    struct Case {
        const char* folder;
        DiskItem disk;
        bool same;
    } cases[] = {
        {"/t/on-sda1", scanned("sda1", "sda"), true},
        {"/t/on-sda1", scanned("sda2", "sda"), false},
        {"/t/on-sda1", scanned("sda", ""), true},
        {"/t/on-sdb1", scanned("sda", ""), false},
        {"/t/on-lv", scanned("sda2", "sda"), true},
        {"/t/on-lv", scanned("sda", ""), true},
        {"/t/on-lv", scanned("dm-0", ""), true},
        {"/t/on-lv", scanned("sda1", "sda"), false},
        {"/t/on-luks", scanned("dm-1", ""), false},
        {"/t/on-tmpfs", scanned("sda", ""), false},
        {"/t/on-sda1", scanned("../sda1", ""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(check.onScannedVolume(c.folder, c.disk), c.same) << c.folder << " vs " << c.disk.BsdName;
    EXPECT_EQ(check.devicesHolding("/t/on-lv"), (std::set<std::string>{"dm-1", "dm-0", "sda2"}));
    EXPECT_EQ(check.parentDiskOf("sda2"), "sda");
    EXPECT_EQ(check.parentDiskOf("sda"), "");
}

TEST(TargetVolumeCheck, AnonymousDeviceNumbersAreResolvedThroughTheMountTable)
{
    FakeSys sys;
    sys.disk("nvme0n1", "259:0");
    sys.partition("nvme0n1", "nvme0n1p3", "259:3");
    testsupport::TempDir folder;
    TargetVolumeCheck::System system;
    system.sysRoot = sys.root();
    // A btrfs subvolume: the mount's numbers are anonymous, its source names the partition.
    system.mountInfoPath = sys.mountInfo("30 1 0:33 /home " + folder.path() +
                                         " rw,relatime shared:1 - btrfs /dev/nvme0n1p3 rw,subvol=/home\n");
    system.deviceOfPath = [](const std::string&) { return DeviceNumber{0, 33}; };
    system.deviceOfNode = [](const std::string& node) -> std::optional<DeviceNumber> {
        if (node == "/dev/nvme0n1p3")
            return DeviceNumber{259, 3};
        return std::nullopt;
    };
    system.notWritable = [](const std::string&) { return false; };
    const TargetVolumeCheck check(system);
    EXPECT_TRUE(check.onScannedVolume(folder.path(), scanned("nvme0n1", "")));
    EXPECT_TRUE(check.onScannedVolume(folder.path() + "/", scanned("nvme0n1p3", "nvme0n1")));
    EXPECT_EQ(check.check(folder.path(), scanned("sdz", "")), TargetVolumeCheck::Verdict::Fine);
}

TEST(TargetVolumeCheck, VerdictsForUnwritableFoldersAndMountPaths)
{
    FakeSys sys;
    testsupport::TempDir mount;
    ::mkdir(mount.file("Restore").c_str(), 0755);
    TargetVolumeCheck::System system;
    system.sysRoot = sys.root();
    system.mountInfoPath = sys.mountInfo("40 1 8:33 / " + mount.path() + " ro,relatime - ntfs3 /dev/sdc1 ro\n");
    bool readOnly = true;
    system.notWritable = [&](const std::string&) { return readOnly; };
    system.deviceOfPath = [](const std::string&) { return DeviceNumber{8, 33}; };
    const TargetVolumeCheck check(system);
    using V = TargetVolumeCheck::Verdict;
    EXPECT_EQ(check.check(mount.file("Restore"), scanned("sdz", "")), V::NtfsNotWritable);
    readOnly = false;
    DiskItem mounted = scanned("sdz", "");
    mounted.MountPoint = mount.path();
    EXPECT_EQ(check.check(mount.file("Restore"), mounted), V::SameVolume);
    EXPECT_EQ(check.check(mount.path() + "2", mounted), V::Fine);
    // The root that stands in for an unmounted volume is no folder of the volume, whatever it names.
    DiskItem unmounted = scanned("sdz", "");
    unmounted.VolumePath = "file://" + mount.path() + "/";
    EXPECT_EQ(check.check(mount.file("Restore"), unmounted), V::Fine);
}

TEST(TargetVolumeCheck, RealReadOnlyMount)
{
    testsupport::TempDir dir;
    if (::geteuid() != 0 || ::mount("velmor", dir.path().c_str(), "tmpfs", MS_RDONLY, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    const TargetVolumeCheck check;
    const auto verdict = check.check(dir.path(), scanned("sdz", ""));
    ::umount(dir.path().c_str());
    EXPECT_EQ(verdict, TargetVolumeCheck::Verdict::NotWritable);
    EXPECT_EQ(check.check(dir.path(), scanned("sdz", "")), TargetVolumeCheck::Verdict::Fine);
}

// A real loop device with a file system mounted on a temporary folder, when root may make one.
TEST(TargetVolumeCheck, RealLoopMountIsTheScannedVolume)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root";
    testsupport::TempDir dir;
    const std::string image = dir.file("volume.img");
    const std::string mountPoint = dir.file("mnt");
    ::mkdir(mountPoint.c_str(), 0755);
    {
        std::ofstream(image).close();
    }
    if (::truncate(image.c_str(), 8 << 20) != 0)
        GTEST_SKIP() << "no image";
    if (platform::runProcess({"mkfs.ext4", "-q", "-F", image}).exitCode != 0)
        GTEST_SKIP() << "no mkfs.ext4 here";
    const testsupport::LoopDeviceLock loopLock;
    const auto loop = platform::runProcess({"losetup", "-f", "--show", image});
    if (loop.exitCode != 0 || loop.output.rfind("/dev/", 0) != 0)
        GTEST_SKIP() << "no loop device here";
    const std::string device = loop.output.substr(0, loop.output.find('\n'));
    if (platform::runProcess({"mount", device, mountPoint}).exitCode != 0) {
        platform::runProcess({"losetup", "-d", device});
        GTEST_SKIP() << "cannot mount here";
    }
    ::mkdir((mountPoint + "/Restore").c_str(), 0755);
    const TargetVolumeCheck check;
    const std::string name = device.substr(5);
    const bool onIt = check.onScannedVolume(mountPoint + "/Restore", scanned(name, ""));
    const bool elsewhere = check.onScannedVolume(dir.path(), scanned(name, ""));
    const auto held = check.devicesHolding(mountPoint + "/Restore");
    platform::runProcess({"umount", mountPoint});
    platform::runProcess({"losetup", "-d", device});
    EXPECT_TRUE(onIt);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(held, std::set<std::string>{name});
}

} // namespace
