#include <gtest/gtest.h>

#include "Preview/core/HexLayout.h"

namespace {

std::vector<uint8_t> bytes(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>('A' + i % 26);
    return v;
}

TEST(HexLayout, RowsFor0_20_1920And1921Bytes)
{
    const struct {
        size_t size;
        size_t rows;
        size_t lastRowDigits;
    } cases[] = {{0, 0, 0}, {20, 2, 8}, {1920, 120, 32}, {1921, 120, 32}};
    for (const auto& c : cases) {
        const std::vector<std::string> rows = hexRows(bytes(c.size));
        ASSERT_EQ(rows.size(), c.rows) << c.size;
        if (!rows.empty()) {
            EXPECT_EQ(rows.back().size(), c.lastRowDigits) << c.size;
        }
    }
}

TEST(HexLayout, RowTexts)
{
    const std::vector<std::string> rows = hexRows(bytes(20));
    EXPECT_EQ(rows[0], "4142434445464748494A4B4C4D4E4F50");
    EXPECT_EQ(rows[1], "51525354");
    EXPECT_EQ(hexLineText(0), "00000000");
    EXPECT_EQ(hexLineText(1), "00000016");
    EXPECT_EQ(hexLineText(119), "00001904");
    EXPECT_EQ(hexLineText(6250000), "100000000") << "eight digits or more stand as they are";
    EXPECT_EQ(hexPairsText(rows[0]), "41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50  ");
    EXPECT_EQ(hexPairsText(rows[1]), "51 52 53 54  ");
    EXPECT_EQ(hexDataText(rows[0]), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(hexDataText(rows[1]), "QRST");
    EXPECT_EQ(hexDataText(hexRows(std::vector<uint8_t>(16, 0))[0]), "................");
    EXPECT_EQ(hexDataText("41FF42"), "") << "a byte above 127 empties the cell";
    EXPECT_EQ(hexDataText("410942"), "A\tB") << "other control characters stay";
    EXPECT_EQ(hexWindowTitle("a.exe", 1921), "a.exe     (1.92 KB)");
}

TEST(HexLayout, HexTextToBytes)
{
    EXPECT_EQ(dataFormHexString("4a 4B"), std::vector<uint8_t>({0x4A, 0x4B}));
    EXPECT_FALSE(dataFormHexString(""));
    EXPECT_FALSE(dataFormHexString("   "));
    EXPECT_FALSE(dataFormHexString("ABC")) << "odd";
    EXPECT_FALSE(dataFormHexString("4G")) << "not a digit";
    EXPECT_EQ(hexStringFromData(bytes(3).data(), 3), "414243");
}

} // namespace
