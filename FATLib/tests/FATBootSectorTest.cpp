#include <gtest/gtest.h>

#include <functional>

#include "FATLib/FATBootSector.h"
#include "FATLib/tests/FATImageBuilder.h"

namespace {

using fattest::FATImageBuilder;

struct BootCase {
    const char* what;
    std::function<void(FATImageBuilder&)> damage;
    bool opens;
};

TEST(FAT32BootSector, RefusesWhatCannotBeUsed)
{
    const BootCase cases[] = {
        {"as made", [](FATImageBuilder&) {}, true},
        {"0 sectors per cluster", [](FATImageBuilder& b) { b.bytes[13] = 0; }, false},
        {"3 sectors per cluster", [](FATImageBuilder& b) { b.bytes[13] = 3; }, false},
        {"0 bytes per sector", [](FATImageBuilder& b) { b.put16(11, 0); }, false},
        {"1000 bytes per sector", [](FATImageBuilder& b) { b.put16(11, 1000); }, false},
        {"no FAT32 text", [](FATImageBuilder& b) { b.bytes[82] = 'X'; }, false},
        {"no 0xAA55", [](FATImageBuilder& b) { b.put16(510, 0x55AA); }, false},
    };
    for (const auto& c : cases) {
        FATImageBuilder b(false, 100);
        c.damage(b);
        FATBootGeometry g;
        EXPECT_EQ(ParseFAT32BootSector(platform::ByteView(b.bytes.data(), 512), g), c.opens) << c.what;
    }
    FATBootGeometry g;
    FATImageBuilder b(false, 100);
    EXPECT_FALSE(ParseFAT32BootSector(platform::ByteView(b.bytes.data(), 511), g)) << "short boot sector";
    EXPECT_FALSE(ParseFAT16BootSector(platform::ByteView(b.bytes.data(), 512), g)) << "FAT32 read as FAT16";
}

TEST(FAT32BootSector, Geometry)
{
    FATImageBuilder b(false, 100, 2);
    FATBootGeometry g;
    ASSERT_TRUE(ParseFAT32BootSector(platform::ByteView(b.bytes.data(), 512), g));
    EXPECT_EQ(g.ClusterSize, 1024u);
    EXPECT_EQ(g.RootCluster, 2u);
    EXPECT_EQ(g.FATOffset, b.fatOffset());
    EXPECT_EQ(g.DataOffset, b.dataOffset());
    EXPECT_EQ(g.ClusterBound, g.TotalSectors / 2);
    EXPECT_EQ(g.MaxCluster, 101u);
}

TEST(FAT32BootSector, OneFATPutsClusterTwoRightAfterIt)
{
    FATImageBuilder b(false, 100, 1, 0, 1);
    FATBootGeometry g;
    ASSERT_TRUE(ParseFAT32BootSector(platform::ByteView(b.bytes.data(), 512), g));
    EXPECT_EQ(g.DataOffset, g.FATOffset + uint64_t(g.FATSize) * 512);
    EXPECT_EQ(g.DataOffset, b.dataOffset());
}

TEST(FAT16BootSector, Geometry)
{
    FATImageBuilder b(true, 100);
    FATBootGeometry g;
    ASSERT_TRUE(ParseFAT16BootSector(platform::ByteView(b.bytes.data(), 512), g));
    EXPECT_EQ(g.RootEntries, 32u);
    EXPECT_EQ(g.RootDirOffset, b.rootDirOffset());
    EXPECT_EQ(g.DataOffset, b.dataOffset());
    // The 32-bit total stands when it is set.
    b.put32(32, g.TotalSectors + 50);
    ASSERT_TRUE(ParseFAT16BootSector(platform::ByteView(b.bytes.data(), 512), g));
    EXPECT_EQ(g.ClusterBound, (b.bytes.size() / 512) + 50);
    // FAT12 does not open.
    std::memcpy(b.bytes.data() + 54, "FAT12   ", 8);
    EXPECT_FALSE(ParseFAT16BootSector(platform::ByteView(b.bytes.data(), 512), g));
}

} // namespace
