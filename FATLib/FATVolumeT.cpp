#include "FATLib/FATVolumeT.h"

#include <cstdio>

template <class ClusterT>
bool CFATVolumeT<ClusterT>::GetFATEntry(Cluster cluster, Cluster& value)
{
    constexpr uint32_t kEntryBytes = sizeof(Cluster);
    constexpr uint32_t kEntriesPerBlock = 1024;
    if (!m_bOpened)
        return false;
    // Entries past the FAT's own sectors would read the next FAT or the data area.
    if (uint64_t(cluster) * kEntryBytes + kEntryBytes > uint64_t(m_Geometry.FATSize) * m_Geometry.BytesPerSector)
        return false;
    const Cluster block = static_cast<Cluster>(cluster >> 10);
    if (block != m_CachedBlock) {
        m_CachedBlock = static_cast<Cluster>(~Cluster(0));
        uint8_t raw[kEntriesPerBlock * kEntryBytes];
        if (!readFAT(uint64_t(block) * sizeof raw, raw, sizeof raw))
            return false;
        const platform::ByteView view(raw, sizeof raw);
        for (uint32_t i = 0; i < kEntriesPerBlock; ++i) {
            if constexpr (kEntryBytes == 2)
                m_FATCache[i] = view.le16(uint64_t(i) * kEntryBytes);
            else
                m_FATCache[i] = view.le32(uint64_t(i) * kEntryBytes);
        }
        m_CachedBlock = block;
    }
    value = m_FATCache[cluster & (kEntriesPerBlock - 1)];
    return true;
}

template <class ClusterT>
bool CFATVolumeT<ClusterT>::GetFileClusterList(Cluster first, std::vector<Cluster>& list, uint32_t size)
{
    list.clear();
    const uint64_t limit = size ? (uint64_t(size) + m_ClusterSize - 1) / m_ClusterSize : 0;
    auto fail = [&list] {
        list.clear();
        return false;
    };
    if (!isDataCluster(first))
        return fail();
    list.push_back(first);
    for (;;) {
        Cluster v = 0;
        if (!GetFATEntry(list.back(), v))
            return true;
        if (v > m_Variant.highest)
            return fail();
        if (v <= 1) {
            if (m_Variant.logsFreeLink)
                std::printf("%s::GetFileClusterList error . FAT = %d.\n", m_Variant.logName, static_cast<int>(v));
            return fail();
        }
        if (v >= m_Variant.endOfChain)
            return true;
        if (v >= m_Variant.firstReserved || v == list.back() || !isDataCluster(v))
            return fail();
        list.push_back(v);
        if ((limit && list.size() > limit) || list.size() > m_ChainBound) {
            std::printf("%s::GetFileClusterList error . File cluster except.\n", m_Variant.logName);
            return fail();
        }
    }
}

template <class ClusterT>
int32_t CFATVolumeT<ClusterT>::recoverPercent(const fat::DirEntry& entry, uint32_t start, int32_t allFree)
{
    const uint32_t size = entry.fileSize();
    const uint64_t n = (uint64_t(size) + m_ClusterSize - 1) / m_ClusterSize;
    if (entry.isDeleted()) {
        uint64_t freeCount = 0;
        for (uint64_t i = 0; i < n; ++i) {
            Cluster v = 1;
            if (start + i <= Cluster(~Cluster(0)) && GetFATEntry(static_cast<Cluster>(start + i), v) && v == 0)
                ++freeCount;
        }
        if (freeCount == n)
            return allFree;
        return static_cast<int32_t>(static_cast<float>(freeCount * 100) / static_cast<float>(n));
    }
    std::vector<Cluster> chain;
    return GetFileClusterList(static_cast<Cluster>(start), chain, size) && chain.size() == n ? 100 : 0;
}

template <class ClusterT>
bool CFATVolumeT<ClusterT>::pathBelowRoot(const std::wstring& path, std::wstring& rest) const
{
    if (path.size() < m_RootPath.size())
        return false;
    rest = path.substr(m_RootPath.size(), 256);
    size_t lead = 0;
    while (lead < rest.size() && rest[lead] == L'/')
        ++lead;
    rest.erase(0, lead);
    return true;
}

template class CFATVolumeT<uint16_t>;
template class CFATVolumeT<uint32_t>;
