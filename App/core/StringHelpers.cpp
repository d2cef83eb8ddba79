#include "StringHelpers.h"

#include <charconv>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <unordered_set>

namespace {

// One decoded character: its code point and its length in the UTF-8 text. A byte that starts no
// valid sequence stands for itself (one unit, width 1), so odd input is kept, never dropped.
struct Char {
    char32_t code;
    size_t bytes;
    bool valid;
};

Char decodeAt(const std::string& s, size_t i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80)
        return {b0, 1, true};
    size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (len == 0 || b0 > 0xF4 || i + len > s.size())
        return {b0, 1, false};
    char32_t cp = b0 & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return {b0, 1, false};
        cp = (cp << 6) | (b & 0x3F);
    }
    const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return {b0, 1, false};
    return {cp, len, true};
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Lower-casing follows Unicode through the C.UTF-8 locale, independent of the user's locale.
locale_t lowerLocale()
{
    static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

std::string lowerCased(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    const locale_t loc = lowerLocale();
    for (size_t i = 0; i < s.size();) {
        const Char c = decodeAt(s, i);
        if (!c.valid) {
            out += s[i];
        } else if (c.code < 0x80) {
            out += static_cast<char>(c.code >= 'A' && c.code <= 'Z' ? c.code + 32 : c.code);
        } else if (loc) {
            appendUtf8(out, static_cast<char32_t>(towlower_l(static_cast<wint_t>(c.code), loc)));
        } else {
            out.append(s, i, c.bytes);
        }
        i += c.bytes;
    }
    return out;
}

// Display width of ShowLeng: three-byte UTF-8 characters are wide, and so (our choice) are
// characters outside the BMP, which take two UTF-16 units.
int widthOf(const Char& c)
{
    if (!c.valid)
        return 1;
    return c.code >= 0x800 ? 2 : 1;
}

std::string sizeText(double quotient, int decimals, const char* unit)
{
    // The value is rounded to single precision before it is shown, as the size texts always were.
    const double shown = static_cast<float>(quotient);
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, shown, std::chars_format::fixed, decimals);
    std::string out(buf, res.ec == std::errc() ? res.ptr : buf);
    out += ' ';
    out += unit;
    return out;
}

const std::vector<std::string> kLists[6] = {
    {".pdf", ".ai", ".abr", ".ani", ".arw", ".bmp", ".cdr", ".cr2", ".crw", ".dcd", ".dgn", ".dng",
     ".dwg", ".dxf", ".emf", ".exb", ".gif", ".gjd", ".gsp", ".icc", ".ico", ".jnb", ".jpeg", ".jpg",
     ".max", ".mb", ".nef", ".oci", ".orf", ".pcb", ".pef", ".png", ".psd", ".psp", ".pzf", ".qcd",
     ".qpt", ".qxp", ".raw", ".sdr", ".sdt", ".sr2", ".tcw", ".tif", ".tpf", ".vfb", ".wmf", ".x3f",
     ".dcr", ".nef", ".orf", ".pef", ".wdp", ".dng", ".rw2", ".icc", ".icns", ".tif", ".tiff", ".nef"},
    {".chm", ".xps", ".xlsx", ".xls", ".wps", ".wpd", ".vsd", ".shw", ".rtf", ".rpt", ".qpw", ".pub",
     ".pptx", ".ppt", ".pps", ".pdf", ".p65", ".one", ".odt", ".ods", ".odp", ".odg", ".odf", ".odb",
     ".mpp", ".hlp", ".et", ".dps", ".docx", ".doc", ".htm", ".html", ".url", ".xml", ".txt", ".nib",
     ".m", ".h", ".java", ".php", ".css", ".sh", ".plist", ".xsl", ".ini", ".key", ".numbers",
     ".pages", ".swift", ".c", ".com", ".cs", ".cpp", ".cc", ".sketch", ".log", ".js", ".map",
     ".json", ".dotx", ".py", ".rb", ".pl"},
    {".ace", ".7z", ".ain", ".arj", ".arx", ".sit", ".apk", ".webarchive", ".bag", ".bix", ".b58",
     ".bz2", ".bh", ".bli", ".cpio", ".cru", ".chz", ".z", ".deb", ".sqz", ".gz", ".ha", ".hap",
     ".hpk", ".hyp", ".cab", ".jam", ".jar", ".jrc", ".lzh", ".lim", ".lza", ".lzo", ".lzx", ".mht",
     ".pll", ".qfc", ".q", ".ark", ".arc", ".rar", ".sbc", ".tar", ".ufa", ".uha", ".uc2", ".ue2",
     ".ice", ".wra", ".imp", ".yc", ".ybs", ".zip", ".zoo", ".zz", ".ipa", ".xz", ".tgz", ".exe",
     ".pkg", ".pak", ".bin"},
    {".wma", ".wav", ".s48", ".ram", ".ra", ".ogg", ".mpa", ".mp3", ".mmf", ".mid", ".m4r", ".m4p",
     ".m4a", ".cda", ".au", ".ape", ".amr", ".aiff", ".aif", ".afc", ".aac", ".3gpp", ".caf"},
    {".wtv", ".wrf", ".wmv", ".webm", ".vob", ".swi", ".swf", ".rmvb", ".rm", ".mxf", ".mts", ".mpg",
     ".mpeg", ".mp4", ".mov", ".mkv", ".mka", ".m4v", ".flv", ".fla", ".f4v", ".dv", ".dif", ".dat",
     ".avi", ".asf", ".3gp", ".3g2", ".ts", ".m2t"},
    {".xpt", ".vnt", ".veg", ".vcf", ".ttf", ".sys", ".pxl", ".pfx", ".pfb", ".ole2", ".ocx", ".msp",
     ".msi", ".lnk", ".gp5", ".exe", ".drw", ".drv", ".dll", ".dex", ".db", ".com", ".bat", ".acm",
     ".gho", ".ole", ".dbx", ".pst", ".tcw", ".iso", ".pg5", ".xpi", ".cer", ".dylib", ".strings",
     ".car", ".dic", ".so", ".pem", ".sdef"},
};

} // namespace

