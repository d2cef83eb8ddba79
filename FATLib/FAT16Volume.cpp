#include "FATLib/FAT16Volume.h"

#include <algorithm>
#include <cstdio>

#include "DiskLib/TextConversions.h"
#include "FATLib/FATDirEntry.h"

namespace {
constexpr uint32_t kFATBlockBytes = 2048;
constexpr uint32_t kFATEntriesPerBlock = kFATBlockBytes / 2;
} // namespace

CFAT16Volume::CFAT16Volume(const std::string& bsdName, const std::wstring& rootPath) : m_RootPath(rootPath)
{
    if (OpenVolume(bsdName))
        m_CachedBlock = 0xFFFF;
}

bool CFAT16Volume::OpenVolume(const std::string& bsdName)
{
    return openDevice(bsdName, ParseFAT16BootSector, "CFATVolume");
}

bool CFAT16Volume::GetFATEntry(uint16_t cluster, uint16_t& value)
{
    if (!m_bOpened)
        return false;
    if (uint64_t(cluster) * 2 + 2 > uint64_t(m_Geometry.FATSize) * m_Geometry.BytesPerSector)
        return false;
    const uint16_t block = (cluster >> 10) & 0x3F;
    if (block != m_CachedBlock) {
        m_CachedBlock = 0xFFFF;
        uint8_t raw[kFATBlockBytes];
        if (!readFAT(uint64_t(block) * kFATBlockBytes, raw, sizeof raw))
            return false;
        const platform::ByteView view(raw, sizeof raw);
        for (uint32_t i = 0; i < kFATEntriesPerBlock; ++i)
            m_FATCache[i] = view.le16(uint64_t(i) * 2);
        m_CachedBlock = block;
    }
    value = m_FATCache[cluster & (kFATEntriesPerBlock - 1)];
    return true;
}

bool CFAT16Volume::GetFileClusterList(uint16_t first, std::vector<uint16_t>& list, uint32_t size)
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
        uint16_t v = 0;
        if (!GetFATEntry(list.back(), v))
            return true;
        if (v >= 0xFFF8)
            return true;
        if (v <= 1 || v >= 0xFFF0 || v == list.back() || !isDataCluster(v))
            return fail();
        list.push_back(v);
        if ((limit && list.size() > limit) || list.size() > m_ChainBound) {
            std::printf("CFATVolume::GetFileClusterList error . File cluster except.\n");
            return fail();
        }
    }
}

int32_t CFAT16Volume::GetRecoverPercent(platform::ByteView bytes)
{
    const fat::DirEntry entry(bytes);
    const uint32_t size = entry.fileSize();
    const uint64_t n = (uint64_t(size) + m_ClusterSize - 1) / m_ClusterSize;
    const uint16_t start = entry.lowCluster();
    if (entry.isDeleted()) {
        uint64_t freeCount = 0;
        for (uint64_t i = 0; i < n; ++i) {
            uint16_t v = 1;
            if (start + i <= 0xFFFF && GetFATEntry(static_cast<uint16_t>(start + i), v) && v == 0)
                ++freeCount;
        }
        if (freeCount == n)
            return 100;
        return static_cast<int32_t>(static_cast<float>(freeCount * 100) / static_cast<float>(n));
    }
    std::vector<uint16_t> chain;
    return GetFileClusterList(start, chain, size) && chain.size() == n ? 100 : 0;
}

std::wstring CFAT16Volume::GetLongFileName(platform::ByteView buffer, size_t index) const
{
    return fat::LongNameBefore(buffer, index);
}

std::string CFAT16Volume::GetShortName(platform::ByteView entry) const
{
    return fat::DirEntry(entry).shortName();
}

std::string CFAT16Volume::GetTimeString(uint16_t date, uint16_t time) const
{
    return fat::TimeString(date, time);
}

std::vector<uint8_t> CFAT16Volume::ReadRootDir(uint32_t& entryCount)
{
    entryCount = 0;
    if (!m_bOpened || m_Geometry.RootEntries == 0)
        return {};
    std::vector<uint8_t> root(size_t(m_Geometry.RootEntries) * fat::kDirEntrySize);
    if (!readVolume(m_Geometry.RootDirOffset, root.data(), root.size()))
        return {};
    entryCount = m_Geometry.RootEntries;
    return root;
}

uint32_t CFAT16Volume::findInEntries(platform::ByteView entries, size_t from, size_t to, const std::wstring& name) const
{
    for (size_t i = from; i < to; ++i) {
        const fat::DirEntry entry(entries, i);
        if (entry.isEnd())
            break;
        if (entry.isLongName() || entry.isVolumeLabel())
            continue;
        std::wstring candidate = fat::LongNameBefore(entries, i);
        if (candidate.empty())
            candidate = NarrowToWideChs(entry.shortName());
        if (candidate == name)
            return entry.firstCluster();
    }
    return kNoCluster;
}

uint32_t CFAT16Volume::findInFolder(uint16_t cluster, const std::wstring& name)
{
    std::vector<uint16_t> chain;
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
        const uint32_t found = findInEntries(view, perCluster, 2 * perCluster, name);
        if (found != kNoCluster)
            return found;
    }
    return kNoCluster;
}

uint32_t CFAT16Volume::FindPathCluster(const std::wstring& path)
{
    if (path.size() < m_RootPath.size())
        return kNoCluster;
    std::wstring rest = path.substr(m_RootPath.size(), 256);
    size_t lead = 0;
    while (lead < rest.size() && rest[lead] == L'/')
        ++lead;
    rest.erase(0, lead);
    if (rest.empty())
        return kNoCluster;
    const wchar_t* cursor = rest.c_str();
    wchar_t component[kMaxPathComponent + 1];
    if (NextPathComponent(cursor, component) == 0)
        return kNoCluster;
    uint32_t entryCount = 0;
    const std::vector<uint8_t> root = ReadRootDir(entryCount);
    uint32_t cluster = findInEntries(platform::ByteView(root.data(), root.size()), 0, entryCount, component);
    for (;;) {
        if (cluster < 2 || cluster > 0xFFEF)
            return kNoCluster;
        if (NextPathComponent(cursor, component) == 0)
            return cluster;
        cluster = findInFolder(static_cast<uint16_t>(cluster), component);
    }
}
