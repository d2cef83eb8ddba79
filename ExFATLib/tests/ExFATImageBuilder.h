// Lays out small exFAT volumes for tests, written as sparse files: the main and backup boot
// regions with their checksum sector, one FAT, the allocation bitmap, an up-case table and a root
// folder, plus whatever entry sets and file data a test puts in. Real tools cannot make some of
// the volumes the tests need (a file over 4 GiB in a few MB of disk, damaged entry sets).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace exfattest {

inline void put16(std::vector<uint8_t>& b, size_t o, uint16_t v)
{
    b[o] = uint8_t(v);
    b[o + 1] = uint8_t(v >> 8);
}
inline void put32(std::vector<uint8_t>& b, size_t o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[o + i] = uint8_t(v >> (8 * i));
}
inline void put64(std::vector<uint8_t>& b, size_t o, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b[o + i] = uint8_t(v >> (8 * i));
}

// Date in the high 16 bits, time (two-second steps) in the low 16.
inline uint32_t Stamp(int year, int month, int day, int hour, int minute, int second = 0)
{
    const uint32_t date = uint32_t((year - 1980) << 9 | month << 5 | day);
    const uint32_t time = uint32_t(hour << 11 | minute << 5 | second / 2);
    return date << 16 | time;
}

// The set checksum as a file system writes it (over the in-use types, bytes 2 and 3 skipped).
inline uint16_t SetChecksum(const std::vector<uint8_t>& set)
{
    uint16_t sum = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        if (i == 2 || i == 3)
            continue;
        sum = uint16_t(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + set[i]);
    }
    return sum;
}
inline void FixChecksum(std::vector<uint8_t>& set) { put16(set, 2, SetChecksum(set)); }

// Deletion clears the in-use bit of every entry of the set and nothing else.
inline void MarkDeleted(std::vector<uint8_t>& set)
{
    for (size_t o = 0; o < set.size(); o += 32)
        set[o] &= 0x7F;
}

struct FileSpec {
    std::u16string name;
    uint64_t size = 0;
    uint32_t firstCluster = 0;
    uint8_t flags = 3; // 1: FAT chain, 3: contiguous
    bool directory = false;
    bool deleted = false;
    uint32_t modified = Stamp(2024, 5, 17, 9, 41, 30);
};

// A file entry set, checksummed over its in-use form, then marked deleted when asked.
inline std::vector<uint8_t> EntrySet(const FileSpec& f)
{
    const size_t nameEntries = std::max<size_t>(1, (f.name.size() + 14) / 15);
    std::vector<uint8_t> set((2 + nameEntries) * 32, 0);
    set[0] = 0x85;
    set[1] = uint8_t(1 + nameEntries);
    put16(set, 4, f.directory ? 0x10 : 0x20);
    put32(set, 8, f.modified);
    put32(set, 12, f.modified);
    put32(set, 16, f.modified);
    set[32] = 0xC0;
    set[33] = f.flags;
    set[35] = uint8_t(f.name.size());
    uint16_t hash = 0;
    for (char16_t c : f.name) {
        const uint16_t u = (c >= u'a' && c <= u'z') ? uint16_t(c - 32) : uint16_t(c);
        hash = uint16_t(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + (u & 0xFF));
        hash = uint16_t(((hash & 1) ? 0x8000 : 0) + (hash >> 1) + (u >> 8));
    }
    put16(set, 36, hash);
    put64(set, 40, f.size);
    put32(set, 52, f.firstCluster);
    put64(set, 56, f.size);
    for (size_t k = 0; k < nameEntries; ++k) {
        set[64 + 32 * k] = 0xC1;
        for (size_t i = 0; i < 15 && 15 * k + i < f.name.size(); ++i)
            put16(set, 64 + 32 * k + 2 + 2 * i, f.name[15 * k + i]);
    }
    FixChecksum(set);
    if (f.deleted)
        MarkDeleted(set);
    return set;
}