std::string Suffix(const std::string& text)
{
    const size_t dot = text.rfind('.');
    return lowerCased(dot == std::string::npos ? text : text.substr(dot));
}

std::string SuffixN(const std::string& text)
{
    const size_t dot = text.rfind('.');
    return lowerCased(dot == std::string::npos ? text : text.substr(dot + 1));
}

const std::vector<std::string>& KnownExtensions(ExtensionList list)
{
    return kLists[static_cast<int>(list)];
}

std::string VerifyFileType(const std::string& text)
{
    // Every entry starts with its dot and a suffix holds at most its leading dot, so the
    // stored ends-with test is an equality test: one set look-up, as it runs for every found file.
    static const std::unordered_set<std::string> known = [] {
        std::unordered_set<std::string> all;
        for (const auto& list : kLists)
            all.insert(list.begin(), list.end());
        return all;
    }();
    std::string suffix = Suffix(text);
    if (known.count(suffix))
        return suffix;
    return "unknown";
}

std::string CreateFileName(const std::string& extension, int64_t number)
{
    std::string digits = std::to_string(static_cast<uint64_t>(number));
    if (digits.size() < 7)
        digits.insert(0, 7 - digits.size(), '0');
    return "F" + digits + extension;
}

std::string byte(uint64_t size)
{
    const double n = static_cast<double>(size);
    if (size >= 1000000001ull)
        return sizeText(n / 1000000000.0, 2, "GB");
    if (size >= 1000001ull)
        return sizeText(n / 1000000.0, 2, "MB");
    if (size >= 1001ull)
        return sizeText(n / 1000.0, 2, "KB");
    return sizeText(n, 2, "byte");
}

std::string MB(uint64_t size)
{
    const double n = static_cast<double>(size);
    if (size >= 1000001ull)
        return sizeText(n / 1000000.0, 0, "MB");
    if (size >= 1001ull)
        return sizeText(n / 1000.0, 0, "KB");
    return sizeText(n, 0, "byte");
}

std::string ShowLeng(const std::string& text, int32_t width)
{
    std::vector<Char> chars;
    std::vector<size_t> starts;
    int64_t total = 0;
    for (size_t i = 0; i < text.size();) {
        const Char c = decodeAt(text, i);
        chars.push_back(c);
        starts.push_back(i);
        total += widthOf(c);
        i += c.bytes;
    }
    if (total <= width)
        return text;
    const int64_t half = width / 2;

    size_t headEnd = 0; // characters in the head
    for (int64_t used = 0; headEnd < chars.size(); ++headEnd) {
        if (used + widthOf(chars[headEnd]) > half)
            break;
        used += widthOf(chars[headEnd]);
    }
    size_t tailStart = chars.size(); // first character of the tail; never the text's first
    for (int64_t used = 0; tailStart > 1; --tailStart) {
        if (used + widthOf(chars[tailStart - 1]) > half)
            break;
        used += widthOf(chars[tailStart - 1]);
    }
    const size_t headBytes = headEnd < starts.size() ? starts[headEnd] : text.size();
    const size_t tailBytes = tailStart < starts.size() ? starts[tailStart] : text.size();
    return text.substr(0, headBytes) + "..." + text.substr(tailBytes);
}

namespace {
// The position of the first occurrence of a one-character separator, or npos.
size_t separatorAt(const std::string& text, const std::string& separator)
{
    if (separator.empty())
        return std::string::npos;
    const Char c = decodeAt(separator, 0);
    // Only one UTF-16 unit can ever match: one BMP character and nothing after it.
    if (!c.valid || c.bytes != separator.size() || c.code > 0xFFFF)
        return std::string::npos;
    return text.find(separator);
}
} // namespace

std::string ExtractHeadStr(const std::string& text, const std::string& separator)
{
    const size_t at = separatorAt(text, separator);
    return at == std::string::npos ? text : text.substr(0, at);
}

std::string ExtractEndStr(const std::string& text, const std::string& separator)
{
    const size_t at = separatorAt(text, separator);
    return at == std::string::npos ? text : text.substr(at + separator.size());
}
