#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "DiskLib/DiskItem.h"

namespace {

struct SizeCase {
    uint64_t bytes;
    const char* mb;
    const char* gb;
};

// Decimal units; the last case shows the single-precision rounding the size stamps carry.
const SizeCase kSizes[] = {
    {0, "0.00", "0.00"},
    {512, "0.00", "0.00"},
    {16008609792ull, "16008.61", "16.01"},
    {1000204886016ull, "1000204.88", "1000.20"},
    {123456789012ull, "123456.79", "123.46"},
};

TEST(DiskItem, SizeTextsHaveTwoDecimalsInDecimalUnits)
{
    for (const auto& c : kSizes) {
        DiskItem d;
        d.MediaByteSize = c.bytes;
        d.MediaFreeSize = c.bytes;
        EXPECT_EQ(d.getMBSizeFormatString(), c.mb) << c.bytes;
        EXPECT_EQ(d.getGBSizeFormatString(), c.gb) << c.bytes;
        EXPECT_EQ(d.getFreeMBSizeFormatString(), c.mb) << c.bytes;
        EXPECT_EQ(d.getFreeGBSizeFormatString(), c.gb) << c.bytes;
    }
}

TEST(DiskItem, SizeTextsIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    DiskItem d;
    d.MediaByteSize = 16008609792ull;
    const std::string gb = d.getGBSizeFormatString();
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(gb, "16.01");
}

TEST(DiskItem, SizesAreComputedInSinglePrecision)
{
    DiskItem d;
    d.MediaByteSize = 123456789012ull;
    EXPECT_EQ(d.getGBSize(), static_cast<double>(static_cast<float>(123456789012ull) / 1e9f));
    EXPECT_NE(d.getGBSize(), 123456789012.0 / 1e9);
}

TEST(DiskItem, RootDirIsTheMountPathWithItsTrailingSlash)
{
    const std::pair<const char*, const char*> cases[] = {
        {"file:///", "/"},
        {"file:///media/user/USB STICK/", "/media/user/USB STICK/"},
        {"", ""},
        {"file://", ""},
        {"http://x/", ""},
    };
    for (const auto& [url, root] : cases) {
        DiskItem d;
        d.VolumePath = url;
        EXPECT_EQ(d.getRootDir(), root) << url;
    }
}

TEST(DiskItem, WholeDiskNameIsTheParentForAPartition)
{
    DiskItem p;
    p.BsdName = "nvme0n1p2";
    p.ParentBsdName = "nvme0n1";
    EXPECT_FALSE(p.isWholeDisk());
    EXPECT_EQ(p.wholeDiskName(), "nvme0n1");
    DiskItem d;
    d.BsdName = "sdj";
    EXPECT_TRUE(d.isWholeDisk());
    EXPECT_EQ(d.wholeDiskName(), "sdj");
}

} // namespace