class ExFATImageBuilder {
public:
    // sectorsPerClusterShift 3 gives 4096-byte clusters on 512-byte sectors.
    ExFATImageBuilder(uint64_t volumeBytes, unsigned sectorsPerClusterShift = 3, unsigned rootClusters = 1)
        : m_volumeBytes(volumeBytes), m_clusterShift(sectorsPerClusterShift)
    {
        m_clusterSize = 512u << m_clusterShift;
        m_fatOffset = 128; // sectors
        // Size the FAT for the clusters that fit behind it, then align the heap to a cluster.
        uint64_t clusters = (volumeBytes / 512 - m_fatOffset) / (m_clusterSize / 512);
        m_fatLength = uint32_t(((clusters + 2) * 4 + 511) / 512);
        const uint64_t spc = m_clusterSize / 512;
        m_heapOffset = uint32_t(((m_fatOffset + m_fatLength + spc - 1) / spc) * spc);
        m_clusterCount = uint32_t((volumeBytes / 512 - m_heapOffset) / spc);
        m_bitmap.assign((m_clusterCount + 7) / 8, 0);
        m_fat[0] = 0xFFFFFFF8u;
        m_fat[1] = 0xFFFFFFFFu;
        m_bitmapCluster = allocate(clustersFor(m_bitmap.size()), true);
        m_upcase.resize(256);
        for (uint16_t c = 0; c < 128; ++c)
            put16(m_upcase, 2 * c, (c >= 'a' && c <= 'z') ? uint16_t(c - 32) : c);
        m_upcaseCluster = allocate(1, true);
        m_rootCluster = allocate(rootClusters, true);
        m_rootClusters = rootClusters;
        // The three entries every root folder begins with.
        std::vector<uint8_t> label(32, 0), bitmap(32, 0), upcase(32, 0);
        label[0] = 0x83;
        label[1] = 4;
        for (int i = 0; i < 4; ++i)
            put16(label, 2 + 2 * i, "TEST"[i]);
        bitmap[0] = 0x81;
        put32(bitmap, 20, m_bitmapCluster);
        put64(bitmap, 24, m_bitmap.size());
        upcase[0] = 0x82;
        put32(upcase, 4, checksum32(m_upcase.data(), m_upcase.size(), false));
        put32(upcase, 20, m_upcaseCluster);
        put64(upcase, 24, m_upcase.size());
        m_root.insert(m_root.end(), label.begin(), label.end());
        m_root.insert(m_root.end(), bitmap.begin(), bitmap.end());
        m_root.insert(m_root.end(), upcase.begin(), upcase.end());
    }

    uint32_t clusterSize() const { return m_clusterSize; }
    uint32_t clusterCount() const { return m_clusterCount; }
    uint32_t rootCluster() const { return m_rootCluster; }
    uint64_t clustersFor(uint64_t bytes) const { return (bytes + m_clusterSize - 1) / m_clusterSize; }
    uint64_t clusterOffset(uint64_t cluster) const { return uint64_t(m_heapOffset) * 512 + (cluster - 2) * m_clusterSize; }

