#include "DiskLib/TextConversions.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <iconv.h>
#include <vector>

namespace {

// FAT short names from Chinese-market systems are in GBK; iconv keeps the code page per call
// instead of switching the process locale under other threads.
constexpr const char* kChsCodePage = "CP936";

bool isScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Bytes of c in UTF-8, or 0 when c cannot be encoded.
size_t utf8Length(wchar_t wc)
{
    const uint32_t c = static_cast<uint32_t>(wc);
    if (!isScalarValue(c))
        return 0;
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

char* encodeUtf8(wchar_t wc, char* out)
{
    const uint32_t c = static_cast<uint32_t>(wc);
    if (c < 0x80) {
        *out++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *out++ = static_cast<char>(0xC0 | (c >> 6));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = static_cast<char>(0xE0 | (c >> 12));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | (c >> 18));
        *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Decodes one character from [p, end); advances p. False for any ill-formed sequence
// (stray continuation, overlong form, surrogate, above U+10FFFF, cut off at end).
bool decodeUtf8(const unsigned char*& p, const unsigned char* end, wchar_t& out)
{
    const unsigned char b = *p;
    uint32_t c;
    size_t extra;
    uint32_t min;
    if (b < 0x80) {
        out = static_cast<wchar_t>(b);
        ++p;
        return true;
    } else if ((b & 0xE0) == 0xC0) {
        c = b & 0x1F;
        extra = 1;
        min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        c = b & 0x0F;
        extra = 2;
        min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        c = b & 0x07;
        extra = 3;
        min = 0x10000;
    } else {
        return false;
    }
    if (static_cast<size_t>(end - p) <= extra)
        return false;
    for (size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return false;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || !isScalarValue(c))
        return false;
    out = static_cast<wchar_t>(c);
    p += extra + 1;
    return true;
}

bool decodeAll(const unsigned char* p, const unsigned char* end, std::wstring& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(end - p));
    while (p < end) {
        wchar_t wc;
        if (!decodeUtf8(p, end, wc)) {
            out.clear();
            return false;
        }
        out.push_back(wc);
    }
    return true;
}

// Runs one iconv conversion over in; stops quietly at the first sequence it cannot convert
// and answers what was converted before it. False when iconv does not know the code pages.
bool iconvPrefix(const char* to, const char* from, const char* in, size_t inLen, char* out, size_t outCap,
                 size_t& outLen)
{
    outLen = 0;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    char* src = const_cast<char*>(in);
    char* dst = out;
    size_t srcLeft = inLen;
    size_t dstLeft = outCap;
    if (::iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
        ::iconv(cd, nullptr, nullptr, &dst, &dstLeft); // flush any shift state
    outLen = outCap - dstLeft;
    iconv_close(cd);
    return true;
}

} // namespace

std::string WStringToNSString(const wchar_t* wide)
{
    if (!wide)
        return std::string();
    return WStringToNSString(std::wstring(wide));
}

std::string WStringToNSString(const std::wstring& wide)
{
    size_t len = 0;
    for (wchar_t wc : wide) {
        const size_t n = utf8Length(wc);
        if (n == 0)
            return std::string();
        len += n;
    }
    std::string out(len, '\0');
    char* p = out.data();
    for (wchar_t wc : wide)
        p = encodeUtf8(wc, p);
    return out;
}

std::wstring NSStringToWString(const char* utf8)
{
    if (!utf8)
        return std::wstring();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    std::wstring out;
    decodeAll(p, p + std::strlen(utf8), out);
    return out;
}

std::wstring NSStringToWString(const std::string& utf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    std::wstring out;
    decodeAll(p, p + utf8.size(), out);
    return out;
}

std::wstring NarrowToWideChs(const std::string& narrow)
{
    // A 0 byte ends the name; GBK never uses 0 as the second byte of a pair.
    const size_t inLen = std::min(narrow.size(), std::strlen(narrow.c_str()));
    std::vector<wchar_t> buf(inLen + 1, L'\0');
    size_t outBytes = 0;
    if (iconvPrefix("WCHAR_T", kChsCodePage, narrow.data(), inLen, reinterpret_cast<char*>(buf.data()),
                    inLen * sizeof(wchar_t), outBytes))
        return std::wstring(buf.data(), outBytes / sizeof(wchar_t));
    // Without the code page only the ASCII prefix is certain.
    size_t n = 0;
    while (n < inLen && static_cast<unsigned char>(narrow[n]) < 0x80)
        ++n;
    return std::wstring(narrow.begin(), narrow.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string WideToNarrowChs(const std::wstring& wide)
{
    const size_t inLen = std::min(wide.size(), std::wcslen(wide.c_str()));
    std::vector<char> buf(2 * inLen + 1, '\0');
    size_t outBytes = 0;
    if (iconvPrefix(kChsCodePage, "WCHAR_T", reinterpret_cast<const char*>(wide.data()), inLen * sizeof(wchar_t),
                    buf.data(), 2 * inLen, outBytes))
        return std::string(buf.data(), outBytes);
    size_t n = 0;
    while (n < inLen && static_cast<uint32_t>(wide[n]) < 0x80)
        ++n;
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<char>(wide[i]);
    return out;
}

ssize_t WideToUtf8(const wchar_t* wide, char* buf, size_t size)
{
    if (!wide)
        return -1;
    size_t written = 0;
    for (const wchar_t* p = wide; *p; ++p) {
        const size_t n = utf8Length(*p);
        if (n == 0)
            return -1;
        if (buf) {
            if (n > size - written)
                return static_cast<ssize_t>(written);
            encodeUtf8(*p, buf + written);
        }
        written += n;
    }
    if (buf && written < size)
        buf[written] = '\0';
    return static_cast<ssize_t>(written);
}

ssize_t Utf8ToWide(const char* utf8, wchar_t* buf, size_t size)
{
    if (!utf8)
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* end = p + std::strlen(utf8);
    size_t written = 0;
    while (p < end) {
        if (buf && written == size)
            return static_cast<ssize_t>(written);
        wchar_t wc;
        if (!decodeUtf8(p, end, wc))
            return -1;
        if (buf)
            buf[written] = wc;
        ++written;
    }
    if (buf && written < size)
        buf[written] = L'\0';
    return static_cast<ssize_t>(written);
}

size_t NextPathComponent(const wchar_t*& cursor, wchar_t* buf)
{
    if (!cursor) {
        buf[0] = L'\0';
        return 0;
    }
    size_t n = 0;
    while (n < kMaxPathComponent && cursor[n] != L'\0' && (n == 0 || (cursor[n] != L'/' && cursor[n] != L'"'))) {
        buf[n] = cursor[n];
        ++n;
    }
    buf[n] = L'\0';
    cursor += n;
    while (*cursor == L'/' || *cursor == L'"')
        ++cursor;
    return n;
}

const wchar_t* LastPathSeparator(const wchar_t* wide)
{
    if (!wide)
        return nullptr;
    const wchar_t* slash = std::wcsrchr(wide, L'/');
    return slash ? slash + 1 : nullptr;
}

wchar_t* LastPathSeparator(wchar_t* wide)
{
    return const_cast<wchar_t*>(LastPathSeparator(static_cast<const wchar_t*>(wide)));
}

namespace {
std::string strftimeText(const struct tm& local)
{
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, n);
}
} // namespace

std::string TimeToDateString(int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    // A year of more than four digits does not fit the text's form.
    if (!localtime_r(&t, &local) || local.tm_year + 1900 > 9999)
        return std::string();
    const int year = local.tm_year + 1900;
    if (year < 1000)
        return strftimeText(local);
    // The scans format a time for every file they list: digits put in place, not through strftime.
    char text[20] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10), char('0' + year % 10), '-'};
    const auto two = [&](int at, int v) {
        text[at] = char('0' + v / 10);
        text[at + 1] = char('0' + v % 10);
    };
    two(5, local.tm_mon + 1);
    text[7] = '-';
    two(8, local.tm_mday);
    text[10] = ' ';
    two(11, local.tm_hour);
    text[13] = ':';
    two(14, local.tm_min);
    text[16] = ':';
    two(17, local.tm_sec);
    return std::string(text, 19);
}
