// The exFAT main boot sector: the geometry a volume reader needs, read from the first 512 bytes
// of the partition.
#pragma once

#include <cstdint>

#include "platform/ByteView.h"

struct ExFATBootSector {
    uint32_t fatOffset = 0;        // sectors
    uint32_t fatLength = 0;        // sectors
    uint32_t clusterHeapOffset = 0; // sectors
    uint32_t clusterCount = 0;
    uint32_t rootDirCluster = 0;
    uint8_t bytesPerSectorShift = 0;
    uint8_t sectorsPerClusterShift = 0;
    uint8_t numberOfFats = 0;

    uint32_t sectorSize() const { return uint32_t(1) << bytesPerSectorShift; }
    uint32_t clusterSize() const { return sectorSize() << sectorsPerClusterShift; }
};

constexpr size_t kExFATBootSectorSize = 512;

// Sector sizes from 512 to 4096 bytes and clusters up to 32 MiB are all exFAT allows; larger shifts
// would overflow the sizes computed from them.
constexpr unsigned kExFATMinSectorShift = 9;
constexpr unsigned kExFATMaxSectorShift = 12;
constexpr unsigned kExFATMaxClusterShift = 25;

// True when sector holds "EXFAT   " at 3 and 0xAA55 at 510, names exactly one FAT and has shifts
// inside the limits above; out then holds its fields.
bool ParseExFATBootSector(platform::ByteView sector, ExFATBootSector& out);

// The boot-region checksum over bytes (the first 11 sectors of the region), skipping the volume
// flags and percent-in-use fields of the first sector, which change while the volume is in use.
uint32_t ExFATBootChecksum(platform::ByteView bytes, uint32_t sectorSize);
