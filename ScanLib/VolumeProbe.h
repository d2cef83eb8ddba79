// Tells a volume's kind from its first sectors, for drivers that are handed an image file rather
// than a disk that disk detection described: the NTFS and exFAT OEM names, the FAT BPB, and the
// HFS+ / HFSX volume header signature.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct VolumeProbe {
    std::string VolumeKind; // "ntfs", "exfat", "msdos", "hfs+", "hfsx"; "" when nothing matched
    std::string VolumeType; // as disk detection names it: "MS-DOS (FAT32)", "ExFAT", ...
};

// How many bytes from the volume's start the probe looks at.
inline constexpr size_t kVolumeProbeBytes = 1536;

VolumeProbe probeVolume(const uint8_t* data, size_t size);
