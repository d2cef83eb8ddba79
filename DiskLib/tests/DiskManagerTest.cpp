#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

#include "DiskLib/DiskManager.h"
#include "DiskLib/tests/FakeDiskSource.h"
#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace {

struct Heard {
    std::string what, bsdName, volumeName, volumeKind;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    return os << h.what << " " << h.bsdName << " " << h.volumeName << " " << h.volumeKind;
}

class RecordingDelegate : public DiskManagerDelegate {
public:
    void removableDiskAppeared(DiskManager*, const DiskItemPtr& item, const std::string& bsdName,
                               const std::string& volumeName, const std::string& volumeKind) override
    {
        EXPECT_EQ(item->BsdName, bsdName);
        heard.push_back({"appeared", bsdName, volumeName, volumeKind});
    }
    void removableDiskDisappeared(DiskManager*, const std::string& bsdName, const std::string& volumeName,
                                  const std::string& volumeKind) override
    {
        heard.push_back({"disappeared", bsdName, volumeName, volumeKind});
    }
    std::vector<Heard> heard;
};

const char kAta[] = "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/";
const char kUsb[] = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/";
const char kVirtual[] = "/sys/devices/virtual/block/";

FakeDevice disk(const std::string& name, uint64_t sectors, unsigned major, unsigned minor, const char* bus,
                bool removable = false)
{
    FakeDevice d;
    d.sysfs.name = name;
    d.sysfs.devicePath = bus + name;
    d.sysfs.attributes = {{"size", std::to_string(sectors) + "\n"},
                          {"dev", std::to_string(major) + ":" + std::to_string(minor) + "\n"},
                          {"removable", removable ? "1\n" : "0\n"},
                          {"ro", "0\n"},
                          {"queue/logical_block_size", "512\n"}};
    return d;
}

FakeDevice partition(const FakeDevice& parent, unsigned number, unsigned minor, const std::string& fsType,
                     std::map<std::string, std::string> props = {})
{
    FakeDevice p;
    const bool digitEnd = isdigit(static_cast<unsigned char>(parent.sysfs.name.back()));
    p.sysfs.name = parent.sysfs.name + (digitEnd ? "p" : "") + std::to_string(number);
    p.sysfs.devicePath = parent.sysfs.devicePath + "/" + p.sysfs.name;
    unsigned major = 0, ignored = 0;
    parseDevNumber(parent.sysfs.attributes.at("dev"), major, ignored);
    p.sysfs.attributes = {{"size", "204800\n"},
                          {"dev", std::to_string(major) + ":" + std::to_string(minor) + "\n"},
                          {"partition", std::to_string(number) + "\n"},
                          {"ro", "0\n"}};
    p.sysfs.parentAttributes = parent.sysfs.attributes;
    p.properties = parent.properties;
    if (!fsType.empty()) {
        p.properties["ID_FS_TYPE"] = fsType;
        p.properties["ID_FS_USAGE"] = "filesystem";
    }
    for (auto& kv : props)
        p.properties[kv.first] = kv.second;
    return p;
}

FakeDevice usbStick(const std::string& name, unsigned minor)
{
    FakeDevice d = disk(name, 30031872, 8, minor, kUsb, true);
    d.properties = {{"ID_BUS", "usb"}, {"ID_VENDOR", "SanDisk"}, {"ID_MODEL", "Ultra_Fit"},
                    {"ID_MODEL_ENC", "Ultra\\x20Fit\\x20\\x20"}, {"ID_SERIAL_SHORT", "4C530001"}};
    return d;
}

class DiskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setMainQueue(&queue);
        platform::setHooks(&hooks);
        auto s = std::make_unique<FakeDiskSource>();
        source = s.get();
        manager = std::make_unique<DiskManager>(std::move(s));
        manager->setDelegate(&recorder);
    }
    void TearDown() override
    {
        queue.runPending();
        manager.reset();
        platform::setMainQueue(nullptr);
        platform::setHooks(nullptr);
        platform::clearDevicePathOverrides();
    }
    void start()
    {
        manager->detection();
        queue.runPending();
    }
    // The event goes through the watcher thread, then waits on the main queue like a real one.
    void deliver(const DiskEvent& e)
    {
        source->emit(e);
        for (int i = 0; i < 5000 && queue.pending() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GT(queue.pending(), 0u) << "the watcher posted nothing";
        queue.runPending();
    }
    DiskItemPtr item(const std::string& name)
    {
        DiskItemPtr d = manager->getDiskItem(name);
        EXPECT_NE(d, nullptr) << name;
        return d ? d : std::make_shared<DiskItem>();
    }
    std::string writeImage(const std::string& name, const char* signature)
    {
        const std::string path = tmp.file(name);
        std::ofstream out(path, std::ios::binary);
        std::string bytes(4096, '\0');
        bytes.replace(1024, 2, signature);
        out << bytes;
        return path;
    }

    platform::ManualQueue queue;
    platform::RecordingHooks hooks;
    FakeDiskSource* source = nullptr;
    std::unique_ptr<DiskManager> manager;
    RecordingDelegate recorder;
    testsupport::TempDir tmp;
};

TEST_F(DiskManagerTest, RecordsKindsTypesAndParentsOfPresentDevices)
{
    FakeDevice sda = disk("sda", 1953525168, 8, 0, kAta);
    sda.sysfs.attributes["device/model"] = "Samsung SSD 860\n";
    sda.sysfs.attributes["device/vendor"] = "ATA\n";
    source->put(sda);
    source->put(partition(sda, 1, 1, "ntfs"));
    source->put(partition(sda, 2, 2, "exfat"));
    source->put(partition(sda, 3, 3, "vfat", {{"ID_FS_VERSION", "FAT32"}}));
    source->put(partition(sda, 4, 4, "vfat", {{"ID_FS_VERSION", "FAT16"}}));
    source->put(partition(sda, 5, 5, "vfat", {{"ID_FS_VERSION", "FAT12"}}));
    source->put(partition(sda, 6, 6, "apfs"));
    source->put(partition(sda, 7, 7, ""));
    source->put(partition(sda, 8, 8, "vfat", {{"ID_PART_ENTRY_NAME", "EFI\\x20System\\x20Partition"}}));
    FakeDevice nvme = disk("nvme0n1", 1000215216, 259, 0, "/sys/devices/pci0000:00/0000:3d:00.0/nvme/nvme0/");
    source->put(nvme);
    source->put(partition(nvme, 1, 1, "ext4"));
    source->put(disk("zram0", 0, 252, 0, kVirtual));
    start();

    const struct {
        const char* name;
        const char* kind;
        const char* type;
        const char* parent;
    } expected[] = {
        {"sda", "Disk", "", ""},
        {"sda1", "ntfs", "Windows NT File System (NTFS)", "sda"},
        {"sda2", "exfat", "ExFAT", "sda"},
        {"sda3", "msdos", "MS-DOS (FAT32)", "sda"},
        {"sda4", "msdos", "MS-DOS (FAT16)", "sda"},
        {"sda5", "msdos", "MS-DOS (FAT12)", "sda"},
        {"sda6", "apfs", "APFS", "sda"},
        {"nvme0n1", "Disk", "", ""},
        {"nvme0n1p1", "ext4", "ext4", "nvme0n1"},
    };
    EXPECT_EQ(manager->getDiskCount(), std::size(expected));
    for (const auto& e : expected) {
        DiskItemPtr d = item(e.name);
        EXPECT_EQ(d->BsdName, e.name);
        EXPECT_EQ(d->VolumeKind, e.kind) << e.name;
        EXPECT_EQ(d->VolumeType, e.type) << e.name;
        EXPECT_EQ(d->ParentBsdName, e.parent) << e.name;
        EXPECT_FALSE(d->Removable) << e.name;
        EXPECT_TRUE(d->DeviceInternal) << e.name;
        EXPECT_EQ(d->MediaBlockSize, 512u) << e.name;
    }
    EXPECT_EQ(item("sda")->MediaByteSize, 1953525168ull * 512);
    EXPECT_EQ(item("sda")->MediaName, "ATA Samsung SSD 860");
    EXPECT_EQ(item("sda1")->MediaName, "ATA Samsung SSD 860 1");
    EXPECT_EQ(manager->getDiskItem("sda7"), nullptr) << "a partition without a kind gets no record";
    EXPECT_EQ(manager->getDiskItem("sda8"), nullptr) << "the EFI system partition is not listed";
    EXPECT_EQ(manager->getDiskItem("zram0"), nullptr) << "size 0";
    EXPECT_EQ(manager->getLocalDiskCount(), std::size(expected));
    EXPECT_EQ(manager->getRemovableDiskCount(), 0u);
    EXPECT_TRUE(recorder.heard.empty()) << "fixed disks are not announced";
}

