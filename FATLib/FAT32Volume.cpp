#include "FATLib/FAT32Volume.h"

#include <algorithm>
#include <cstdio>
#include <cwctype>

#include "DiskLib/TextConversions.h"
#include "FATLib/FATDirEntry.h"

namespace {
constexpr uint32_t kFATBlockBytes = 4096;
constexpr uint32_t kFATEntriesPerBlock = kFATBlockBytes / 4;

std::wstring upper(std::wstring s)
{
    for (auto& c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}
} // namespace

CFAT32Volume::CFAT32Volume(const std::string& bsdName, const std::wstring& rootPath) : m_RootPath(rootPath)
{
    if (OpenVolume(bsdName))
        m_CachedBlock = 0xFFFFFFFF;
}

bool CFAT32Volume::OpenVolume(const std::string& bsdName)
{
    return openDevice(bsdName, ParseFAT32BootSector, "CFAT32Volume");
}

bool CFAT32Volume::GetFATEntry(uint32_t cluster, uint32_t& value)
{
    if (!m_bOpened)
        return false;
    // Entries past the FAT's own sectors would read the next FAT or the data area.
    if (uint64_t(cluster) * 4 + 4 > uint64_t(m_Geometry.FATSize) * m_Geometry.BytesPerSector)
        return false;
    const uint32_t block = cluster >> 10;
    if (block != m_CachedBlock) {
        m_CachedBlock = 0xFFFFFFFF;
        uint8_t raw[kFATBlockBytes];
        if (!readFAT(uint64_t(block) * kFATBlockBytes, raw, sizeof raw))
            return false;
        const platform::ByteView view(raw, sizeof raw);
        for (uint32_t i = 0; i < kFATEntriesPerBlock; ++i)
            m_FATCache[i] = view.le32(uint64_t(i) * 4);
        m_CachedBlock = block;
    }
    value = m_FATCache[cluster & (kFATEntriesPerBlock - 1)];
    return true;
}

bool CFAT32Volume::GetFileClusterList(uint32_t first, std::vector<uint32_t>& list, uint32_t size)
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
        uint32_t v = 0;
        if (!GetFATEntry(list.back(), v))
            return true;
        if (v >= 0x10000000)
            return fail();
        if (v <= 1) {
            std::printf("CFAT32Volume::GetFileClusterList error . FAT = %d.\n", static_cast<int>(v));
            return fail();
        }
        if (v >= 0x0FFFFFF8)
            return true;
        if (v >= 0x0FFFFFF0 || v == list.back() || !isDataCluster(v))
            return fail();
        list.push_back(v);
        if ((limit && list.size() > limit) || list.size() > m_ChainBound) {
            std::printf("CFAT32Volume::GetFileClusterList error . File cluster except.\n");
            return fail();
        }
    }
}

int32_t CFAT32Volume::GetRecoverPercent(platform::ByteView bytes)
{
    const fat::DirEntry entry(bytes);
    const uint32_t size = entry.fileSize();
    const uint64_t n = (uint64_t(size) + m_ClusterSize - 1) / m_ClusterSize;
    const uint32_t start = entry.firstCluster();
    if (entry.isDeleted()) {
        uint64_t freeCount = 0;
        for (uint64_t i = 0; i < n; ++i) {
            uint32_t v = 1;
            if (start + i <= 0xFFFFFFFFu && GetFATEntry(static_cast<uint32_t>(start + i), v) && v == 0)
                ++freeCount;
        }
        if (freeCount == n)
            return entry.highCluster() == 0 ? 99 : 100;
        return static_cast<int32_t>(static_cast<float>(freeCount * 100) / static_cast<float>(n));
    }
    std::vector<uint32_t> chain;
    return GetFileClusterList(start, chain, size) && chain.size() == n ? 100 : 0;
}

std::wstring CFAT32Volume::GetLongFileName(platform::ByteView buffer, size_t index) const
{
    return fat::LongNameBefore(buffer, index);
}

std::string CFAT32Volume::GetShortName(platform::ByteView entry) const
{
    return fat::DirEntry(entry).shortName();
}

std::string CFAT32Volume::GetTimeString(uint16_t date, uint16_t time) const
{
    return fat::TimeString(date, time);
}

uint32_t CFAT32Volume::FindPathCluster(const std::wstring& path)
{
    if (path.size() < m_RootPath.size())
        return kNoCluster;
    std::wstring rest = path.substr(m_RootPath.size(), 256);
    size_t lead = 0;
    while (lead < rest.size() && rest[lead] == L'/')
        ++lead;
    rest.erase(0, lead);
    if (rest.empty())
        return m_Geometry.RootCluster;
    uint32_t cluster = m_Geometry.RootCluster;
    const wchar_t* cursor = rest.c_str();
    wchar_t component[kMaxPathComponent + 1];
    while (cluster >= 2 && cluster <= 0x0FFFFFEF) {
        if (NextPathComponent(cursor, component) == 0)
            return cluster;
        cluster = FindNameInDir(cluster, component);
    }
    return kNoCluster;
}

uint32_t CFAT32Volume::FindNameInDir(uint32_t dirCluster, const std::wstring& name)
{
    std::vector<uint32_t> chain;
    if (!GetFileClusterList(dirCluster, chain, 0))
        return kNoCluster;
    const std::wstring wanted = upper(name);
    std::vector<uint8_t> window(size_t(m_ClusterSize) * 2, 0);
    const platform::ByteView view(window.data(), window.size());
    const size_t perCluster = m_ClusterSize / fat::kDirEntrySize;
    for (size_t k = 0; k < chain.size(); ++k) {
        if (k > 0)
            std::copy(window.begin() + m_ClusterSize, window.end(), window.begin());
        if (!ReadCluster(chain[k], window.data() + m_ClusterSize, m_ClusterSize))
            continue;
        for (size_t i = perCluster; i < 2 * perCluster; ++i) {
            const fat::DirEntry entry(view, i);
            if (entry.isEnd())
                break;
            if (entry.isLongName())
                continue;
            std::wstring candidate = fat::LongNameBefore(view, i);
            if (candidate.empty())
                candidate = NarrowToWideChs(entry.shortName());
            if (upper(candidate) == wanted)
                return entry.firstCluster();
        }
    }
    return kNoCluster;
}
