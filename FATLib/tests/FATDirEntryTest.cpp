#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FATLib/FATDirEntry.h"
#include "FATLib/tests/FATImageBuilder.h"

namespace {

// A buffer of n entries.
struct Entries {
    explicit Entries(size_t n) : bytes(n * 32, 0) {}
    platform::ByteView view() const { return platform::ByteView(bytes.data(), bytes.size()); }
    void shortEntry(size_t i, const char* name11, uint8_t attr = 0x20)
    {
        std::memcpy(&bytes[i * 32], name11, 11);
        bytes[i * 32 + 11] = attr;
    }
    void longEntry(size_t i, uint8_t checksum, const std::vector<uint16_t>& units)
    {
        static const size_t offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        bytes[i * 32] = 0x41;
        bytes[i * 32 + 11] = 0x0F;
        bytes[i * 32 + 13] = checksum;
        for (size_t u = 0; u < 13; ++u) {
            const uint16_t v = u < units.size() ? units[u] : u == units.size() ? 0x0000 : 0xFFFF;
            bytes[i * 32 + offsets[u]] = static_cast<uint8_t>(v);
            bytes[i * 32 + offsets[u] + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    std::vector<uint8_t> bytes;
};

std::vector<uint16_t> units(const char16_t* s)
{
    std::vector<uint16_t> v;
    for (; *s; ++s)
        v.push_back(*s);
    return v;
}

TEST(FATDirEntry, ShortNames)
{
    struct Case {
        const char* name11;
        uint8_t attr;
        uint8_t caseBits; // byte 12: 0x08 base in lower case, 0x10 extension in lower case
        const char* text;
    } cases[] = {
        {"README     ", 0x20, 0, "README"},
        {"FOO     TXT", 0x20, 0, "FOO.TXT"},
        {"DOCS       ", 0x10, 0, "DOCS"},
        {"DOCS    EXT", 0x10, 0, "DOCS"},
        {"\xE5OO     TXT", 0x20, 0, "_OO.TXT"},
        {"A B     C D", 0x20, 0, "A.C"},
        {"PHOTO2  JPG", 0x20, 0x18, "photo2.jpg"},
        {"PHOTO2  JPG", 0x20, 0x08, "photo2.JPG"},
        {"PHOTO2  JPG", 0x20, 0x10, "PHOTO2.jpg"},
        {"\xE5HOTO2  JPG", 0x20, 0x18, "_hoto2.jpg"},
        {"DEEP       ", 0x10, 0x08, "deep"},
        {"MY_1-2~3TX ", 0x20, 0x18, "my_1-2~3.tx"},
        {"\x80" "ABC    TXT", 0x20, 0x18, "\x80" "abc.txt"}, // only A-Z change, code-page bytes stay
        {"README  TXT", 0x20, 0xE7, "README.TXT"},          // the other bits of the byte mean nothing here
    };
    for (const auto& c : cases) {
        Entries e(1);
        e.shortEntry(0, c.name11, c.attr);
        e.bytes[12] = c.caseBits;
        EXPECT_EQ(fat::DirEntry(e.view(), 0).shortName(), c.text) << c.name11 << " " << int(c.caseBits);
    }
}

TEST(FATDirEntry, TimeText)
{
    EXPECT_EQ(fat::TimeString(0x5A21, 0x6C20), "2025/1/1 13:33");
    EXPECT_EQ(fat::TimeString(0, 0), "1980/0/0 0:0");
}

// The long name stands only when its checksum is the short entry's; a deleted short entry may
// have started with any byte a short name can start with.
TEST(FATLongName, ChecksumRule)
{
    const char* live = "PHOTO~1 JPG";
    const uint8_t liveSum = fattest::FATImageBuilder::checksum(live);
    char deleted[12];
    std::memcpy(deleted, live, 12);
    deleted[0] = '\xE5';
    char lowerFirst[12];
    std::memcpy(lowerFirst, live, 12);
    lowerFirst[0] = 'p'; // no live short name starts with a lower-case letter
    const uint8_t lowerSum = fattest::FATImageBuilder::checksum(lowerFirst);
    bool lowerSumIsLegalForSomeByte = false;
    for (unsigned b = 0; b < 256; ++b) {
        char other[12];
        std::memcpy(other, live, 12);
        other[0] = static_cast<char>(b);
        if (fat::isShortNameFirstByte(static_cast<uint8_t>(b)) && fattest::FATImageBuilder::checksum(other) == lowerSum)
            lowerSumIsLegalForSomeByte = true;
    }
    ASSERT_FALSE(lowerSumIsLegalForSomeByte);

    struct Case {
        const char* what;
        const char* shortName;
        uint8_t sum;
        const wchar_t* name;
    } cases[] = {
        {"matching", live, liveSum, L"photo.jpg"},
        {"mismatching", live, static_cast<uint8_t>(liveSum + 1), L""},
        {"deleted, the first byte overwritten", deleted, liveSum, L"photo.jpg"},
        {"deleted, only a lower-case first byte would match", deleted, lowerSum, L""},
    };
    for (const auto& c : cases) {
        Entries e(2);
        e.longEntry(0, c.sum, units(u"photo.jpg"));
        e.shortEntry(1, c.shortName);
        EXPECT_EQ(fat::LongNameBefore(e.view(), 1), c.name) << c.what;
    }
}

TEST(FATLongName, PartsInOrderAndStrangersLeftOut)
{
    const char* s = "LONGNA~1TXT";
    const uint8_t sum = fattest::FATImageBuilder::checksum(s);
    Entries e(4);
    e.longEntry(0, static_cast<uint8_t>(sum ^ 0x55), units(u"other"));
    e.longEntry(1, sum, units(u"name.txt"));
    e.longEntry(2, sum, units(u"a_rather_long"));
    e.shortEntry(3, s);
    EXPECT_EQ(fat::LongNameBefore(e.view(), 3), L"a_rather_longname.txt");
    EXPECT_EQ(fat::LongNameBefore(e.view(), 0), L"");
    EXPECT_EQ(fat::LongNameBefore(e.view(), 9), L"");
}

TEST(FATLongName, SurrogatePairsJoinedAndLoneHalvesReplaced)
{
    const char* s = "SMILE~1 TXT";
    const uint8_t sum = fattest::FATImageBuilder::checksum(s);
    struct Case {
        std::vector<uint16_t> units;
        std::wstring name;
    } cases[] = {
        {{'a', 0xD83D, 0xDE00, 'b'}, L"a\U0001F600b"},
        {{'a', 0xD83D, 'b'}, L"a\uFFFDb"},
        {{'a', 0xDE00}, L"a\uFFFD"},
        {{0xDE00, 0xD83D}, L"\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) {
        Entries e(2);
        e.longEntry(0, sum, c.units);
        e.shortEntry(1, s);
        EXPECT_EQ(fat::LongNameBefore(e.view(), 1), c.name);
    }
    // A pair split across two long-name entries is joined too.
    Entries e(3);
    std::vector<uint16_t> first(12, 'x');
    first.push_back(0xD83D);
    e.longEntry(1, sum, first);
    e.longEntry(0, sum, {0xDE00});
    e.shortEntry(2, s);
    EXPECT_EQ(fat::LongNameBefore(e.view(), 2), std::wstring(12, L'x') + L"\U0001F600");
}

} // namespace
