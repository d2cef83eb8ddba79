// RAM-backed scratch disks. Linux has no counterpart of the original's RAM disk images, so
// every request answers NO and no disk is ever made, remembered or ejected.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct TmpDiskFile {
    std::string name;
    uint64_t size = 0; // 512-byte sectors
    bool hidden = false;
    bool indexed = false;
    std::vector<std::string> folders;
};

class TmpDiskManager {
public:
    static bool createTmpDiskWithName(const std::string& name, uint64_t size, bool autoCreate, bool indexed,
                                      bool hidden, const std::vector<std::string>& folders)
    {
        return false;
    }
    static std::vector<TmpDiskFile> knownVolumesWithNames(const std::set<std::string>& names) { return {}; }
    static bool adjust(const std::string& device, const std::string& path) { return false; }
};
