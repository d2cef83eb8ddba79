// A read-only FAT16 volume: the counterpart of CFAT32Volume with FAT entries of 16 bits and the
// fixed root directory. FAT12 volumes do not open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FATLib/FATBootSector.h"
#include "FATLib/FATVolumeT.h"
#include "platform/ByteView.h"

class CFAT16Volume : public CFATVolumeT<uint16_t> {
public:
    CFAT16Volume(const std::string& bsdName, const std::wstring& rootPath);
    ~CFAT16Volume() override = default;

    // GetFATEntry and GetFileClusterList as CFAT32Volume's, with clusters of 16 bits.
    int32_t GetRecoverPercent(platform::ByteView entry);
    // The fixed root directory (entryCount entries of 32 bytes); empty when the volume has none.
    std::vector<uint8_t> ReadRootDir(uint32_t& entryCount);
    // First cluster of the folder that path (below the root path) names, or kNoCluster. Names
    // are compared exactly.
    uint32_t FindPathCluster(const std::wstring& path);

    uint16_t GetRootEntries() const { return m_Geometry.RootEntries; }
    const std::wstring& GetRootPath() const { return m_RootPath; }
};
