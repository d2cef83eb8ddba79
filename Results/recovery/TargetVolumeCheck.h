// Checks of a chosen recovery folder: whether it can be written at all, and whether it lies on
// the volume being recovered (the same partition, a partition of a scanned whole disk, or a
// device-mapper, LVM or LUKS volume stacked on either), where writing could overwrite lost files.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "DiskLib/DiskItem.h"

struct DeviceNumber {
    unsigned major = 0;
    unsigned minor = 0;
};

class TargetVolumeCheck {
public:
    // What the check reads of the system; tests point it at a made-up tree.
    struct System {
        std::string sysRoot = "/sys";
        std::string mountInfoPath = "/proc/self/mountinfo";
        // st_dev of a path (following links), or nullopt.
        std::function<std::optional<DeviceNumber>(const std::string& path)> deviceOfPath;
        // st_rdev of a device node such as "/dev/sdb1", or nullopt.
        std::function<std::optional<DeviceNumber>(const std::string& node)> deviceOfNode;
        // true when files cannot be made in the folder (read-only mount, no write permission).
        std::function<bool(const std::string& folder)> notWritable;
    };

    TargetVolumeCheck();
    explicit TargetVolumeCheck(System system);

    enum class Verdict { Fine, NotWritable, NtfsNotWritable, SameVolume };
    Verdict check(const std::string& folder, const DiskItem& scanned) const;

    // The kernel names of the block devices holding the folder's file system: the device itself
    // and everything below it through device-mapper slaves.
    std::set<std::string> devicesHolding(const std::string& folder) const;
    bool onScannedVolume(const std::string& folder, const DiskItem& scanned) const;

    // The kernel name of a device number, "" when sysfs does not know it.
    std::string nameOf(DeviceNumber dev) const;
    // The whole disk of a partition, "" for a device that is no partition.
    std::string parentDiskOf(const std::string& name) const;

private:
    std::set<std::string> below(const std::string& name) const;
    std::set<std::string> above(const std::string& name) const;
    std::string readMountInfo() const;

    System m_system;
};
