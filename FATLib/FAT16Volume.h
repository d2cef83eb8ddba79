// A read-only FAT16 volume: the counterpart of CFAT32Volume with FAT entries of 16 bits and the
// fixed root directory. FAT12 volumes do not open.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FATLib/FATBootSector.h"
#include "platform/ByteView.h"

class CFAT16Volume {
public:
    using Cluster = uint16_t;
    static constexpr uint32_t kNoCluster = 0xFFFF;

    CFAT16Volume(const std::string& bsdName, const std::wstring& rootPath);
    virtual ~CFAT16Volume();
    CFAT16Volume(const CFAT16Volume&) = delete;
    CFAT16Volume& operator=(const CFAT16Volume&) = delete;

    virtual uint64_t GetBaseOffset() const { return 0; }

    bool OpenVolume(const std::string& bsdName);
    bool IsOpened() const { return m_bOpened; }

    bool ReadCluster(uint32_t cluster, void* buffer, uint32_t count);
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

    uint32_t GetClusterSize() const { return m_ClusterSize; }
    uint32_t GetClusterBound() const { return m_bOpened ? m_Geometry.ClusterBound : 0; }
    uint16_t GetRootEntries() const { return m_Geometry.RootEntries; }
    const std::wstring& GetRootPath() const { return m_RootPath; }
    const FATBootGeometry& GetGeometry() const { return m_Geometry; }

private:
    bool isDataCluster(uint32_t c) const { return c >= 2 && c <= m_Geometry.MaxCluster; }
    uint32_t findInEntries(platform::ByteView entries, size_t from, size_t to, const std::wstring& name) const;
    uint32_t findInFolder(uint16_t cluster, const std::wstring& name);

    std::string m_DevicePath;
    std::wstring m_RootPath;
    bool m_bOpened = false;
    int m_hVolume = -1;
    uint32_t m_ClusterSize = 4096;
    FATBootGeometry m_Geometry;
    uint64_t m_ChainBound = 0; // most clusters a chain can hold: a longer one has a cycle
    uint16_t m_FATCache[1024] = {};
    uint16_t m_CachedBlock = 0xFFFF;
};
