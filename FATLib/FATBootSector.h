// The boot sectors of FAT32 and FAT16 volumes: the geometry both readers and the scans work from.
#pragma once

#include <cstdint>

#include "platform/ByteView.h"

// What the boot sector says, checked. Sector sizes are 512 to 4096 bytes and clusters a power of
// two of sectors, as the FAT format allows; anything else is refused before a buffer is sized by
// it.
struct FATBootGeometry {
    uint16_t BytesPerSector = 0;
    uint16_t ReservedSectors = 0;
    uint16_t RootEntries = 0;     // FAT16: entries of the fixed root directory; FAT32: 0
    uint32_t SectorsPerCluster = 0;
    uint32_t ClusterSize = 0;
    uint32_t FATSize = 0;         // sectors per FAT
    uint32_t TotalSectors = 0;
    uint32_t RootCluster = 0;     // FAT32 only
    uint8_t FATCount = 0;
    uint32_t ClusterBound = 0;    // total sectors / sectors per cluster: the end of sweeps
    uint32_t MaxCluster = 0;      // highest cluster number with both data and a FAT entry; < 2: none
    uint64_t FATOffset = 0;
    uint64_t RootDirOffset = 0;   // FAT16: the fixed root directory
    uint64_t DataOffset = 0;      // byte offset of cluster 2
};

// The first 512 bytes of a partition; false unless it is a FAT32 (or FAT16) boot sector whose
// geometry can be used.
bool ParseFAT32BootSector(platform::ByteView boot, FATBootGeometry& out);
bool ParseFAT16BootSector(platform::ByteView boot, FATBootGeometry& out);
