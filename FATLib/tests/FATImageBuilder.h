// Small FAT32 and FAT16 volumes built in memory for tests that need damage no formatting tool
// makes: cycles, entries pointing at ancestors, chosen checksums. Written to a temporary image
// file that the platform layer serves under a device name.
#pragma once

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/RawDevice.h"

namespace fattest {

class FATImageBuilder {
public:
    // clusters: data clusters (2 .. clusters + 1); fatSectors 0: just enough for them.
    FATImageBuilder(bool fat16, uint32_t clusters, uint32_t sectorsPerCluster = 1, uint32_t fatSectors = 0,
                    uint8_t fatCount = 2)
        : m_fat16(fat16), m_clusters(clusters), m_spc(sectorsPerCluster), m_fatCount(fatCount)
    {
        const uint32_t entryBytes = fat16 ? 2 : 4;
        m_fatSectors = fatSectors ? fatSectors : ((clusters + 2) * entryBytes + 511) / 512;
        m_reserved = fat16 ? 1 : 32;
        m_rootSectors = fat16 ? 2 : 0; // 32 root entries on FAT16
        m_dataSector = m_reserved + uint32_t(fatCount) * m_fatSectors + m_rootSectors;
        m_totalSectors = m_dataSector + clusters * sectorsPerCluster;
        bytes.assign(size_t(m_totalSectors) * 512, 0);
        uint8_t* b = bytes.data();
        b[0] = 0xEB;
        put16(11, 512);
        b[13] = static_cast<uint8_t>(sectorsPerCluster);
        put16(14, static_cast<uint16_t>(m_reserved));
        b[16] = fatCount;
        if (fat16) {
            put16(17, 32);
            if (m_totalSectors < 0x10000)
                put16(19, static_cast<uint16_t>(m_totalSectors));
            else
                put32(32, m_totalSectors);
            put16(22, static_cast<uint16_t>(m_fatSectors));
            std::memcpy(b + 54, "FAT16   ", 8);
        } else {
            put32(32, m_totalSectors);
            put32(36, m_fatSectors);
            put32(44, 2);
            std::memcpy(b + 82, "FAT32   ", 8);
        }
        put16(510, 0xAA55);
        setFAT(0, fat16 ? 0xFFF8 : 0x0FFFFFF8);
        setFAT(1, fat16 ? 0xFFFF : 0x0FFFFFFF);
        if (!fat16)
            setFAT(2, 0x0FFFFFFF); // the root folder
    }

    uint32_t clusterSize() const { return 512 * m_spc; }
    uint64_t fatOffset() const { return uint64_t(m_reserved) * 512; }
    uint64_t dataOffset() const { return uint64_t(m_dataSector) * 512; }
    uint64_t rootDirOffset() const { return fatOffset() + uint64_t(m_fatCount) * m_fatSectors * 512; }

    void setFAT(uint32_t cluster, uint32_t value)
    {
        for (uint8_t f = 0; f < m_fatCount; ++f) {
            const uint64_t base = fatOffset() + uint64_t(f) * m_fatSectors * 512;
            if (m_fat16)
                put16(base + cluster * 2, static_cast<uint16_t>(value));
            else
                put32(base + uint64_t(cluster) * 4, value);
        }
    }
    // A chain through the given clusters, ending with an end-of-chain mark.
    void chain(const std::vector<uint32_t>& clusters)
    {
        for (size_t i = 0; i < clusters.size(); ++i)
            setFAT(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : (m_fat16 ? 0xFFFF : 0x0FFFFFFF));
    }

    // Offset of entry index of a folder cluster (cluster 0: the FAT16 fixed root directory).
    uint64_t entryOffset(uint32_t cluster, uint32_t index) const
    {
        const uint64_t base = cluster == 0 ? rootDirOffset() : dataOffset() + uint64_t(cluster - 2) * clusterSize();
        return base + uint64_t(index) * 32;
    }
    // A short entry; name11 is the blank-padded 8.3 name as stored.
    void entry(uint32_t cluster, uint32_t index, const char* name11, uint8_t attr, uint32_t first, uint32_t size,
               uint16_t date = 0x5A21, uint16_t time = 0x6C20)
    {
        const uint64_t o = entryOffset(cluster, index);
        std::memcpy(bytes.data() + o, name11, 11);
        bytes[o + 11] = attr;
        put16(o + 20, static_cast<uint16_t>(first >> 16));
        put16(o + 22, time);
        put16(o + 24, date);
        put16(o + 26, static_cast<uint16_t>(first));
        put32(o + 28, size);
    }
    // "." and ".." of a folder.
    void dots(uint32_t cluster, uint32_t parent)
    {
        entry(cluster, 0, ".          ", 0x10, cluster, 0);
        entry(cluster, 1, "..         ", 0x10, parent, 0);
    }
    // One long-name entry holding up to 13 units of name (padded with 0x0000 then 0xFFFF).
    void longName(uint32_t cluster, uint32_t index, uint8_t order, uint8_t checksum, const std::u16string& part)
    {
        static const size_t offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        const uint64_t o = entryOffset(cluster, index);
        bytes[o] = order;
        bytes[o + 11] = 0x0F;
        bytes[o + 13] = checksum;
        for (size_t i = 0; i < 13; ++i) {
            const uint16_t u = i < part.size() ? part[i] : i == part.size() ? 0x0000 : 0xFFFF;
            put16(o + offsets[i], u);
        }
    }
    void fill(uint32_t cluster, uint8_t value)
    {
        std::memset(bytes.data() + dataOffset() + uint64_t(cluster - 2) * clusterSize(), value, clusterSize());
    }

    static uint8_t checksum(const char* name11)
    {
        uint8_t sum = 0;
        for (int i = 0; i < 11; ++i)
            sum = static_cast<uint8_t>(((sum & 1) ? 0x80 : 0) + (sum >> 1) + static_cast<uint8_t>(name11[i]));
        return sum;
    }

    // Writes the image and points bsdName at it.
    void install(const std::string& path, const std::string& bsdName) const
    {
        platform::FileDescriptor fd(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        if (fd.valid())
            platform::pwriteFull(fd.get(), bytes.data(), bytes.size(), 0);
        platform::setDevicePathOverride(bsdName, path);
    }

    void put16(uint64_t o, uint16_t v)
    {
        bytes[o] = static_cast<uint8_t>(v);
        bytes[o + 1] = static_cast<uint8_t>(v >> 8);
    }
    void put32(uint64_t o, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[o + i] = static_cast<uint8_t>(v >> (8 * i));
    }

    std::vector<uint8_t> bytes;

private:
    bool m_fat16;
    uint32_t m_clusters, m_spc;
    uint8_t m_fatCount;
    uint32_t m_fatSectors = 0, m_reserved = 0, m_rootSectors = 0, m_dataSector = 0, m_totalSectors = 0;
};

} // namespace fattest
