// What the FAT benchmarks share to lay out their synthetic FAT32 volumes on disk (too large for
// the in-memory builder of the tests), and a guard that keeps the readers' log lines out of the
// benchmark tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/RawDevice.h"

namespace benchfat {

inline void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// One 32-byte short entry, dated 2025-01-01.
inline void entry(uint8_t* e, const char* name11, uint8_t attr, uint32_t cluster, uint32_t size)
{
    std::memcpy(e, name11, 11);
    e[11] = attr;
    put16(e + 20, static_cast<uint16_t>(cluster >> 16));
    put16(e + 24, 0x5A21);
    put16(e + 26, static_cast<uint16_t>(cluster));
    put32(e + 28, size);
}

// 512-byte sectors, two FATs, reserved sectors then the FATs then the data area.
struct Layout {
    uint32_t clusterSize;
    uint32_t clusters;
    uint32_t rootCluster;
    uint32_t reserved = 32;

    uint32_t fatSectors() const { return (clusters + 2) * 4 / 512 + 1; }
    uint64_t dataOffset() const { return (reserved + 2ull * fatSectors()) * 512; }
    int64_t clusterAt(uint32_t c) const { return static_cast<int64_t>(dataOffset() + uint64_t(c - 2) * clusterSize); }
    uint64_t volumeBytes() const { return dataOffset() + uint64_t(clusters) * clusterSize; }

    void writeBoot(int fd) const
    {
        std::vector<uint8_t> boot(512, 0);
        put16(&boot[11], 512);
        boot[13] = static_cast<uint8_t>(clusterSize / 512);
        put16(&boot[14], static_cast<uint16_t>(reserved));
        boot[16] = 2;
        put32(&boot[32], static_cast<uint32_t>(dataOffset() / 512) + clusters * (clusterSize / 512));
        put32(&boot[36], fatSectors());
        put32(&boot[44], rootCluster);
        std::memcpy(&boot[82], "FAT32   ", 8);
        put16(&boot[510], 0xAA55);
        platform::pwriteFull(fd, boot.data(), boot.size(), 0);
    }
    // A FAT with its two reserved entries set.
    std::vector<uint8_t> newFAT() const
    {
        std::vector<uint8_t> fat(size_t(fatSectors()) * 512, 0);
        put32(&fat[0], 0x0FFFFFF8);
        put32(&fat[4], 0x0FFFFFFF);
        return fat;
    }
    void writeFATs(int fd, const std::vector<uint8_t>& fat) const
    {
        for (int copy = 0; copy < 2; ++copy)
            platform::pwriteFull(fd, fat.data(), fat.size(), (reserved + int64_t(copy) * fatSectors()) * 512);
    }
};

// Sends standard output and error to /dev/null while it lives.
struct Quiet {
    Quiet() : out(::dup(1)), err(::dup(2))
    {
        std::fflush(nullptr);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::close(null);
    }
    ~Quiet()
    {
        std::fflush(nullptr);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::close(out);
        ::close(err);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    int out, err;
};

} // namespace benchfat
