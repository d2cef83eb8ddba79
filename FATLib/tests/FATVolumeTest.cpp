#include <gtest/gtest.h>

#include <vector>

#include "FATLib/FAT16Volume.h"
#include "FATLib/FAT32Volume.h"
#include "FATLib/tests/FATImageBuilder.h"
#include "testsupport/TestImages.h"

namespace {

using fattest::FATImageBuilder;

class FAT32VolumeFixture : public ::testing::Test {
protected:
    FAT32VolumeFixture() : image(false, 200) {}
    void TearDown() override { platform::clearDevicePathOverrides(); }
    CFAT32Volume& open(const std::wstring& root = L"/mnt/card/")
    {
        image.install(dir.file("fat32.img"), "fatv");
        volume = std::make_unique<CFAT32Volume>("fatv", root);
        EXPECT_TRUE(volume->IsOpened());
        return *volume;
    }
    platform::ByteView entryAt(uint32_t cluster, uint32_t index) const
    {
        return platform::ByteView(image.bytes.data() + image.entryOffset(cluster, index), 32);
    }

    testsupport::TempDir dir;
    FATImageBuilder image;
    std::unique_ptr<CFAT32Volume> volume;
};

TEST_F(FAT32VolumeFixture, ChainsEndWhereTheFATSays)
{
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint32_t>> fat;
        uint32_t size;
        bool ok;
        size_t length;
    } cases[] = {
        {"end of chain", {{10, 11}, {11, 0x0FFFFFFF}}, 0, true, 2},
        {"end mark 0x0FFFFFF8", {{10, 0x0FFFFFF8}}, 0, true, 1},
        {"bad cluster", {{10, 11}, {11, 0x0FFFFFF7}}, 0, false, 0},
        {"free entry", {{10, 11}, {11, 0}}, 0, false, 0},
        {"top bits set", {{10, 0x1000000B}}, 0, false, 0},
        {"points at itself", {{10, 10}}, 0, false, 0},
        {"cycle of three", {{10, 11}, {11, 12}, {12, 10}}, 0, false, 0},
        {"past the last cluster", {{10, 5000}}, 0, false, 0},
        {"longer than the size needs", {{10, 11}, {11, 0x0FFFFFFF}}, 512, false, 0},
        {"as long as the size needs", {{10, 11}, {11, 0x0FFFFFFF}}, 1000, true, 2},
    };
    for (const auto& c : cases) {
        image = FATImageBuilder(false, 200);
        for (auto [cluster, value] : c.fat)
            image.setFAT(cluster, value);
        CFAT32Volume& v = open();
        std::vector<uint32_t> list;
        EXPECT_EQ(v.GetFileClusterList(10, list, c.size), c.ok) << c.what;
        EXPECT_EQ(list.size(), c.length) << c.what;
    }
}

// The boot sector claims 2^32 sectors and a FAT for all of them; the device is 100 KiB. A cycle
// ends after as many clusters as the device holds, not after the claimed count.
TEST_F(FAT32VolumeFixture, CycleEndsOnAVolumeClaimingAHugeGeometry)
{
    image.put32(32, 0xFFFFFFFF);
    image.put32(36, 0x00FFFFFF);
    image.setFAT(10, 11);
    image.setFAT(11, 10);
    CFAT32Volume& v = open();
    EXPECT_GT(v.GetMaxCluster(), 0x0FFFFF00u);
    std::vector<uint32_t> list;
    EXPECT_FALSE(v.GetFileClusterList(10, list, 0));
}

TEST_F(FAT32VolumeFixture, ChainOfAFirstClusterOutsideTheVolumeFails)
{
    CFAT32Volume& v = open();
    std::vector<uint32_t> list;
    EXPECT_FALSE(v.GetFileClusterList(0, list, 0));
    EXPECT_FALSE(v.GetFileClusterList(1, list, 0));
    EXPECT_FALSE(v.GetFileClusterList(0x0FFFFFFF, list, 0));
    EXPECT_TRUE(list.empty());
}

TEST_F(FAT32VolumeFixture, RecoverPercent)
{
    // 4 clusters of 512 bytes from cluster 20; cluster 22 is taken by another file.
    image.setFAT(22, 0x0FFFFFFF);
    image.entry(2, 0, "\xE5" "ELETED BIN", 0x20, 20, 2048);
    image.entry(2, 1, "\xE5" "LLFREE BIN", 0x20, 30, 2048);
    image.entry(2, 2, "\xE5" "MPTY   BIN", 0x20, 40, 0);
    image.chain({50, 51, 52});
    image.entry(2, 3, "LIVE    BIN", 0x20, 50, 1536);
    image.entry(2, 4, "SHORT   BIN", 0x20, 50, 1024);
    image.entry(2, 5, "LONG    BIN", 0x20, 50, 2000);
    CFAT32Volume& v = open();
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 0)), 75);
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 1)), 99) << "all free, high word 0";
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 2)), 99) << "no clusters at all";
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 3)), 100);
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 4)), 0) << "chain one cluster longer than the size";
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 5)), 0) << "chain one cluster shorter than the size";
}

