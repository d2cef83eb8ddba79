// Where disk detection learns about block devices: an interface over udev, sysfs, blkid and the
// mount table, so the rules that turn a device into a DiskItem can be tested on tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// What the system tells about one block device, before any of our rules are applied.
struct DiskDescription {
    std::string name;       // kernel name
    std::string parentName; // the whole disk of a partition (from sysfs), "" for a whole disk
    unsigned partitionNumber = 0;
    unsigned partitionDevices = 0; // of a whole disk: the partitions the kernel made of it
    // Of a whole disk that holds both a file system and what looks like a partition table: the
    // entries blkid finds in that table, -1 when not counted. The boot sector of an exFAT volume
    // reads as an empty DOS table.
    int partitionTableEntries = -1;
    unsigned devMajor = 0;
    unsigned devMinor = 0;
    bool hasDevNumber = false;
    uint64_t sectors512 = 0; // sysfs "size"
    uint64_t logicalBlockSize = 0;
    bool readOnly = false;
    // Of the whole disk (the parent for a partition):
    bool removable = false;
    bool isLoop = false;
    bool onUsb = false;
    std::string loopBackingFile;
    std::string model;
    std::string vendor;
    std::string serial;
    // udev properties (ID_FS_TYPE, ID_FS_LABEL, ID_FS_LABEL_ENC, ID_FS_VERSION, ID_FS_USAGE,
    // ID_FS_UUID, ID_MODEL, ID_MODEL_ENC, ID_VENDOR, ID_VENDOR_ENC, ID_SERIAL_SHORT, ID_BUS,
    // ID_PART_ENTRY_NAME, ID_PART_TABLE_UUID), filled from blkid where udev has no answer.
    std::map<std::string, std::string> properties;

    std::string property(const std::string& key) const
    {
        auto it = properties.find(key);
        return it == properties.end() ? std::string() : it->second;
    }
};

struct DiskEvent {
    enum Kind { Added, Changed, Removed, MountsChanged };
    Kind kind = Added;
    std::string name;
    // For a removal, what the event itself carries (the device is gone and cannot be asked).
    std::map<std::string, std::string> properties;
};

class DiskSource {
public:
    virtual ~DiskSource() = default;
    // Kernel names of every block device now present, whole disks before their partitions.
    virtual std::vector<std::string> deviceNames() = 0;
    // False when the device is not (or no longer) there.
    virtual bool describe(const std::string& name, DiskDescription& out) = 0;
    // The text of /proc/self/mountinfo.
    virtual std::string mountInfo() = 0;
    // Bytes available to the user on the file system mounted at the path (statvfs).
    virtual bool freeBytes(const std::string& mountPath, uint64_t& out) = 0;

    // Event delivery: after startMonitor, eventFd() becomes readable when readEvents() has
    // something; mountsFd() (or -1) signals POLLPRI when the mount table changes. Both are
    // read by one watcher thread only.
    virtual bool startMonitor() = 0;
    virtual int eventFd() const = 0;
    virtual int mountsFd() const = 0;
    virtual std::vector<DiskEvent> readEvents() = 0;
    virtual void stopMonitor() = 0;
};

// The Linux source: libudev (or /sys/class/block without a udev database), sysfs, libblkid
// where udev has no answer, /proc/self/mountinfo and statvfs.
std::unique_ptr<DiskSource> makeLinuxDiskSource();
