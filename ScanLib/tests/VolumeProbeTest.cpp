#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/RawDevice.h"
#include "ScanLib/VolumeProbe.h"
#include "testsupport/TestImages.h"

namespace {

struct Bpb {
    uint16_t bytesPerSector = 512;
    uint8_t sectorsPerCluster = 4;
    uint16_t reserved = 1;
    uint8_t fats = 2;
    uint16_t rootEntries = 512;
    uint16_t total16 = 0;
    uint16_t fatSize16 = 64;
    uint32_t total32 = 0;
    uint32_t fatSize32 = 0;
    bool signature = true;
};

void put16(std::vector<uint8_t>& s, size_t o, uint16_t v)
{
    s[o] = uint8_t(v);
    s[o + 1] = uint8_t(v >> 8);
}

void put32(std::vector<uint8_t>& s, size_t o, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[o + i] = uint8_t(v >> (8 * i));
}

std::vector<uint8_t> fatSector(const Bpb& b)
{
    std::vector<uint8_t> s(kVolumeProbeBytes, 0);
    std::memcpy(&s[3], "mkfs.fat", 8);
    put16(s, 11, b.bytesPerSector);
    s[13] = b.sectorsPerCluster;
    put16(s, 14, b.reserved);
    s[16] = b.fats;
    put16(s, 17, b.rootEntries);
    put16(s, 19, b.total16);
    put16(s, 22, b.fatSize16);
    put32(s, 32, b.total32);
    put32(s, 36, b.fatSize32);
    if (b.signature)
        put16(s, 510, 0xAA55);
    return s;
}

std::vector<uint8_t> withText(size_t at, const char* text)
{
    std::vector<uint8_t> s(kVolumeProbeBytes, 0);
    std::memcpy(&s[at], text, std::strlen(text));
    return s;
}

TEST(VolumeProbe, KindsFromTheFirstSectors)
{
    Bpb fat16;
    fat16.total32 = 200000; // 49,000-odd clusters of 4 sectors
    fat16.fatSize16 = 200;
    Bpb fat12;
    fat12.total16 = 8000;
    fat12.fatSize16 = 6;
    Bpb fat32;
    fat32.rootEntries = 0;
    fat32.fatSize16 = 0;
    fat32.total32 = 100000;
    fat32.fatSize32 = 800;
    fat32.reserved = 32;
    Bpb noSignature = fat32;
    noSignature.signature = false;
    Bpb oddSector = fat16;
    oddSector.bytesPerSector = 768;
    Bpb noClusters = fat16;
    noClusters.total32 = 100;
    Bpb zeroFats = fat16;
    zeroFats.fats = 0;
    Bpb noFat32Size = fat32;
    noFat32Size.fatSize32 = 0;

    struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* kind;
        const char* type;
    } cases[] = {
        {"ntfs", withText(3, "NTFS    "), "ntfs", "Windows NT File System (NTFS)"},
        {"exfat", withText(3, "EXFAT   "), "exfat", "ExFAT"},
        {"hfs+", withText(1024, "H+"), "hfs+", "Mac OS Extended"},
        {"hfsx", withText(1024, "HX"), "hfsx", "Mac OS Extended (Case-sensitive)"},
        {"fat32", fatSector(fat32), "msdos", "MS-DOS (FAT32)"},
        {"fat16", fatSector(fat16), "msdos", "MS-DOS (FAT16)"},
        {"fat12", fatSector(fat12), "msdos", "MS-DOS (FAT12)"},
        {"no boot signature", fatSector(noSignature), "", ""},
        {"sector size 768", fatSector(oddSector), "", ""},
        {"metadata beyond the volume", fatSector(noClusters), "", ""},
        {"no FATs", fatSector(zeroFats), "", ""},
        {"FAT32 without FAT size", fatSector(noFat32Size), "", ""},
        {"zeros", std::vector<uint8_t>(kVolumeProbeBytes, 0), "", ""},
        {"short", withText(3, "NTFS    "), "ntfs", "Windows NT File System (NTFS)"},
        {"too short for HFS", std::vector<uint8_t>(1025, 'H'), "", ""},
    };
    cases[13].bytes.resize(11);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VolumeProbe p = probeVolume(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(p.VolumeKind, c.kind);
        EXPECT_EQ(p.VolumeType, c.type);
    }
}

TEST(VolumeProbe, CommittedImages)
{
    struct {
        const char* image;
        const char* kind;
        const char* type;
    } cases[] = {
        {"ntfs_basic", "ntfs", "Windows NT File System (NTFS)"},
        {"fat32_basic", "msdos", "MS-DOS (FAT32)"},
        {"fat16_basic", "msdos", "MS-DOS (FAT16)"},
        {"exfat_basic", "exfat", "ExFAT"},
        {"hfsplus_basic", "hfs+", "Mac OS Extended"},
    };
    int found = 0;
    for (const auto& c : cases) {
        const std::string path = testsupport::unpackImage(c.image);
        if (path.empty())
            continue;
        ++found;
        SCOPED_TRACE(c.image);
        platform::FileDescriptor fd(platform::openPathReadOnly(path));
        std::vector<uint8_t> head(kVolumeProbeBytes);
        ASSERT_EQ(platform::preadFull(fd.get(), head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
        const VolumeProbe p = probeVolume(head.data(), head.size());
        EXPECT_EQ(p.VolumeKind, c.kind);
        EXPECT_EQ(p.VolumeType, c.type);
    }
    if (found == 0)
        GTEST_SKIP() << "no committed images";
}

} // namespace
