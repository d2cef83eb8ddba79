#include "ExFATLib/ExFATVolume.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "platform/RawDevice.h"

namespace {
constexpr uint32_t kFatPageBytes = CExFATVolume::kFatEntriesPerPage * 4;
constexpr uint32_t kEndOfChain = 0xFFFFFFFFu;
constexpr uint8_t kDeletedStream = 0x40;
} // namespace

CExFATVolume::CExFATVolume(const std::string& bsdName, const std::wstring& rootPath) : m_RootPath(rootPath)
{
    if (OpenVolume(bsdName))
        m_FatCache.fill(0);
}

CExFATVolume::~CExFATVolume() { closeDevice(); }

void CExFATVolume::closeDevice()
{
    if (m_hDevice >= 0)
        ::close(m_hDevice);
    m_hDevice = -1;
    m_bOpened = false;
}

bool CExFATVolume::OpenVolume(const std::string& bsdName)
{
    if (m_hDevice >= 0)
        return false;
    m_DevicePath = platform::devicePath(bsdName);
    m_hDevice = platform::openDeviceReadOnly(bsdName);
    if (m_hDevice < 0)
        return false;
    uint8_t sector[kExFATBootSectorSize];
    ExFATBootSector boot;
    if (platform::preadFull(m_hDevice, sector, sizeof sector, static_cast<int64_t>(GetBaseOffset())) !=
            static_cast<ssize_t>(sizeof sector) ||
        !ParseExFATBootSector(platform::ByteView(sector, sizeof sector), boot)) {
        closeDevice();
        return false;
    }
    m_SectorSize = static_cast<uint16_t>(boot.sectorSize());
    m_ClusterSize = boot.clusterSize();
    m_ClusterCount = boot.clusterCount;
    m_RootDirCluster = boot.rootDirCluster;
    m_FatLength = boot.fatLength;
    m_FatOffset = uint64_t(boot.fatOffset) * m_SectorSize;
    m_ClusterHeapOffset = uint64_t(boot.clusterHeapOffset) * m_SectorSize;
    m_CachedPage = 0xFFFFFFFFu;
    m_LastCluster = uint64_t(m_ClusterCount) + 1;
    platform::Geometry geometry;
    if (platform::deviceGeometry(m_hDevice, geometry) && geometry.byteSize > 0) {
        // A damaged count must not send sweeps past the end of the medium.
        const uint64_t heapEnd = geometry.byteSize > m_ClusterHeapOffset ? geometry.byteSize - m_ClusterHeapOffset : 0;
        m_LastCluster = std::min(m_LastCluster, heapEnd / m_ClusterSize + 1);
    }
    if (m_ClusterSize == 0) {
        closeDevice();
        return false;
    }
    m_bOpened = true;
    return true;
}

bool CExFATVolume::ReadCluster(uint64_t cluster, void* buffer, size_t length)
{
    if (!buffer || length == 0 || length > m_ClusterSize || m_hDevice < 0 || !IsHeapCluster(cluster))
        return false;
    const uint64_t offset = (cluster - 2) * m_ClusterSize + m_ClusterHeapOffset + GetBaseOffset();
    return platform::preadFull(m_hDevice, buffer, length, static_cast<int64_t>(offset)) ==
           static_cast<ssize_t>(length);
}

bool CExFATVolume::ReadClusters(uint64_t first, uint64_t count, void* buffer)
{
    if (!buffer || count == 0 || m_hDevice < 0 || !IsHeapCluster(first) || count > GetLastCluster() - first + 1)
        return false;
    const uint64_t bytes = count * m_ClusterSize;
    const uint64_t offset = (first - 2) * m_ClusterSize + m_ClusterHeapOffset + GetBaseOffset();
    return platform::preadFull(m_hDevice, buffer, static_cast<size_t>(bytes), static_cast<int64_t>(offset)) ==
           static_cast<ssize_t>(bytes);
}