TEST_F(DiskManagerTest, WholeDisksAreNamedByTheLanguage)
{
    hooks.language = 1;
    FakeDevice sdb = usbStick("sdb", 16);
    source->put(sdb);
    source->put(partition(sdb, 1, 17, "exfat"));
    start();
    EXPECT_EQ(item("sdb")->VolumeKind, "物理磁盘");
    EXPECT_EQ(item("sdb1")->VolumeKind, "exfat");
}

// A whole device without partitions that holds a file system the program reads is a volume of that
// kind; with partitions (made by the kernel or found in its table), with a table blkid could not
// count, with another file system or none, it stays a whole disk.
TEST_F(DiskManagerTest, AWholeDeviceThatHoldsAFileSystemIsAVolume)
{
    const struct {
        const char* name;
        unsigned minor;
        std::map<std::string, std::string> props;
        const char* kind;
        const char* type;
        const char* volumeName;
        int tableEntries = -1;          // blkid's count of the table's entries
        unsigned partitionDevices = 0; // partitions the kernel made
    } rows[] = {
        {"sdb", 16, {{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT32"}, {"ID_FS_LABEL", "CAMERA"}}, "msdos",
         "MS-DOS (FAT32)", "CAMERA"},
        {"sdc", 32, {{"ID_FS_TYPE", "vfat"}, {"ID_FS_VERSION", "FAT16"}}, "msdos", "MS-DOS (FAT16)", nullptr},
        {"sdd", 48, {{"ID_FS_TYPE", "ntfs"}, {"ID_FS_LABEL", "BACKUP"}}, "ntfs", "Windows NT File System (NTFS)",
         "BACKUP"},
        {"sde", 64, {{"ID_FS_TYPE", "exfat"}, {"ID_FS_LABEL", "SD"}}, "exfat", "ExFAT", "SD"},
        // An exFAT boot sector reads as a DOS table without entries.
        {"sdf", 80, {{"ID_FS_TYPE", "exfat"}, {"ID_PART_TABLE_TYPE", "dos"}}, "exfat", "ExFAT", nullptr, 0},
        {"sdg", 96, {{"ID_FS_TYPE", "exfat"}, {"ID_PART_TABLE_TYPE", "dos"}}, "Disk", "ExFAT", nullptr, 2},
        {"sdh", 112, {{"ID_FS_TYPE", "exfat"}, {"ID_PART_TABLE_TYPE", "dos"}}, "Disk", "ExFAT", nullptr, -1},
        {"sdi", 128, {{"ID_FS_TYPE", "ntfs"}}, "Disk", "Windows NT File System (NTFS)", nullptr, -1, 1},
        {"sdj", 144, {{"ID_PART_TABLE_TYPE", "gpt"}}, "Disk", "", nullptr},
        {"sdk", 160, {{"ID_FS_TYPE", "ext4"}, {"ID_FS_LABEL", "home"}}, "Disk", "ext4", "home"},
        {"sdl", 176, {}, "Disk", "", nullptr},
    };
    for (const auto& row : rows) {
        FakeDevice d = usbStick(row.name, row.minor);
        d.properties["ID_SERIAL_SHORT"] = row.name;
        for (const auto& kv : row.props)
            d.properties[kv.first] = kv.second;
        d.partitionTableEntries = row.tableEntries;
        d.sysfs.partitionChildren = row.partitionDevices;
        source->put(d);
    }
    start();
    for (const auto& row : rows) {
        DiskItemPtr d = item(row.name);
        EXPECT_EQ(d->VolumeKind, row.kind) << row.name;
        EXPECT_EQ(d->VolumeType, row.type) << row.name;
        EXPECT_TRUE(d->isWholeDisk()) << row.name;
        EXPECT_EQ(d->MediaByteSize, 30031872ull * 512) << row.name;
        EXPECT_EQ(d->VolumeName, row.volumeName ? row.volumeName : d->MediaName) << row.name;
    }
}

// The same rule for loop devices: a partition image attached whole is a volume; a disk image with
// a partition table is a disk whose partitions (loopNpM, made by "losetup -P") go under it.
TEST_F(DiskManagerTest, LoopDevicesOfPartitionAndDiskImages)
{
    hooks.language = 1;
    FakeDevice part = disk("loop0", 131072, 7, 0, kVirtual);
    part.sysfs.attributes["loop/backing_file"] = "/home/user/usb-stick.img\n";
    part.properties = {{"ID_FS_TYPE", "ntfs"}, {"ID_FS_LABEL", "VELMOR_NTFS"}, {"ID_FS_USAGE", "filesystem"}};
    source->put(part);
    FakeDevice whole = disk("loop1", 1048576, 7, 1, kVirtual);
    whole.sysfs.attributes["loop/backing_file"] = "/home/user/disk.img\n";
    whole.properties = {{"ID_PART_TABLE_TYPE", "gpt"}};
    source->put(whole);
    FakeDevice p1 = partition(whole, 1, 257, "vfat", {{"ID_FS_VERSION", "FAT32"}, {"ID_FS_LABEL", "EFI_OR_NOT"}});
    p1.properties.erase("ID_PART_TABLE_TYPE");
    source->put(p1);
    source->put(partition(whole, 2, 258, "exfat"));
    start();

    DiskItemPtr volume = item("loop0");
    EXPECT_EQ(volume->VolumeKind, "ntfs") << "a volume keeps its kind in every language";
    EXPECT_EQ(volume->VolumeName, "VELMOR_NTFS");
    EXPECT_EQ(volume->MediaName, "Disk Image usb-stick.img");
    EXPECT_EQ(volume->getRootDir(), "/VELMOR_NTFS/");
    EXPECT_TRUE(volume->Removable);
    EXPECT_EQ(item("loop1")->VolumeKind, "物理磁盘");
    EXPECT_EQ(item("loop1p1")->ParentBsdName, "loop1");
    EXPECT_EQ(item("loop1p1")->VolumeKind, "msdos");
    EXPECT_EQ(item("loop1p1")->VolumeType, "MS-DOS (FAT32)");
    EXPECT_EQ(item("loop1p2")->ParentBsdName, "loop1");
    EXPECT_EQ(item("loop1p2")->VolumeKind, "exfat");
    EXPECT_EQ(item("loop1p2")->MediaName, "Disk Image disk.img 2");
}

TEST_F(DiskManagerTest, HfsPlusAndHfsxAreToldApartByTheSignature)
{
    FakeDevice sdx = disk("sdx", 4000000, 8, 96, kAta);
    source->put(sdx);
    const struct {
        unsigned n;
        const char* signature; // nullptr: the device cannot be opened
        const char* kind;
        const char* type;
    } cases[] = {
        {1, "H+", "hfs+", "Mac OS Extended"},
        {2, "HX", "hfsx", "Mac OS Extended (Case-sensitive)"},
        {3, "BD", "hfs", "Mac OS Extended"},
        {4, nullptr, "hfs", "Mac OS Extended"},
    };
    for (const auto& c : cases) {
        FakeDevice p = partition(sdx, c.n, 96 + c.n, "hfsplus");
        source->put(p);
        if (c.signature)
            platform::setDevicePathOverride(p.sysfs.name, writeImage(p.sysfs.name + ".img", c.signature));
    }
    start();
    for (const auto& c : cases) {
        DiskItemPtr d = item("sdx" + std::to_string(c.n));
        EXPECT_EQ(d->VolumeKind, c.kind) << c.n;
        EXPECT_EQ(d->VolumeType, c.type) << c.n;
    }
}

TEST_F(DiskManagerTest, MountPathsFreeSpaceAndVolumeNames)
{
    FakeDevice sdb = usbStick("sdb", 16);
    source->put(sdb);
    source->put(partition(sdb, 1, 17, "vfat", {{"ID_FS_LABEL_ENC", "MY\\x20PHOTOS"}, {"ID_FS_LABEL", "MY_PHOTOS"}}));
    source->put(partition(sdb, 2, 18, "exfat"));
    source->put(partition(sdb, 3, 19, "exfat"));
    source->put(partition(sdb, 4, 20, "exfat", {{"ID_FS_LABEL", "../etc"}}));
    source->put(partition(sdb, 5, 21, "exfat", {{"ID_FS_LABEL", "..."}}));
    source->setMountInfo("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                         "40 28 8:17 / /media/user/MY\\040PHOTOS rw,nosuid - vfat /dev/sdb1 rw\n"
                         "41 28 8:18 / /media/user/Second\\040Card rw - exfat /dev/sdb2 rw\n");
    source->setFree("/media/user/MY PHOTOS", 123456789);
    start();

    DiskItemPtr p1 = item("sdb1");
    EXPECT_EQ(p1->MountPoint, "/media/user/MY PHOTOS");
    EXPECT_EQ(p1->VolumePath, "file:///media/user/MY PHOTOS/");
    EXPECT_EQ(p1->getRootDir(), "/media/user/MY PHOTOS/");
    EXPECT_EQ(p1->VolumeName, "MY PHOTOS");
    EXPECT_TRUE(p1->hasMediaFreeSize);
    EXPECT_EQ(p1->MediaFreeSize, 123456789u);
    EXPECT_TRUE(p1->VolumeMountable);

    DiskItemPtr p2 = item("sdb2");
    EXPECT_EQ(p2->VolumeName, "Second Card") << "no label: the mount folder's name";
    EXPECT_FALSE(p2->hasMediaFreeSize);

    DiskItemPtr p3 = item("sdb3");
    EXPECT_EQ(p3->VolumeName, p3->MediaName) << "neither label nor mount: the media name";
    EXPECT_EQ(p3->MountPoint, "");
    // Not mounted: the root is the volume's name, so found files still get absolute folders.
    EXPECT_EQ(p3->VolumePath, "file:///" + p3->VolumeName + "/");
    EXPECT_EQ(p3->getRootDir(), "/" + p3->VolumeName + "/");
    EXPECT_EQ(item("sdb4")->VolumeName, "../etc");
    EXPECT_EQ(item("sdb4")->getRootDir(), "/_etc/") << "a label is one folder name, never a way out";
    EXPECT_EQ(item("sdb5")->getRootDir(), "/" + item("sdb5")->MediaName + "/") << "nothing of the label is left";
}

TEST_F(DiskManagerTest, AMountWithAnAnonymousDeviceNumberIsFoundByItsSource)
{
    FakeDevice sda = disk("sda", 4000000, 8, 0, kAta);
    source->put(sda);
    source->put(partition(sda, 3, 3, "btrfs"));
    source->setMountInfo("40 28 0:45 /@home /home rw - btrfs /dev/sda3 rw\n"
                         "41 28 0:45 / /mnt/pool rw - btrfs /dev/sda3 rw\n");
    start();
    EXPECT_EQ(item("sda3")->getRootDir(), "/mnt/pool/") << "the whole file system's mount";
}

TEST_F(DiskManagerTest, MediaWritableFollowsTheMountOnlyForNtfs)
{
    FakeDevice sda = disk("sda", 4000000, 8, 0, kAta);
    source->put(sda);
    source->put(partition(sda, 1, 1, "ntfs"));
    source->put(partition(sda, 2, 2, "ntfs"));
    source->put(partition(sda, 3, 3, "exfat"));
    source->put(partition(sda, 4, 4, "ntfs"));
    source->setMountInfo("40 28 8:1 / /mnt/rw rw - ntfs3 /dev/sda1 rw\n"
                         "41 28 8:2 / /mnt/ro ro - ntfs3 /dev/sda2 ro\n"
                         "42 28 8:3 / /mnt/ex rw - exfat /dev/sda3 rw\n");
    start();
    EXPECT_TRUE(item("sda1")->MediaWritable);
    EXPECT_FALSE(item("sda2")->MediaWritable);
    EXPECT_FALSE(item("sda3")->MediaWritable);
    EXPECT_FALSE(item("sda4")->MediaWritable) << "not mounted";
}

TEST_F(DiskManagerTest, UnreadableDevicesAreMarkedUnlessProtectionIsOff)
{
    FakeDevice sdx = disk("sdx", 4000000, 8, 96, kAta);
    FakeDevice sdy = disk("sdy", 4000000, 8, 112, kAta);
    source->put(sdx);
    source->put(sdy);
    platform::setDevicePathOverride("sdy", writeImage("sdy.img", "\0\0"));
    start();
    EXPECT_TRUE(item("sdx")->isSIP);
    EXPECT_FALSE(item("sdy")->isSIP);

    hooks.sipDisabled = true;
    manager->clear();
    DiskDescription d;
    ASSERT_TRUE(source->describe("sdx", d));
    manager->DiskAppearedCallback(d);
    EXPECT_FALSE(item("sdx")->isSIP);
}

TEST_F(DiskManagerTest, RemovableArrivalAndRemovalReachTheDelegate)
{
    start();
    FakeDevice sdb = usbStick("sdb", 16);
    FakeDevice sdb1 = partition(sdb, 1, 17, "vfat",
                                {{"ID_FS_LABEL_ENC", "PHOTOS"}, {"ID_FS_VERSION", "FAT32"}});
    source->put(sdb);
    source->put(sdb1);
    deliver({DiskEvent::Added, "sdb", {}});
    deliver({DiskEvent::Added, "sdb1", {}});
    const std::string media = "SanDisk Ultra Fit 4C530001";
    ASSERT_EQ(recorder.heard.size(), 2u);
    EXPECT_EQ(recorder.heard[0], (Heard{"appeared", "sdb", media, "Disk"}));
    EXPECT_EQ(recorder.heard[1], (Heard{"appeared", "sdb1", "PHOTOS", "msdos"}));
    EXPECT_EQ(manager->getRemovableBSDName(), (std::vector<std::string>{"sdb", "sdb1"}));
    EXPECT_EQ(manager->getRemovableDiskItem("sdb1")->VolumeType, "MS-DOS (FAT32)");
    EXPECT_FALSE(item("sdb")->DeviceInternal);

    source->drop("sdb1");
    source->drop("sdb");
    deliver({DiskEvent::Removed, "sdb1", {{"ID_FS_TYPE", "vfat"}, {"ID_FS_LABEL_ENC", "PHOTOS"}}});
    deliver({DiskEvent::Removed, "sdb", {}});
    ASSERT_EQ(recorder.heard.size(), 4u);
    EXPECT_EQ(recorder.heard[2], (Heard{"disappeared", "sdb1", "PHOTOS", "vfat"})) << "the kind as reported";
    EXPECT_EQ(recorder.heard[3], (Heard{"disappeared", "sdb", media, ""}));
    EXPECT_EQ(manager->getDiskCount(), 0u);
    EXPECT_EQ(manager->getRemovableDiskCount(), 0u);
}

TEST_F(DiskManagerTest, FixedDiskRecordsStayWhenTheyDisappear)
{
    FakeDevice sda = disk("sda", 4000000, 8, 0, kAta);
    source->put(sda);
    start();
    source->drop("sda");
    deliver({DiskEvent::Removed, "sda", {}});
    EXPECT_NE(manager->getDiskItem("sda"), nullptr);
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(DiskManagerTest, AttachingAndDetachingALoopDeviceIsLikeAStick)
{
    FakeDevice unbound = disk("loop0", 0, 7, 0, kVirtual);
    source->put(unbound);
    start();
    EXPECT_EQ(manager->getDiskCount(), 0u) << "an unbound loop device has size 0";

    FakeDevice bound = disk("loop0", 8192, 7, 0, kVirtual);
    bound.sysfs.attributes["loop/backing_file"] = "/home/user/card.img\n";
    source->put(bound);
    deliver({DiskEvent::Changed, "loop0", {}});
    DiskItemPtr d = item("loop0");
    EXPECT_TRUE(d->Removable);
    EXPECT_FALSE(d->DeviceInternal);
    EXPECT_EQ(d->VolumeKind, "Disk");
    EXPECT_EQ(d->MediaName, "Disk Image card.img");
    source->put(partition(bound, 1, 1, "exfat"));
    deliver({DiskEvent::Added, "loop0p1", {}});
    EXPECT_EQ(item("loop0p1")->ParentBsdName, "loop0");
    EXPECT_TRUE(item("loop0p1")->Removable);

    source->drop("loop0p1");
    deliver({DiskEvent::Removed, "loop0p1", {}});
    source->put(unbound);
    deliver({DiskEvent::Changed, "loop0", {}});
    EXPECT_EQ(manager->getDiskCount(), 0u);
    ASSERT_EQ(recorder.heard.size(), 4u);
    EXPECT_EQ(recorder.heard[2], (Heard{"disappeared", "loop0p1", "Disk Image card.img 1", "exfat"}));
    EXPECT_EQ(recorder.heard[3].what, "disappeared");
    EXPECT_EQ(recorder.heard[3].bsdName, "loop0");
}

TEST_F(DiskManagerTest, MediaNameIsStableWhenReplugged)
{
    start();
    FakeDevice first = usbStick("sdb", 16);
    source->put(first);
    source->put(partition(first, 1, 17, "exfat"));
    deliver({DiskEvent::Added, "sdb", {}});
    deliver({DiskEvent::Added, "sdb1", {}});
    const std::string disk = item("sdb")->MediaName, part = item("sdb1")->MediaName;
    source->drop("sdb");
    source->drop("sdb1");
    deliver({DiskEvent::Removed, "sdb1", {}});
    deliver({DiskEvent::Removed, "sdb", {}});

    FakeDevice again = usbStick("sdc", 32);
    source->put(again);
    source->put(partition(again, 1, 33, "exfat"));
    deliver({DiskEvent::Added, "sdc", {}});
    deliver({DiskEvent::Added, "sdc1", {}});
    EXPECT_EQ(item("sdc")->MediaName, disk);
    EXPECT_EQ(item("sdc1")->MediaName, part);
    EXPECT_EQ(part.find("sdb"), std::string::npos);
}

TEST_F(DiskManagerTest, PathLookupUsesTheDeepestMountByWholeComponents)
{
    FakeDevice sda = disk("sda", 4000000, 8, 0, kAta);
    FakeDevice sdb = usbStick("sdb", 16);
    FakeDevice sdc = usbStick("sdc", 32);
    source->put(sda);
    source->put(partition(sda, 2, 2, "ext4"));
    source->put(sdb);
    source->put(partition(sdb, 1, 17, "exfat"));
    source->put(sdc);
    source->put(partition(sdc, 1, 33, "exfat"));
    source->put(partition(sdc, 2, 34, "exfat"));
    source->setMountInfo("28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                         "40 28 8:17 / /nonexistent-velmor/USB rw - exfat /dev/sdb1 rw\n"
                         "41 28 8:33 / /nonexistent-velmor/USB2 rw - exfat /dev/sdc1 rw\n"
                         "42 40 8:34 / /nonexistent-velmor/USB/inner rw - exfat /dev/sdc2 rw\n"
                         "43 28 0:45 / /nonexistent-velmor/pool rw - btrfs /dev/sdc1 rw\n");
    start();
    const std::pair<const char*, const char*> cases[] = {
        {"/nonexistent-velmor/USB/photos", "sdb1"},
        {"/nonexistent-velmor/USB", "sdb1"},
        {"/nonexistent-velmor/USB2/photos", "sdc1"},
        {"/nonexistent-velmor/USB/inner/x", "sdc2"},
        {"/nonexistent-velmor/pool/x", "sdc1"}, // anonymous device number: by the mount's source
        {"/nonexistent-velmor/other", "sda2"},  // the start-up volume
    };
    for (const auto& [path, name] : cases) {
        DiskItemPtr d = manager->getPathDiskItem(path);
        ASSERT_NE(d, nullptr) << path;
        EXPECT_EQ(d->BsdName, name) << path;
    }
    EXPECT_EQ(manager->getPathDiskItem(""), nullptr);
}

TEST_F(DiskManagerTest, PathLookupFindsTheDeviceOfAnExistingPath)
{
    struct stat st {};
    ASSERT_EQ(::stat(tmp.path().c_str(), &st), 0);
    FakeDevice sdz = disk("sdz", 4000000, major(st.st_dev), minor(st.st_dev), kAta);
    source->put(sdz);
    start();
    DiskItemPtr d = manager->getPathDiskItem(tmp.path());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->BsdName, "sdz");
}

TEST_F(DiskManagerTest, AMountAfterArrivalRefreshesTheRecord)
{
    start();
    FakeDevice sdb = usbStick("sdb", 16);
    source->put(sdb);
    source->put(partition(sdb, 1, 17, "exfat"));
    deliver({DiskEvent::Added, "sdb1", {}});
    EXPECT_EQ(item("sdb1")->MountPoint, "");
    EXPECT_EQ(item("sdb1")->getRootDir(), "/" + item("sdb1")->VolumeName + "/");
    source->setMountInfo("40 28 8:17 / /media/user/CARD rw - exfat /dev/sdb1 rw\n");
    deliver({DiskEvent::MountsChanged, "", {}});
    EXPECT_EQ(item("sdb1")->MountPoint, "/media/user/CARD");
    EXPECT_EQ(item("sdb1")->getRootDir(), "/media/user/CARD/");
    EXPECT_EQ(recorder.heard.size(), 2u);
    EXPECT_EQ(manager->getDiskCount(), 1u);
}

TEST_F(DiskManagerTest, AnotherThreadReadsWhileRecordsChange)
{
    start();
    FakeDevice sdb = usbStick("sdb", 16);
    source->put(sdb);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            for (const std::string& name : manager->getAllBSDName()) {
                if (DiskItemPtr d = manager->getDiskItem(name)) {
                    EXPECT_EQ(d->BsdName, name);
                }
            }
        }
    });
    DiskDescription d;
    ASSERT_TRUE(source->describe("sdb", d));
    for (int i = 0; i < 200; ++i) {
        manager->DiskAppearedCallback(d);
        manager->DiskDisappearedCallback({DiskEvent::Removed, "sdb", {}});
    }
    done = true;
    reader.join();
    EXPECT_EQ(manager->getDiskCount(), 0u);
}

} // namespace