    // Marks count clusters from the next free one in the bitmap; chained gives them a FAT chain.
    uint32_t allocate(uint64_t count, bool chained)
    {
        const uint32_t first = m_next;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t c = first + i;
            m_bitmap[(c - 2) / 8] |= uint8_t(1u << ((c - 2) % 8));
            if (chained)
                m_fat[uint32_t(c)] = i + 1 == count ? 0xFFFFFFFFu : uint32_t(c + 1);
        }
        m_next = uint32_t(first + count);
        return first;
    }
    // The cluster the next allocation starts at; skip leaves clusters free.
    uint32_t next() const { return m_next; }
    void skip(uint32_t count) { m_next += count; }
    void setFat(uint32_t cluster, uint32_t value) { m_fat[cluster] = value; }
    void freeInBitmap(uint32_t cluster) { m_bitmap[(cluster - 2) / 8] &= uint8_t(~(1u << ((cluster - 2) % 8))); }

    void addRootEntries(const std::vector<uint8_t>& entries) { m_root.insert(m_root.end(), entries.begin(), entries.end()); }
    void writeAt(uint64_t offset, const std::vector<uint8_t>& bytes) { m_pieces[offset] = bytes; }
    void writeCluster(uint64_t cluster, uint64_t offset, const std::vector<uint8_t>& bytes)
    {
        writeAt(clusterOffset(cluster) + offset, bytes);
    }

    bool save(const std::string& path) const
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool ok = ::ftruncate(fd, off_t(m_volumeBytes)) == 0;
        auto put = [&](uint64_t off, const void* data, size_t len) {
            ok = ok && ::pwrite(fd, data, len, off_t(off)) == ssize_t(len);
        };
        const std::vector<uint8_t> region = bootRegion();
        put(0, region.data(), region.size());
        put(12 * 512, region.data(), region.size());
        uint32_t maxFat = m_fat.rbegin()->first;
        std::vector<uint8_t> fat((size_t(maxFat) + 1) * 4, 0);
        for (auto& [c, v] : m_fat)
            put32(fat, size_t(c) * 4, v);
        put(uint64_t(m_fatOffset) * 512, fat.data(), fat.size());
        put(clusterOffset(m_bitmapCluster), m_bitmap.data(), m_bitmap.size());
        put(clusterOffset(m_upcaseCluster), m_upcase.data(), m_upcase.size());
        std::vector<uint8_t> root(m_root);
        root.resize(std::min<size_t>(root.size(), size_t(m_rootClusters) * m_clusterSize));
        put(clusterOffset(m_rootCluster), root.data(), root.size());
        for (auto& [off, bytes] : m_pieces)
            put(off, bytes.data(), bytes.size());
        ::close(fd);
        return ok;
    }

private:
    static uint32_t checksum32(const uint8_t* data, size_t len, bool boot)
    {
        uint32_t sum = 0;
        for (size_t i = 0; i < len; ++i) {
            if (boot && (i == 106 || i == 107 || i == 112))
                continue;
            sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + data[i];
        }
        return sum;
    }

    std::vector<uint8_t> bootRegion() const
    {
        std::vector<uint8_t> r(12 * 512, 0);
        r[0] = 0xEB;
        r[1] = 0x76;
        r[2] = 0x90;
        std::memcpy(&r[3], "EXFAT   ", 8);
        put64(r, 72, m_volumeBytes / 512);
        put32(r, 80, m_fatOffset);
        put32(r, 84, m_fatLength);
        put32(r, 88, m_heapOffset);
        put32(r, 92, m_clusterCount);
        put32(r, 96, m_rootCluster);
        put32(r, 100, 0x1234ABCD);
        put16(r, 104, 0x0100);
        r[108] = 9;
        r[109] = uint8_t(m_clusterShift);
        r[110] = 1;
        r[111] = 0x80;
        r[112] = 0xFF;
        put16(r, 510, 0xAA55);
        for (int s = 1; s <= 8; ++s)
            put32(r, size_t(s) * 512 + 508, 0xAA550000u);
        const uint32_t sum = checksum32(r.data(), 11 * 512, true);
        for (size_t o = 11 * 512; o < 12 * 512; o += 4)
            put32(r, o, sum);
        return r;
    }

    uint64_t m_volumeBytes;
    unsigned m_clusterShift;
    uint32_t m_clusterSize = 0;
    uint32_t m_fatOffset = 0, m_fatLength = 0, m_heapOffset = 0, m_clusterCount = 0;
    uint32_t m_next = 2;
    uint32_t m_bitmapCluster = 0, m_upcaseCluster = 0, m_rootCluster = 0, m_rootClusters = 1;
    std::vector<uint8_t> m_bitmap, m_upcase, m_root;
    std::map<uint32_t, uint32_t> m_fat;
    std::map<uint64_t, std::vector<uint8_t>> m_pieces;
};

} // namespace exfattest
