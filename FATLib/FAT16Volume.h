// A read-only FAT16 volume: the counterpart of CFAT32Volume with FAT entries of 16 bits and the
// fixed root directory. FAT12 volumes do not open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FATLib/FATBootSector.h"
#include "FATLib/FATVolumeBase.h"
#include "platform/ByteView.h"

class CFAT16Volume : public CFATVolumeBase {
public:
    using Cluster = uint16_t;
    static constexpr uint32_t kNoCluster = 0xFFFF;

    CFAT16Volume(const std::string& bsdName, const std::wstring& rootPath);
    ~CFAT16Volume() override = default;

    bool OpenVolume(const std::string& bsdName);

    bool GetFATEntry(uint16_t cluster, uint16_t& value);
    // As CFAT32Volume::GetFileClusterList, with clusters of 16 bits.
    bool GetFileClusterList(uint16_t first, std::vector<uint16_t>& list, uint32_t size);
    int32_t GetRecoverPercent(platform::ByteView entry);
    std::wstring GetLongFileName(platform::ByteView buffer, size_t index) const;
    std::string GetShortName(platform::ByteView entry) const;
    std::string GetTimeString(uint16_t date, uint16_t time) const;
    // The fixed root directory (entryCount entries of 32 bytes); empty when the volume has none.
    std::vector<uint8_t> ReadRootDir(uint32_t& entryCount);
    // First cluster of the folder that path (below the root path) names, or kNoCluster. Names
    // are compared exactly.
    uint32_t FindPathCluster(const std::wstring& path);

    uint16_t GetRootEntries() const { return m_Geometry.RootEntries; }
    const std::wstring& GetRootPath() const { return m_RootPath; }

private:
    uint32_t findInEntries(platform::ByteView entries, size_t from, size_t to, const std::wstring& name) const;
    uint32_t findInFolder(uint16_t cluster, const std::wstring& name);

    std::wstring m_RootPath;
    uint16_t m_FATCache[1024] = {};
    uint16_t m_CachedBlock = 0xFFFF;
};
