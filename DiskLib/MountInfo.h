// The mount table of /proc/self/mountinfo, parsed as plain text.
#pragma once

#include <string>
#include <vector>

struct MountEntry {
    unsigned major = 0;
    unsigned minor = 0;
    std::string root;       // the mounted folder inside its file system
    std::string mountPoint; // escapes decoded
    std::string options;    // per-mount options ("rw,relatime")
    std::string fsType;
    std::string source;     // escapes decoded, such as "/dev/sdb1"
    std::string superOptions;
    bool readOnly() const; // either option list says "ro"
};

// The entries in table order; malformed lines are skipped.
std::vector<MountEntry> parseMountInfo(const std::string& text);

// The kernel's octal escapes ("\040" for a blank, "\011", "\012", "\134") decoded.
std::string decodeMountField(const std::string& field);

// True when path equals mountPoint or lies below it by whole components ("/media/USB" holds
// "/media/USB/a" but not "/media/USB2").
bool pathWithin(const std::string& path, const std::string& mountPoint);

// The mount of a device number, preferring one of the whole file system (root "/"); nullptr
// when it is not mounted.
const MountEntry* mountOfDevice(const std::vector<MountEntry>& table, unsigned major, unsigned minor);

// The deepest mount point that holds the path; of equal mount points the later (covering) one.
const MountEntry* mountHoldingPath(const std::vector<MountEntry>& table, const std::string& path);
