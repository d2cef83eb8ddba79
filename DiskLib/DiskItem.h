// One disk or partition as disk detection describes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class DiskItem {
public:
    bool DeviceInternal = false;
    bool MediaWritable = false;
    bool VolumeMountable = false;
    bool Removable = false;
    bool isSIP = false;
    std::string BsdName;     // kernel name: sda1, nvme0n1p1, loop0
    std::string VolumeKind;  // "ntfs", "exfat", "msdos", "hfs", "hfs+", "hfsx", "apfs", "Disk", ...
    std::string MediaName;
    std::string DeviceVendor;
    std::string DeviceModel;
    std::string VolumeType;  // "MS-DOS (FAT32)" selects the FAT32 scanner and writer
    std::string VolumeName;
    uint64_t MediaBlockSize = 0;
    uint64_t MediaByteSize = 0;
    bool hasMediaFreeSize = false;
    uint64_t MediaFreeSize = 0;
    // "file://" URL of the root with its trailing "/": the mount point, or for a volume that is
    // not mounted "/" + its name (unmountedRootDir), so every scanner gets an absolute root.
    std::string VolumePath;
    std::string MountPoint; // where the volume is mounted now, "" when it is not

    // Whole disks and their partitions come from sysfs: the parent's kernel name, or "" for a
    // whole disk.
    std::string ParentBsdName;
    bool isWholeDisk() const { return ParentBsdName.empty(); }
    // The disk that a whole-disk open of this record reads: the parent, or the record itself.
    const std::string& wholeDiskName() const { return ParentBsdName.empty() ? BsdName : ParentBsdName; }

    // The root path: VolumePath without "file://", trailing "/" kept; "" without a VolumePath.
    std::string getRootDir() const
    {
        return VolumePath.size() > 7 && VolumePath.compare(0, 7, "file://") == 0 ? VolumePath.substr(7) : std::string();
    }

    // Sizes in decimal units, computed in single precision as the size stamps of scan records
    // expect; the format strings give two decimals and no unit.
    double getMBSize() const;
    double getGBSize() const;
    double getFreeMBSize() const;
    double getFreeGBSize() const;
    std::string getMBSizeFormatString() const;
    std::string getGBSizeFormatString() const;
    std::string getFreeMBSizeFormatString() const;
    std::string getFreeGBSizeFormatString() const;
};

using DiskItemPtr = std::shared_ptr<DiskItem>;
