// A read-only FAT32 volume: boot-sector geometry, cluster reads, FAT entries through a one-block
// cache, cluster chains, and the names, times and recoverability of directory entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FATLib/FATBootSector.h"
#include "FATLib/FATVolumeBase.h"
#include "platform/ByteView.h"

class CFAT32Volume : public CFATVolumeBase {
public:
    using Cluster = uint32_t;
    static constexpr uint32_t kNoCluster = 0xFFFFFFFF;

    // Opens "/dev/" + bsdName (or the image the platform layer points it at) read-only.
    CFAT32Volume(const std::string& bsdName, const std::wstring& rootPath);
    ~CFAT32Volume() override = default;

    // Byte offset added to every device read; the device is the partition itself.
    bool OpenVolume(const std::string& bsdName);

    // True only when all count bytes of the cluster were read.
    bool GetFATEntry(uint32_t cluster, uint32_t& value);
    // The chain from first. size (bytes, 0: none) limits it to the clusters the size needs; every
    // chain is limited by the number of clusters, so a cycle ends. False empties the list.
    bool GetFileClusterList(uint32_t first, std::vector<uint32_t>& list, uint32_t size);
    // 0 to 100: how much of a directory entry's data is still where the entry says.
    int32_t GetRecoverPercent(platform::ByteView entry);
    // Long name of the short entry at index of buffer (entries before it are its long-name
    // entries), or empty.
    std::wstring GetLongFileName(platform::ByteView buffer, size_t index) const;
    std::string GetShortName(platform::ByteView entry) const;
    std::string GetTimeString(uint16_t date, uint16_t time) const;
    // First cluster of the folder that path (below the root path) names, or kNoCluster.
    uint32_t FindPathCluster(const std::wstring& path);
    uint32_t FindNameInDir(uint32_t dirCluster, const std::wstring& name);

    uint32_t GetRootCluster() const { return m_Geometry.RootCluster; }
    // Total sectors / sectors per cluster, or less where the device ends first: where sweeps and
    // retries end; 0 while not open.
    uint32_t GetMaxCluster() const { return m_Geometry.MaxCluster; }

private:

    std::wstring m_RootPath;
    uint32_t m_FATCache[1024] = {};
    uint32_t m_CachedBlock = 0xFFFFFFFF;
};
