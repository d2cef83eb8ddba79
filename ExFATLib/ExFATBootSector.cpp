#include "ExFATLib/ExFATBootSector.h"

namespace {
constexpr char kName[] = "EXFAT   ";
}

bool ParseExFATBootSector(platform::ByteView sector, ExFATBootSector& out)
{
    if (!sector.has(0, kExFATBootSectorSize) || !sector.equals(3, kName, 8) || sector.le16(510) != 0xAA55)
        return false;
    ExFATBootSector b;
    b.fatOffset = sector.le32(80);
    b.fatLength = sector.le32(84);
    b.clusterHeapOffset = sector.le32(88);
    b.clusterCount = sector.le32(92);
    b.rootDirCluster = sector.le32(96);
    b.bytesPerSectorShift = sector.u8(108);
    b.sectorsPerClusterShift = sector.u8(109);
    b.numberOfFats = sector.u8(110);
    if (b.numberOfFats != 1)
        return false;
    if (b.bytesPerSectorShift < kExFATMinSectorShift || b.bytesPerSectorShift > kExFATMaxSectorShift)
        return false;
    if (unsigned(b.bytesPerSectorShift) + b.sectorsPerClusterShift > kExFATMaxClusterShift)
        return false;
    out = b;
    return true;
}

uint32_t ExFATBootChecksum(platform::ByteView bytes, uint32_t sectorSize)
{
    uint32_t sum = 0;
    const uint64_t len = uint64_t(sectorSize) * 11;
    for (uint64_t i = 0; i < len && bytes.has(i, 1); ++i) {
        if (i == 106 || i == 107 || i == 112)
            continue;
        sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + bytes.u8(i);
    }
    return sum;
}
