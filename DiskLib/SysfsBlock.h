// Pure readings of the sysfs attribute files of a block device and of udev's encoded texts.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "DiskLib/DiskSource.h"

// The attribute files of one device as read from /sys/class/block/<name>/, by relative name.
struct SysfsBlockEntry {
    std::string name;
    std::string devicePath; // the resolved /sys/devices/... folder of the device
    std::map<std::string, std::string> attributes;
    std::map<std::string, std::string> parentAttributes; // of the whole disk, for a partition
    unsigned partitionChildren = 0; // subfolders of a whole disk that are its partitions
};

// The attribute files that the real source reads for a device and for its whole disk.
extern const char* const kSysfsBlockAttributes[];
extern const size_t kSysfsBlockAttributeCount;

// An attribute file's text without surrounding blanks and the final newline.
std::string sysfsText(const std::string& text);
// A decimal number that fills the whole (trimmed) text; false otherwise.
bool parseSysfsUnsigned(const std::string& text, uint64_t& out);
// "8:17" into major and minor.
bool parseDevNumber(const std::string& text, unsigned& major, unsigned& minor);
// The kernel name of the whole disk above a partition's resolved sysfs folder (the folder's
// parent), "" when the path has no parent component.
std::string parentFromDevicePath(const std::string& devicePath);

// Fills the sysfs part of a description: sizes, numbers, the parent, flags, model and vendor.
void fillFromSysfs(const SysfsBlockEntry& entry, DiskDescription& out);

// udev's "\xNN" escapes of the *_ENC properties decoded.
std::string decodeUdevText(const std::string& text);
