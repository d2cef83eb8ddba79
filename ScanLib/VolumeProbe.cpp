#include "ScanLib/VolumeProbe.h"

#include "platform/ByteView.h"

namespace {

bool isPowerOfTwo(uint32_t v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// The FAT version by the rules of Microsoft's published FAT layout (fatgen103): a BPB without
// 16-bit FAT size and root entries is FAT32; otherwise the cluster count decides between FAT12 and FAT16.
const char* fatType(const platform::ByteView& boot)
{
    if (boot.le16(510) != 0xAA55)
        return nullptr;
    const uint32_t bytesPerSector = boot.le16(11);
    const uint32_t sectorsPerCluster = boot.u8(13);
    const uint32_t reserved = boot.le16(14);
    const uint32_t fats = boot.u8(16);
    const uint32_t rootEntries = boot.le16(17);
    const uint32_t fatSize16 = boot.le16(22);
    const uint32_t fatSize32 = boot.le32(36);
    if (bytesPerSector < 512 || bytesPerSector > 4096 || !isPowerOfTwo(bytesPerSector) ||
        !isPowerOfTwo(sectorsPerCluster) || reserved == 0 || fats == 0)
        return nullptr;
    if (fatSize16 == 0 && rootEntries == 0)
        return fatSize32 != 0 ? "MS-DOS (FAT32)" : nullptr;
    if (fatSize16 == 0)
        return nullptr;
    const uint64_t total = boot.le16(19) ? boot.le16(19) : boot.le32(32);
    const uint64_t rootSectors = (uint64_t(rootEntries) * 32 + bytesPerSector - 1) / bytesPerSector;
    const uint64_t meta = reserved + uint64_t(fats) * fatSize16 + rootSectors;
    if (total <= meta)
        return nullptr;
    const uint64_t clusters = (total - meta) / sectorsPerCluster;
    return clusters < 4085 ? "MS-DOS (FAT12)" : "MS-DOS (FAT16)";
}

} // namespace

VolumeProbe probeVolume(const uint8_t* data, size_t size)
{
    const platform::ByteView view(data, size);
    if (view.equals(3, "NTFS    ", 8))
        return {"ntfs", "Windows NT File System (NTFS)"};
    if (view.equals(3, "EXFAT   ", 8))
        return {"exfat", "ExFAT"};
    if (view.equals(1024, "H+", 2))
        return {"hfs+", "Mac OS Extended"};
    if (view.equals(1024, "HX", 2))
        return {"hfsx", "Mac OS Extended (Case-sensitive)"};
    if (const char* type = fatType(view.sub(0, 512)))
        return {"msdos", type};
    return {};
}
