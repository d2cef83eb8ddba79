// A read-only FAT32 volume: boot-sector geometry, cluster reads, FAT entries through a one-block
// cache, cluster chains, and the names, times and recoverability of directory entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FATLib/FATBootSector.h"
#include "FATLib/FATVolumeT.h"
#include "platform/ByteView.h"

class CFAT32Volume : public CFATVolumeT<uint32_t> {
public:
    CFAT32Volume(const std::string& bsdName, const std::wstring& rootPath);
    ~CFAT32Volume() override = default;

    // 0 to 100: how much of a directory entry's data is still where the entry says.
    int32_t GetRecoverPercent(platform::ByteView entry);
    // First cluster of the folder that path (below the root path) names, or kNoCluster.
    uint32_t FindPathCluster(const std::wstring& path);
    // Names are compared in upper case.
    uint32_t FindNameInDir(uint32_t dirCluster, const std::wstring& name);

    uint32_t GetRootCluster() const { return m_Geometry.RootCluster; }
    // Total sectors / sectors per cluster, or less where the device ends first: where sweeps and
    // retries end; 0 while not open.
    uint32_t GetMaxCluster() const { return m_Geometry.MaxCluster; }
};
