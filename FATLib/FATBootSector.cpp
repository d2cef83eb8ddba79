#include "FATLib/FATBootSector.h"

#include <algorithm>

namespace {

constexpr uint64_t kBootSize = 512;

bool isPowerOfTwo(uint32_t v)
{
    return v && (v & (v - 1)) == 0;
}

// The fields FAT32 and FAT16 share. False for a missing signature or impossible sizes.
bool readCommon(platform::ByteView boot, FATBootGeometry& g)
{
    if (!boot.has(0, kBootSize) || boot.le16(510) != 0xAA55)
        return false;
    g.BytesPerSector = boot.le16(11);
    g.SectorsPerCluster = boot.u8(13);
    g.ReservedSectors = boot.le16(14);
    g.FATCount = boot.u8(16);
    if (!isPowerOfTwo(g.BytesPerSector) || g.BytesPerSector < 512 || g.BytesPerSector > 4096)
        return false;
    if (!isPowerOfTwo(g.SectorsPerCluster) || g.SectorsPerCluster > 128)
        return false;
    g.ClusterSize = uint32_t(g.BytesPerSector) * g.SectorsPerCluster;
    g.FATOffset = uint64_t(g.ReservedSectors) * g.BytesPerSector;
    return true;
}

// Cluster bound, and the highest cluster that lies in the data area and has a FAT entry.
void finish(FATBootGeometry& g, uint32_t entryBytes, uint32_t reservedLimit)
{
    g.ClusterBound = g.TotalSectors / g.SectorsPerCluster;
    const uint64_t dataSector = g.DataOffset / g.BytesPerSector;
    const uint64_t clusters = g.TotalSectors > dataSector ? (g.TotalSectors - dataSector) / g.SectorsPerCluster : 0;
    const uint64_t fatEntries = uint64_t(g.FATSize) * g.BytesPerSector / entryBytes;
    uint64_t maxCluster = std::min<uint64_t>(clusters + 1, fatEntries ? fatEntries - 1 : 0);
    maxCluster = std::min<uint64_t>(maxCluster, reservedLimit);
    g.MaxCluster = static_cast<uint32_t>(maxCluster);
}

} // namespace

bool ParseFAT32BootSector(platform::ByteView boot, FATBootGeometry& out)
{
    FATBootGeometry g;
    if (!readCommon(boot, g) || !boot.equals(82, "FAT32", 5))
        return false;
    g.TotalSectors = boot.le32(32);
    g.FATSize = boot.le32(36);
    g.RootCluster = boot.le32(44);
    g.DataOffset = g.FATOffset + uint64_t(g.FATCount) * g.FATSize * g.BytesPerSector;
    g.RootDirOffset = 0;
    finish(g, 4, 0x0FFFFFEF);
    out = g;
    return true;
}

bool ParseFAT16BootSector(platform::ByteView boot, FATBootGeometry& out)
{
    FATBootGeometry g;
    if (!readCommon(boot, g) || !boot.equals(54, "FAT16", 5))
        return false;
    g.RootEntries = boot.le16(17);
    g.TotalSectors = boot.le32(32) ? boot.le32(32) : boot.le16(19);
    g.FATSize = boot.le16(22);
    g.RootDirOffset = g.FATOffset + uint64_t(g.FATCount) * g.FATSize * g.BytesPerSector;
    // The root directory fills whole sectors; cluster 2 starts at the next sector.
    const uint64_t rootBytes = uint64_t(g.RootEntries) * 32;
    g.DataOffset = g.RootDirOffset + (rootBytes + g.BytesPerSector - 1) / g.BytesPerSector * g.BytesPerSector;
    finish(g, 2, 0xFFEF);
    out = g;
    return true;
}
