// The rules that name and classify a block device for the disk list: volume kinds and types,
// media names, labels and the names that are never listed.
#pragma once

#include <cstdint>
#include <string>

#include "DiskLib/DiskSource.h"

// The kind of a file-system type as udev or blkid name it: "ntfs" (any type ending in "ntfs" or
// "NTFS"), "exfat", "msdos" (vfat), "hfs" (HFS+ and HFSX alike until their signature is read),
// "apfs"; other types as they stand; "" without a type.
std::string volumeKindOf(const std::string& fsType);

// The description of the format: "MS-DOS (FAT32)", "MS-DOS (FAT16)", "MS-DOS (FAT12)" by the
// FAT version, "Windows NT File System (NTFS)", "ExFAT", "Mac OS Extended", ... or the type.
std::string volumeTypeOf(const std::string& kind, const std::string& fsVersion, const std::string& fsType);

// The kind shown for a whole disk: "物理磁盘" for language 1, "Disk" otherwise.
std::string wholeDiskKind(int64_t language);
bool isWholeDiskKind(const std::string& kind);

// Whether the program reads volumes of a file-system type: the types volumeKindOf names a kind
// of its own (NTFS, exFAT, FAT, HFS+, APFS); not ext4, swap, LVM and the like.
bool isReadFileSystem(const std::string& fsType);

// The kind a device is recorded with. A partition has the kind of its file system. A whole device
// is a whole disk, unless it holds a file system the program reads and no partitions (a stick
// formatted whole, a partition image on a loop device): then it is a volume of that kind. A
// partition table counts when the kernel made partitions of it or blkid finds entries in it.
std::string recordedKind(const DiskDescription& d, int64_t language);

// The root of a volume that is not mounted, which its found files' folders start with: "/", the
// volume name made safe as one folder name (or the media name when nothing of it is left), "/".
std::string unmountedRootDir(const std::string& volumeName, const std::string& mediaName);

// The file-system label, decoded from udev's escapes when it gave them.
std::string labelOf(const DiskDescription& d);

// A name stable across re-plugging, from model, vendor and serial (a whole disk), the backing
// file (a loop device), or label, partition name and the disk's name (a partition); never the
// kernel name. Always a usable file name.
std::string mediaNameOf(const DiskDescription& d);

// The text made safe as one file name: no "/", control characters or broken UTF-8, no leading
// dots or surrounding blanks, at most 200 bytes; "" when nothing usable is left.
std::string safeFileName(const std::string& text);

// System partitions that the disk list leaves out ("EFI System Partition", "Recovery HD",
// "Recovery", "VM", "Preboot"), compared exactly.
bool isHiddenMediaName(const std::string& name);