bool CExFATVolume::GetFATEntry(uint32_t cluster, uint32_t& entry)
{
    // Only entries inside the FAT that belong to a cluster of the volume.
    if (m_hDevice < 0 || cluster > GetLastCluster() || (uint64_t(cluster) + 1) * 4 > uint64_t(m_FatLength) * m_SectorSize)
        return false;
    const uint32_t page = cluster / kFatEntriesPerPage;
    if (page != m_CachedPage) {
        uint8_t bytes[kFatPageBytes];
        const uint64_t offset = uint64_t(page) * kFatPageBytes + m_FatOffset + GetBaseOffset();
        if (platform::preadFull(m_hDevice, bytes, sizeof bytes, static_cast<int64_t>(offset)) !=
            static_cast<ssize_t>(sizeof bytes)) {
            m_CachedPage = 0xFFFFFFFFu;
            return false;
        }
        const platform::ByteView view(bytes, sizeof bytes);
        for (uint32_t i = 0; i < kFatEntriesPerPage; ++i)
            m_FatCache[i] = view.le32(uint64_t(i) * 4);
        m_CachedPage = page;
    }
    entry = m_FatCache[cluster % kFatEntriesPerPage];
    return true;
}

bool CExFATVolume::GetFileClusterList(uint32_t first, std::vector<uint32_t>& list, uint64_t sizeLimit)
{
    list.clear();
    if (!IsHeapCluster(first))
        return false;
    const uint64_t limit = sizeLimit ? ClustersFor(sizeLimit) : GetLastCluster() - 1;
    list.push_back(first);
    uint32_t cur = first;
    for (;;) {
        uint32_t next = 0;
        if (!GetFATEntry(cur, next))
            return true;
        if (next == kEndOfChain)
            return true;
        const char* reason = nullptr;
        if (next == 1)
            reason = "invailed value";
        else if (next == 0)
            reason = "free";
        else if (next == 0xFFFFFFF7u || next == 0xFFFFFFF8u)
            reason = "bad cluster";
        else if (next >= 0xFFFFFFF9u)
            reason = "reserve";
        else if (!IsHeapCluster(next))
            reason = "invailed value";
        if (reason) {
            std::printf("CExFATVolume::GetFileClusterList %s . FAT = %u.\n", reason, next);
            list.clear();
            return false;
        }
        if (next == cur) {
            list.clear();
            return false;
        }
        list.push_back(next);
        cur = next;
        if (list.size() > limit) {
            std::printf("CExFATVolume::GetFileClusterList error . File cluster except.\n");
            list.clear();
            return false;
        }
    }
}

int CExFATVolume::GetRecoverPercent(platform::ByteView set)
{
    const uint64_t n = ClustersFor(ExFATValidDataLength(set));
    const uint32_t first = ExFATFirstCluster(set);
    if (set.u8(kExFATEntrySize) == kDeletedStream) {
        // Clusters past the volume, or past an unreadable FAT page, count as not free.
        uint64_t free = 0;
        const uint64_t end = first + n; // one past the last cluster of the file
        for (uint64_t c = first; c < end && c <= GetLastCluster(); ++c) {
            uint32_t entry = 1;
            if (!GetFATEntry(static_cast<uint32_t>(c), entry))
                break;
            if (entry == 0)
                ++free;
        }
        if (free == n)
            return 100;
        return static_cast<int>(static_cast<float>(free * 100) / static_cast<float>(n));
    }
    std::vector<uint32_t> list;
    return GetFileClusterList(first, list, ExFATValidDataLength(set)) && list.size() == n ? 100 : 0;
}

uint32_t CExFATVolume::FindPathCluster(const wchar_t* path) const
{
    if (!path)
        return kNoCluster;
    const std::wstring full(path);
    if (full.size() < m_RootPath.size())
        return kNoCluster;
    // Folders below the root are not looked up: any component after the root gives no cluster.
    return full.size() == m_RootPath.size() ? m_RootDirCluster : kNoCluster;
}
