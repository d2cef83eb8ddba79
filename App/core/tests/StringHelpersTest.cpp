#include <gtest/gtest.h>

#include <clocale>
#include <set>

#include "StringHelpers.h"

TEST(StringHelpers, SuffixKeepsTheDotAndLowerCases)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPG", ".jpg"}, {"a.tar.gz", ".gz"},   {"README", "readme"}, {"name.", "."},
        {".profile", ".profile"}, {"", ""},          {"A.B.JPEG", ".jpeg"}, {"Ärger.ÖL", ".öl"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(Suffix(in), out) << in;
}

TEST(StringHelpers, SuffixNDropsTheDot)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Photo.JPG", "jpg"}, {"name.", ""}, {"", ""}, {"README", "readme"}, {"ARCHIVE", "archive"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(SuffixN(in), out) << in;
}

TEST(StringHelpers, VerifyFileTypeNamesKnownExtensionsOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"x.JPG", ".jpg"},     {"x.jpeg", ".jpeg"}, {"x.pdf", ".pdf"},     {"x.abc", "unknown"},
        {"README", "unknown"}, {"x.", "unknown"},   {"song.M4A", ".m4a"}, {"a.tcw", ".tcw"},
        {"setup.exe", ".exe"}, {"lib.so", ".so"},   {"", "unknown"},       {"jpg", "unknown"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(VerifyFileType(in), out) << in;
}

TEST(StringHelpers, TheListsHoldTheKnownExtensions)
{
    const std::pair<ExtensionList, size_t> sizes[] = {
        {ExtensionList::Picture, 60}, {ExtensionList::Document, 63}, {ExtensionList::Archive, 62},
        {ExtensionList::Audio, 23},   {ExtensionList::Video, 30},    {ExtensionList::Other, 40},
    };
    std::set<std::string> distinct;
    for (auto [list, size] : sizes) {
        EXPECT_EQ(KnownExtensions(list).size(), size);
        for (const auto& e : KnownExtensions(list)) {
            distinct.insert(e);
            EXPECT_EQ(VerifyFileType("file" + e), e);
            EXPECT_EQ(e[0], '.');
        }
    }
    EXPECT_EQ(distinct.size(), 267u);
    std::set<std::string> picture(KnownExtensions(ExtensionList::Picture).begin(),
                                  KnownExtensions(ExtensionList::Picture).end());
    EXPECT_EQ(picture.size(), 53u);
}

TEST(StringHelpers, CreateFileNamePadsToSevenDigits)
{
    EXPECT_EQ(CreateFileName(".png", 12), "F0000012.png");
    EXPECT_EQ(CreateFileName(".jpg", 1), "F0000001.jpg");
    EXPECT_EQ(CreateFileName(".png", 12345678), "F12345678.png");
    EXPECT_EQ(CreateFileName("", 0), "F0000000");
}

TEST(StringHelpers, ByteRoundsInDecimalUnits)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0.00 byte"},
        {1000, "1000.00 byte"},
        {1001, "1.00 KB"},
        {1000000, "1000.00 KB"},
        {1000001, "1.00 MB"},
        {1500000, "1.50 MB"},
        {1000000000, "1000.00 MB"},
        {1000000001, "1.00 GB"},
        {1500000000, "1.50 GB"},
        {1005, "1.00 KB"},       // 1.005 is below the half in binary
        {1006, "1.01 KB"},
        {123456789012, "123.46 GB"},
        {18446744073709551615ull, "18446743552.00 GB"}, // the quotient in single precision
    };
    for (auto [n, text] : cases)
        EXPECT_EQ(byte(n), text) << n;
}

TEST(StringHelpers, MBHasNoDecimalsAndNoGB)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 byte"}, {1000, "1000 byte"}, {1001, "1 KB"}, {1500000, "2 MB"}, {2500000000, "2500 MB"},
    };
    for (auto [n, text] : cases)
        EXPECT_EQ(MB(n), text) << n;
}

TEST(StringHelpers, SizeTextsIgnoreTheProcessLocale)
{
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(byte(500110), "500.11 KB");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(StringHelpers, ShowLengCountsWideCharactersTwice)
{
    struct Case {
        const char* in;
        int width;
        const char* out;
    };
    const Case cases[] = {
        {"abcdefghijkl", 10, "abcde...hijkl"},
        {"abcdefghij", 10, "abcdefghij"},
        {"一二三四五六七八九十壹贰", 10, "一二...壹贰"},
        {"abc", 0, "..."},
        {"abc", 1, "..."},
        {"", 0, ""},
        {"ab", 2, "ab"},
        // Emoji count 2 and are never split between head and tail.
        {"😀😀😀😀😀😀", 8, "😀😀...😀😀"},
        {"a😀b😀c😀d", 6, "a😀...😀d"},
        {"ab😀cd", 4, "ab...cd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShowLeng(c.in, c.width), c.out) << c.in << " " << c.width;
}

TEST(StringHelpers, ShowLengNeverTakesTheFirstCharacterIntoTheTail)
{
    // A text of width 3 cut to 2: the head is empty (half 1 < 2) and the tail must not reach
    // back to the first character.
    EXPECT_EQ(ShowLeng("一x", 2), "...x");
}

TEST(StringHelpers, ExtractSplitsAtTheFirstOneCharacterSeparator)
{
    EXPECT_EQ(ExtractHeadStr("key=value=x", "="), "key");
    EXPECT_EQ(ExtractEndStr("key=value=x", "="), "value=x");
    EXPECT_EQ(ExtractHeadStr("no separator", "="), "no separator");
    EXPECT_EQ(ExtractEndStr("no separator", "="), "no separator");
    EXPECT_EQ(ExtractEndStr("ends=", "="), "");
    EXPECT_EQ(ExtractHeadStr("", "="), "");
    EXPECT_EQ(ExtractHeadStr("a==b", "=="), "a==b");
    EXPECT_EQ(ExtractHeadStr("年：月", "："), "年");
}