TEST_F(FAT32VolumeFixture, AllFreeWithAHighWordGivesHundred)
{
    // A FAT long enough to hold cluster 0x10005; the clusters themselves need not exist.
    image = FATImageBuilder(false, 200, 1, 520);
    image.entry(2, 0, "\xE5" "IGH    BIN", 0x20, 0x10005, 1024);
    CFAT32Volume& v = open();
    EXPECT_EQ(v.GetRecoverPercent(entryAt(2, 0)), 100);
}

TEST_F(FAT32VolumeFixture, FindPathCluster)
{
    image.entry(2, 0, "DOCS       ", 0x10, 3, 0);
    image.dots(3, 0);
    const char* sub = "SUB~1      ";
    image.longName(3, 2, 0x41, FATImageBuilder::checksum(sub), u"Sub Folder");
    image.entry(3, 3, sub, 0x10, 4, 0);
    image.dots(4, 3);
    image.chain({3});
    image.chain({4});
    CFAT32Volume& v = open(L"/mnt/card/");
    EXPECT_EQ(v.FindPathCluster(L"/mnt/card/"), 2u);
    EXPECT_EQ(v.FindPathCluster(L"/mnt/card/DOCS"), 3u);
    EXPECT_EQ(v.FindPathCluster(L"/mnt/card/docs/sub folder"), 4u);
    EXPECT_EQ(v.FindPathCluster(L"/mnt/card/NOPE"), CFAT32Volume::kNoCluster);
    EXPECT_EQ(v.FindPathCluster(L"/mnt"), CFAT32Volume::kNoCluster);
}

TEST_F(FAT32VolumeFixture, ReadsClustersOnlyWhereTheyAre)
{
    image.fill(5, 0xAB);
    CFAT32Volume& v = open();
    std::vector<uint8_t> buf(512);
    ASSERT_TRUE(v.ReadCluster(5, buf.data(), 512));
    EXPECT_EQ(buf[0], 0xAB);
    EXPECT_EQ(buf[511], 0xAB);
    EXPECT_FALSE(v.ReadCluster(1, buf.data(), 512));
    EXPECT_FALSE(v.ReadCluster(5, nullptr, 512));
    EXPECT_FALSE(v.ReadCluster(5, buf.data(), 0));
    EXPECT_FALSE(v.ReadCluster(201 + 2, buf.data(), 512)) << "past the end of the image";
}

TEST(FAT32Volume, DoesNotOpenWhatIsNoFAT32)
{
    testsupport::TempDir dir;
    FATImageBuilder fat16(true, 100);
    fat16.install(dir.file("fat16.img"), "notfat32");
    CFAT32Volume v("notfat32", L"/");
    EXPECT_FALSE(v.IsOpened());
    EXPECT_EQ(v.GetClusterBound(), 0u);
    std::vector<uint8_t> buf(512);
    EXPECT_FALSE(v.ReadCluster(2, buf.data(), 512));
    CFAT32Volume missing("no-such-device-xyz", L"/");
    EXPECT_FALSE(missing.IsOpened());
    platform::clearDevicePathOverrides();
}

TEST(FAT16Volume, RootDirectoryChainsAndLookup)
{
    testsupport::TempDir dir;
    FATImageBuilder image(true, 100);
    image.entry(0, 0, "VELMOR     ", 0x08, 0, 0);
    image.entry(0, 1, "DOCS       ", 0x10, 3, 0);
    image.dots(3, 0);
    image.chain({3});
    image.entry(3, 2, "INNER      ", 0x10, 4, 0);
    image.dots(4, 3);
    image.setFAT(10, 11);
    image.setFAT(11, 12);
    image.setFAT(12, 10);
    image.install(dir.file("fat16.img"), "fat16v");
    CFAT16Volume v("fat16v", L"/mnt/f16/");
    ASSERT_TRUE(v.IsOpened());
    uint32_t count = 0;
    const std::vector<uint8_t> root = v.ReadRootDir(count);
    EXPECT_EQ(count, 32u);
    EXPECT_EQ(root.size(), 32u * 32u);
    EXPECT_EQ(v.FindPathCluster(L"/mnt/f16/DOCS"), 3u);
    EXPECT_EQ(v.FindPathCluster(L"/mnt/f16/DOCS/INNER"), 4u);
    EXPECT_EQ(v.FindPathCluster(L"/mnt/f16/docs"), CFAT16Volume::kNoCluster) << "compared exactly";
    EXPECT_EQ(v.FindPathCluster(L"/mnt/f16/"), CFAT16Volume::kNoCluster);
    std::vector<uint16_t> list;
    EXPECT_FALSE(v.GetFileClusterList(10, list, 0)) << "a cycle ends";
    EXPECT_TRUE(v.GetFileClusterList(3, list, 0));
    EXPECT_EQ(list.size(), 1u);
    platform::clearDevicePathOverrides();
}

} // namespace
