// Read-only access to an exFAT partition through its raw device: geometry, cluster reads, FAT
// entries through a one-page cache, cluster chains and what the scans read from entry sets.
// One object per scan or read-back call; nothing is shared between objects.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteView.h"

#include "ExFATLib/ExFATBootSector.h"
#include "ExFATLib/ExFATEntrySet.h"

class CExFATVolume {
public:
    static constexpr uint32_t kNoCluster = 0xFFFFFFFFu;
    static constexpr uint32_t kFatEntriesPerPage = 1024;

    // Opens the device of bsdName read-only; test IsOpened() afterwards.
    CExFATVolume(const std::string& bsdName, const std::wstring& rootPath);
    virtual ~CExFATVolume();
    CExFATVolume(const CExFATVolume&) = delete;
    CExFATVolume& operator=(const CExFATVolume&) = delete;

    // Byte offset added to every device read.
    virtual uint64_t GetBaseOffset() const { return 0; }

    bool OpenVolume(const std::string& bsdName);
    bool IsOpened() const { return m_bOpened; }

    // length bytes (at most one cluster) of cluster n; only clusters of the heap can be read.
    bool ReadCluster(uint64_t cluster, void* buffer, size_t length);
    // count whole clusters from first on, in one read.
    bool ReadClusters(uint64_t first, uint64_t count, void* buffer);
    bool GetFATEntry(uint32_t cluster, uint32_t& entry);
    // The chain from first. sizeLimit (bytes, 0 for none) caps it at the clusters that size needs;
    // without a limit the volume's cluster count does, so a loop in a damaged FAT ends.
    bool GetFileClusterList(uint32_t first, std::vector<uint32_t>& list, uint64_t sizeLimit);
    // How much of a set's data is still there, 0 to 100.
    int GetRecoverPercent(platform::ByteView set);

    static std::string GetTimeString(platform::ByteView set, int which) { return ExFATTimeText(set, which); }
    static uint8_t GetSecondaryCount(platform::ByteView set) { return ExFATSecondaryCount(set); }
    static uint8_t GetSecondaryFlags(platform::ByteView set) { return ExFATSecondaryFlags(set); }
    static uint64_t GetValidDataLength(platform::ByteView set) { return ExFATValidDataLength(set); }
    static uint32_t GetFirstCluster(platform::ByteView set) { return ExFATFirstCluster(set); }
    static int GetEntryKind(platform::ByteView entry) { return ExFATEntryKind(entry); }
    static std::wstring GetFileName(platform::ByteView set, unsigned secondaryCount)
    {
        return ExFATFileName(set, secondaryCount);
    }

    // First cluster of the folder at path: only the volume's root folder is found.
    uint32_t FindPathCluster(const wchar_t* path) const;

    uint16_t GetSectorSize() const { return m_SectorSize; }
    uint32_t GetClusterSize() const { return m_ClusterSize; }
    uint32_t GetClusterCount() const { return m_ClusterCount; }
    uint32_t GetRootDirCluster() const { return m_RootDirCluster; }
    // The clusters of the heap are 2 .. GetLastCluster(): as many as the boot sector counts, and
    // no more than the device holds.
    uint64_t GetLastCluster() const { return m_LastCluster; }
    bool IsHeapCluster(uint64_t cluster) const { return cluster >= 2 && cluster <= GetLastCluster(); }
    // Clusters needed for size bytes.
    uint64_t ClustersFor(uint64_t size) const { return size / m_ClusterSize + (size % m_ClusterSize ? 1 : 0); }

private:
    void closeDevice();

    std::string m_DevicePath;
    std::wstring m_RootPath;
    bool m_bOpened = false;
    int m_hDevice = -1;
    uint16_t m_SectorSize = 0;
    uint32_t m_ClusterSize = 4096;
    uint32_t m_ClusterCount = 0;
    uint32_t m_RootDirCluster = 0;
    uint32_t m_FatLength = 0;
    uint64_t m_FatOffset = 0;
    uint64_t m_ClusterHeapOffset = 0;
    uint64_t m_LastCluster = 1;
    std::array<uint32_t, kFatEntriesPerPage> m_FatCache{};
    uint32_t m_CachedPage = 0xFFFFFFFFu;
};
