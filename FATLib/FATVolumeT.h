// What the FAT16 and FAT32 readers share once the width of a FAT entry is known: FAT entries
// through a one-block cache of 1024 entries, cluster chains, recoverability, and folder lookups.
// The few values that differ between the two (the boot-sector parser, the end-of-chain and
// reserved marks, the log name) come in as a FATVariant; the rules that differ on purpose stay in
// CFAT16Volume and CFAT32Volume.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "DiskLib/TextConversions.h"
#include "FATLib/FATDirEntry.h"
#include "FATLib/FATVolumeBase.h"
#include "platform/ByteView.h"

struct FATVariant {
    bool (*parse)(platform::ByteView, FATBootGeometry&);
    uint32_t highest;       // largest value an entry may hold; a larger one is damage
    uint32_t firstReserved; // from here up to endOfChain: reserved and bad-cluster values
    uint32_t endOfChain;    // from here up: the last cluster of a chain
    const char* logName;    // heads the open and chain diagnostics
    bool logsFreeLink;      // a link to cluster 0 or 1 is logged before the chain is refused
};

template <class ClusterT>
class CFATVolumeT : public CFATVolumeBase {
public:
    using Cluster = ClusterT;
    static constexpr uint32_t kNoCluster = static_cast<Cluster>(~Cluster(0));

    // Opens "/dev/" + bsdName (or the image the platform layer points it at) read-only.
    bool OpenVolume(const std::string& bsdName) { return openDevice(bsdName, m_Variant.parse, m_Variant.logName); }

    // True only when the entry lies inside the FAT's own sectors and could be read.
    bool GetFATEntry(Cluster cluster, Cluster& value);
    // The chain from first. size (bytes, 0: none) limits it to the clusters the size needs; every
    // chain is limited by the number of clusters, so a cycle ends. False empties the list.
    bool GetFileClusterList(Cluster first, std::vector<Cluster>& list, uint32_t size);

protected:
    CFATVolumeT(const FATVariant& variant, const std::string& bsdName, const std::wstring& rootPath)
        : m_Variant(variant), m_RootPath(rootPath)
    {
        OpenVolume(bsdName);
    }

    // A value that can stand for a folder's first cluster: neither free, nor reserved, nor an end.
    bool isLinkCluster(uint64_t c) const { return c >= 2 && c < m_Variant.firstReserved; }
    // 0 to 100 for a directory entry whose data starts at start: a deleted entry's clusters in a
    // row that are free now (allFree when every one is), a live entry's chain holding its size.
    int32_t recoverPercent(const fat::DirEntry& entry, uint32_t start, int32_t allFree);
    // What path names below the root path, without leading "/"; false when path is shorter.
    bool pathBelowRoot(const std::wstring& path, std::wstring& rest) const;
    // From the folder at cluster, each further component of cursor through lookup(cluster, name);
    // the cluster the last one names, or kNoCluster.
    template <class Lookup>
    uint32_t followPath(uint32_t cluster, const wchar_t* cursor, Lookup lookup);
    // First cluster of the first entry of [from, to) before the end mark, not a long-name entry,
    // whose entry and name (long, else short) matches accepts.
    template <class Match>
    static uint32_t findInEntries(platform::ByteView entries, size_t from, size_t to, Match matches);
    // findInEntries over the folder whose chain starts at cluster, a cluster at a time with the one
    // before it in view so that long names across the boundary read whole.
    template <class Match>
    uint32_t findInFolder(Cluster cluster, Match matches);

    FATVariant m_Variant;
    std::wstring m_RootPath;

private:
    Cluster m_FATCache[1024] = {};
    Cluster m_CachedBlock = static_cast<Cluster>(~Cluster(0));
};

template <class ClusterT>
template <class Lookup>
uint32_t CFATVolumeT<ClusterT>::followPath(uint32_t cluster, const wchar_t* cursor, Lookup lookup)
{
    wchar_t component[kMaxPathComponent + 1];
    while (isLinkCluster(cluster)) {
        if (NextPathComponent(cursor, component) == 0)
            return cluster;
        cluster = lookup(cluster, component);
    }
    return kNoCluster;
}

template <class ClusterT>
template <class Match>
uint32_t CFATVolumeT<ClusterT>::findInEntries(platform::ByteView entries, size_t from, size_t to, Match matches)
{
    for (size_t i = from; i < to; ++i) {
        const fat::DirEntry entry(entries, i);
        if (entry.isEnd())
            break;
        if (entry.isLongName())
            continue;
        std::wstring candidate = fat::LongNameBefore(entries, i);
        if (candidate.empty())
            candidate = NarrowToWideChs(entry.shortName());
        if (matches(entry, candidate))
            return entry.firstCluster();
    }
    return kNoCluster;
}

template <class ClusterT>
template <class Match>
uint32_t CFATVolumeT<ClusterT>::findInFolder(Cluster cluster, Match matches)
{
    std::vector<Cluster> chain;
    if (!GetFileClusterList(cluster, chain, 0))
        return kNoCluster;
    std::vector<uint8_t> window(size_t(m_ClusterSize) * 2, 0);
    const platform::ByteView view(window.data(), window.size());
    const size_t perCluster = m_ClusterSize / fat::kDirEntrySize;
    for (size_t k = 0; k < chain.size(); ++k) {
        if (k > 0)
            std::copy(window.begin() + m_ClusterSize, window.end(), window.begin());
        if (!ReadCluster(chain[k], window.data() + m_ClusterSize, m_ClusterSize))
            continue;
        const uint32_t found = findInEntries(view, perCluster, 2 * perCluster, matches);
        if (found != kNoCluster)
            return found;
    }
    return kNoCluster;
}

extern template class CFATVolumeT<uint16_t>;
extern template class CFATVolumeT<uint32_t>;
