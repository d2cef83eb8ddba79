#include <gtest/gtest.h>

#include <cmath>

#include "EncodingHelpers.h"

namespace {
std::string encode(const std::string& s)
{
    return base64_encode(reinterpret_cast<const unsigned char*>(s.data()), static_cast<int32_t>(s.size()));
}
std::string decode(const std::string& s) { return base64_decode(s.data(), static_cast<int32_t>(s.size())); }
} // namespace

TEST(Base64, EncodesTheRfc4648Vectors)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, coded] : cases) {
        EXPECT_EQ(encode(plain), coded);
        EXPECT_EQ(decode(coded), plain);
    }
    EXPECT_EQ(encode(std::string("\xFF\xFE\x00", 3)), "//4A");
    EXPECT_EQ(encode(std::string(1000, 'x')).find('\n'), std::string::npos);
}

TEST(Base64, DecodingStopsQuietly)
{
    EXPECT_EQ(decode("Zm9v=Zm9v"), "foo");
    EXPECT_EQ(decode("Zg"), "f");
    EXPECT_EQ(decode("Z"), "");
    EXPECT_EQ(decode("Zm9v Zm9v"), "foo");
    EXPECT_EQ(base64_decode("Zm9vYmFy", 4), "foo");
    EXPECT_EQ(base64_decode(nullptr, 4), "");
}

TEST(OleDate, Encodes)
{
    EXPECT_DOUBLE_EQ(ole_date_encode(1899, 12, 30, 0, 0, 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(ole_date_encode(1900, 1, 1, 12, 0, 0, 0), 2.5);
    EXPECT_DOUBLE_EQ(ole_date_encode(2019, 2, 29, 0, 0, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(ole_date_encode(2020, 2, 29, 0, 0, 0, 0), 43890.0);
    EXPECT_DOUBLE_EQ(ole_date_encode(2020, 1, 2, 18, 0, 0, 0), 43832.75);
    EXPECT_DOUBLE_EQ(ole_date_encode(2020, 1, 2, 24, 0, 0, 0), 43832.0); // invalid time dropped
    EXPECT_DOUBLE_EQ(ole_date_encode(100, 1, 1, 0, 0, 0, 0), -657434.0);
    EXPECT_DOUBLE_EQ(ole_date_encode(0, 1, 1, 0, 0, 0, 0), 1.0);
}

TEST(OleDate, Decodes)
{
    struct Case {
        double date;
        bool result;
        uint16_t y, mo, d, h, mi, s, ms;
    };
    const Case cases[] = {
        {2.5, false, 1900, 1, 1, 12, 0, 0, 0},
        {43831.0, false, 2020, 1, 1, 0, 0, 0, 0},
        {43832.75, true, 2020, 1, 2, 18, 0, 0, 0},
        {43890.0, true, 2020, 2, 29, 0, 0, 0, 0},
        {44196.0, false, 2020, 12, 31, 0, 0, 0, 0},
        {-657434.0, false, 100, 1, 1, 0, 0, 0, 0},
        {2958465.0, false, 9999, 12, 31, 0, 0, 0, 0},
        {36526.0, false, 2000, 1, 1, 0, 0, 0, 0},
        {36525.0, false, 1999, 12, 31, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint16_t y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        const bool r = ole_date_decode(c.date, y, mo, d, h, mi, s, ms);
        EXPECT_EQ(r, c.result) << c.date;
        EXPECT_EQ(std::vector<uint16_t>({y, mo, d, h, mi, s, ms}),
                  std::vector<uint16_t>({c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
            << c.date;
    }
    uint16_t y = 7, mo = 7, d = 7, h = 7, mi = 7, s = 7, ms = 7;
    EXPECT_FALSE(ole_date_decode(2958467.0, y, mo, d, h, mi, s, ms));
    EXPECT_FALSE(ole_date_decode(NAN, y, mo, d, h, mi, s, ms));
    EXPECT_EQ(y, 7);
}

TEST(OleDate, DivModShort)
{
    int16_t q = 0, r = 0;
    EXPECT_EQ(div_mod_short(-7, 2, q, r), -3);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(div_mod_short(7, 0, q, r), 0); // no division by zero
    EXPECT_EQ(div_mod_short(INT32_MIN, -1, q, r), 0); // no overflow trap
}
