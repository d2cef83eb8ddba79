#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "DiskLib/TextConversions.h"

namespace {

struct Utf8Case {
    std::wstring wide;
    std::string utf8;
};

// Code points of every UTF-8 length, including one outside the basic plane.
const Utf8Case kRoundTrips[] = {
    {L"", ""},
    {L"readme.txt", "readme.txt"},
    {L"caf\u00e9", "caf\xc3\xa9"},
    {L"\u4e2d\u6587.doc", "\xe4\xb8\xad\xe6\x96\x87.doc"},
    {L"\U0001F600", "\xf0\x9f\x98\x80"},
    {L"a/\U0010FFFF", "a/\xf4\x8f\xbf\xbf"},
};

TEST(TextConversions, WideAndUtf8RoundTrip)
{
    for (const auto& c : kRoundTrips) {
        EXPECT_EQ(WStringToNSString(c.wide), c.utf8);
        EXPECT_EQ(WStringToNSString(c.wide.c_str()), c.utf8);
        EXPECT_EQ(NSStringToWString(c.utf8), c.wide);
        EXPECT_EQ(NSStringToWString(c.utf8.c_str()), c.wide);
    }
    // One wide character per code point, never a surrogate pair.
    EXPECT_EQ(NSStringToWString("\xf0\x9f\x98\x80").size(), 1u);
}

TEST(TextConversions, WideThatIsNoUnicodeGivesEmptyText)
{
    const std::wstring bad[] = {
        std::wstring(L"ab") + static_cast<wchar_t>(0x110000),
        std::wstring(L"ab") + static_cast<wchar_t>(0xD800),
        std::wstring(L"ab") + static_cast<wchar_t>(-1),
    };
    for (const auto& w : bad)
        EXPECT_EQ(WStringToNSString(w), "");
    EXPECT_EQ(WStringToNSString(static_cast<const wchar_t*>(nullptr)), "");
}

TEST(TextConversions, InvalidUtf8GivesEmptyWide)
{
    const char* bad[] = {
        "a\x80",                     // stray continuation byte
        "a\xc3",                     // cut off
        "\xc0\xaf",                  // overlong "/"
        "\xe0\x80\xaf",              // overlong "/"
        "\xed\xa0\xbd\xed\xb8\x80",  // surrogate pair written as UTF-8
        "\xf4\x90\x80\x80",          // above U+10FFFF
        "\xff",
    };
    for (const char* s : bad)
        EXPECT_EQ(NSStringToWString(std::string(s)), L"") << s;
    EXPECT_EQ(NSStringToWString(static_cast<const char*>(nullptr)), L"");
}

TEST(TextConversions, WideToUtf8IntoBuffer)
{
    char buf[16];
    EXPECT_EQ(WideToUtf8(L"$DATA", buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "$DATA");
    EXPECT_EQ(WideToUtf8(L"a\U0001F600", buf, sizeof buf), 5);
    EXPECT_STREQ(buf, "a\xf0\x9f\x98\x80");
    EXPECT_EQ(WideToUtf8(L"a\U0001F600", nullptr, 0), 5);
    // A character that does not fit whole is left out.
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(WideToUtf8(L"a\U0001F600", buf, 3), 1);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[3], 'x');
    const wchar_t bad[] = {L'a', static_cast<wchar_t>(0x110000), 0};
    EXPECT_EQ(WideToUtf8(bad, buf, sizeof buf), -1);
}

TEST(TextConversions, Utf8ToWideIntoBuffer)
{
    wchar_t buf[8];
    EXPECT_EQ(Utf8ToWide("a\xf0\x9f\x98\x80z", buf, 8), 3);
    EXPECT_EQ(std::wstring(buf), L"a\U0001F600z");
    EXPECT_EQ(Utf8ToWide("abcdef", nullptr, 0), 6);
    buf[2] = L'x';
    EXPECT_EQ(Utf8ToWide("abcdef", buf, 2), 2);
    EXPECT_EQ(buf[2], L'x');
    EXPECT_EQ(Utf8ToWide("a\xc3", buf, 8), -1);
}

TEST(TextConversions, Cp936ShortNames)
{
    // "中文" in GBK.
    EXPECT_EQ(NarrowToWideChs("\xd6\xd0\xce\xc4.TXT"), L"\u4e2d\u6587.TXT");
    EXPECT_EQ(NarrowToWideChs("README  TXT"), L"README  TXT");
    // A sequence GBK cannot decode ends the name at the last whole character before it.
    EXPECT_EQ(NarrowToWideChs("AB\x81\x7f" "CD"), L"AB");
    EXPECT_EQ(NarrowToWideChs("AB\xd6"), L"AB");
    EXPECT_EQ(NarrowToWideChs(std::string("AB\0CD", 5)), L"AB");
    EXPECT_EQ(NarrowToWideChs(""), L"");

    EXPECT_EQ(WideToNarrowChs(L"\u4e2d\u6587.TXT"), "\xd6\xd0\xce\xc4.TXT");
    // U+1F600 has no GBK form: the text ends before it.
    EXPECT_EQ(WideToNarrowChs(L"AB\U0001F600CD"), "AB");
}

TEST(TextConversions, NextPathComponent)
{
    struct Case {
        std::wstring path;
        std::wstring component;
        size_t rest; // cursor's index afterwards
    };
    const Case cases[] = {
        {L"a/b", L"a", 2},
        {L"b", L"b", 1},
        {L"", L"", 0},
        {L"a\"b", L"a", 2},
        {L"dir//\"/name", L"dir", 7},
        {L"/a/b", L"/a", 3}, // a leading separator is the caller's to skip
        {L"\"x", L"\"x", 2},
        {std::wstring(300, L'n'), std::wstring(256, L'n'), 256},
        {std::wstring(256, L'n') + L"/x", std::wstring(256, L'n'), 257},
    };
    for (const auto& c : cases) {
        wchar_t buf[kMaxPathComponent + 1];
        const wchar_t* cursor = c.path.c_str();
        EXPECT_EQ(NextPathComponent(cursor, buf), c.component.size());
        EXPECT_EQ(std::wstring(buf), c.component);
        EXPECT_EQ(static_cast<size_t>(cursor - c.path.c_str()), c.rest);
    }
}

TEST(TextConversions, NextPathComponentWalksAPath)
{
    const wchar_t* cursor = L"a/b";
    wchar_t buf[kMaxPathComponent + 1];
    EXPECT_EQ(NextPathComponent(cursor, buf), 1u);
    EXPECT_EQ(NextPathComponent(cursor, buf), 1u);
    EXPECT_STREQ(buf, L"b");
    EXPECT_EQ(*cursor, L'\0');
    EXPECT_EQ(NextPathComponent(cursor, buf), 0u);
}

TEST(TextConversions, LastPathSeparator)
{
    const wchar_t* path = L"dir/sub/name.jpg";
    EXPECT_EQ(LastPathSeparator(path), path + 8);
    EXPECT_EQ(LastPathSeparator(L"name"), nullptr);
    EXPECT_EQ(LastPathSeparator(static_cast<const wchar_t*>(nullptr)), nullptr);
    const wchar_t* trailing = L"dir/";
    EXPECT_EQ(LastPathSeparator(trailing), trailing + 4);
}

class TimeZone {
public:
    explicit TimeZone(const char* tz)
    {
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(TextConversions, TimeToDateStringUsesTheLocalZone)
{
    {
        TimeZone zone("UTC-8"); // eight hours east of UTC
        EXPECT_EQ(TimeToDateString(0), "1970-01-01 08:00:00");
        EXPECT_EQ(TimeToDateString(1700000000), "2023-11-15 06:13:20");
        EXPECT_EQ(TimeToDateString(253402300799), "") << "the year 10000 has no four-digit text";
    }
    {
        TimeZone zone("UTC");
        EXPECT_EQ(TimeToDateString(0), "1970-01-01 00:00:00");
        EXPECT_EQ(TimeToDateString(-1), "1969-12-31 23:59:59");
        EXPECT_EQ(TimeToDateString(253402300799), "9999-12-31 23:59:59");
        EXPECT_EQ(TimeToDateString(-11644473600), "1601-01-01 00:00:00") << "the NTFS epoch";
        EXPECT_EQ(TimeToDateString(-30610224001), "999-12-31 23:59:59") << "a three-digit year as strftime gives it";
    }
}

} // namespace
