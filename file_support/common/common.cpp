#include "file_support/common/common.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>

namespace {

std::atomic<uint64_t> g_skippedHeaderOffset{0};

struct EngineLog {
    std::mutex lock;
    std::atomic<FILE*> file{nullptr};
    std::atomic<uint32_t> mask{0x3FE};
    bool failed = false;
};

EngineLog& engineLog()
{
    static EngineLog log;
    return log;
}

// Digits [at, at + n) of text as a number; false when one is missing or not a digit.
bool digits(platform::ByteView text, size_t at, size_t n, int& out)
{
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!text.has(at + i, 1))
            return false;
        const uint8_t c = text.u8(at + i);
        if (c < '0' || c > '9')
            return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// Seconds since 1970 of a civil date and time taken as UTC (the proleptic Gregorian calendar).
int64_t utcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    const int64_t y = year - (month <= 2);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return (era * 146097 + doe - 719468) * 86400 + hour * 3600 + minute * 60 + second;
}

// The local zone's offset from UTC at an instant. Unlike mktime, localtime_r reads the zone once
// per process, and header checks convert dates on every thread of a sweep.
int64_t localOffset(int64_t t)
{
    const std::time_t at = static_cast<std::time_t>(t);
    std::tm parts{};
    return localtime_r(&at, &parts) ? parts.tm_gmtoff : 0;
}

// A local date and time to Unix seconds; 0 for fields out of their ranges.
int64_t localTime(int year, int month, int day, int hour, int minute, int second)
{
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return 0;
    const int64_t utc = utcSeconds(year, month, day, hour, minute, second);
    // The offset of the instant itself, found from the offset of the same wall time in UTC.
    return utc - localOffset(utc - localOffset(utc));
}

// Four year digits at yearAt, then two digits each for month, day, hour, minute and second at the
// given offsets; with compactTime the time is six digits in a row at timeAt.
int64_t parseDate(platform::ByteView text, size_t yearAt, size_t monthAt, size_t dayAt, size_t timeAt, bool compactTime,
                  size_t minuteAt = 0, size_t secondAt = 0)
{
    int y, mo, d, h, mi, s;
    if (!digits(text, yearAt, 4, y) || !digits(text, monthAt, 2, mo) || !digits(text, dayAt, 2, d))
        return 0;
    if (compactTime) {
        if (!digits(text, timeAt, 2, h) || !digits(text, timeAt + 2, 2, mi) || !digits(text, timeAt + 4, 2, s))
            return 0;
    } else if (!digits(text, timeAt, 2, h) || !digits(text, minuteAt, 2, mi) || !digits(text, secondAt, 2, s)) {
        return 0;
    }
    if (y == 0)
        return 0;
    return localTime(y, mo, d, h, mi, s);
}

} // namespace

void carve_clear_record(file_recovery& record)
{
    const uint32_t blockSize = record.block_size;
    const uint32_t scratch = record.check_scratch;
    static_cast<file_recovery_fields&>(record) = file_recovery_fields{};
    record.file_name[0] = 0;
    record.block_size = blockSize;
    record.check_scratch = scratch;
}

bool carve_set_file_name(file_recovery& record, std::string_view path)
{
    if (path.size() >= sizeof record.file_name || path.find('\0') != std::string_view::npos)
        return false;
    std::memcpy(record.file_name, path.data(), path.size());
    record.file_name[path.size()] = 0;
    return true;
}

int carve_data_check_by_size(platform::ByteView buffer, file_recovery& record)
{
    return record.file_size + buffer.size() / 2 < record.expected_size ? DATA_CHECK_CONTINUE : DATA_CHECK_STOP;
}

void carve_file_check_by_size(file_recovery& record)
{
    record.file_size = record.file_size < record.expected_size ? 0 : record.expected_size;
}

void carve_file_check_min_size(file_recovery& record)
{
    if (record.file_size < record.expected_size)
        record.file_size = 0;
}

void carve_file_check_max_size(file_recovery& record)
{
    if (record.file_size > record.expected_size)
        record.file_size = record.expected_size;
}

void carve_file_check_stored(file_recovery&) {}

int header_ignored_adv(const file_recovery& current, file_recovery& file_recovery_new)
{
    if (!current.file_check) {
        carve_log_printf(64, "header_ignored_adv: file_check==NULL\n");
        return 1;
    }
    if (!current.output) {
        carve_note_skipped_header(&file_recovery_new);
        return 0;
    }
    // A header before the current file's start does not lie in it.
    if (file_recovery_new.location.start < current.location.start)
        return 1;
    const int64_t position = ftello(current.output);
    file_recovery cut = current;
    cut.file_size = file_recovery_new.location.start - current.location.start;
    current.file_check(cut);
    if (cut.file_size > 0)
        return 1;
    if (position < 0 || my_fseek(current.output, position, SEEK_SET) != 0) {
        carve_log_printf(128, "BUG in header_ignored_adv: my_fseek() failed\n");
        return 1;
    }
    return 0;
}

void carve_note_skipped_header(const file_recovery* record)
{
    if (!record) {
        g_skippedHeaderOffset = 0;
        return;
    }
    if (g_skippedHeaderOffset != 0 && record->location.start != 0)
        return;
    g_skippedHeaderOffset = record->location.start;
}

uint64_t carve_skipped_header_offset() { return g_skippedHeaderOffset; }

int carve_walk_marked_units(platform::ByteView buffer, file_recovery& rec, std::string_view marker, carve_field length,
                            uint64_t header)
{
    const carve_walk w(buffer, rec);
    while (w.visible(rec.expected_size, header)) {
        const platform::ByteView unit = w.at(rec.expected_size);
        uint64_t bytes;
        if (!unit.equals(0, marker.data(), marker.size()) || !carve_read(unit, length, bytes))
            return DATA_CHECK_STOP;
        rec.expected_size += bytes + header;
    }
    return DATA_CHECK_CONTINUE;
}

int carve_walk_records(platform::ByteView buffer, file_recovery& record, uint64_t k,
                       uint64_t (*length)(platform::ByteView record))
{
    // Lengths beyond any medium are held where the walk's arithmetic cannot wrap.
    constexpr uint64_t kFar = uint64_t(1) << 62;
    const carve_walk w(buffer, record);
    uint64_t& pos = record.expected_size;
    while (w.visible(pos, k)) {
        const uint64_t n = length(w.at(pos));
        if (n == 0)
            return DATA_CHECK_STOP;
        pos = std::min(pos + std::min(n, kFar), kFar);
    }
    return DATA_CHECK_CONTINUE;
}

uint64_t carve_line_end_length(platform::ByteView b, uint64_t at)
{
    if (b.u8(at) == '\n')
        return 1;
    if (b.u8(at) == '\r')
        return b.u8(at + 1) == '\n' ? 2 : 1;
    return 0;
}

int64_t carve_parse_date_short(platform::ByteView text)
{
    int f[6];
    for (int i = 0; i < 6; ++i)
        if (!digits(text, static_cast<size_t>(2 * i), 2, f[i]))
            return 0;
    const int year = f[0] < 80 ? 2000 + f[0] : 1900 + f[0];
    return localTime(year, f[1], f[2], f[3], f[4], f[5]);
}

int64_t carve_parse_date_separated(platform::ByteView text)
{
    return parseDate(text, 0, 5, 8, 11, false, 14, 17);
}

int64_t carve_parse_date_separated_compact(platform::ByteView text) { return parseDate(text, 0, 5, 8, 11, true); }

int64_t carve_parse_date_compact(platform::ByteView text) { return parseDate(text, 0, 4, 6, 9, true); }

int64_t carve_dos_time_to_unix(uint16_t time, uint16_t date)
{
    return localTime(1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F, time >> 11, (time >> 5) & 0x3F,
                     (time & 0x1F) * 2);
}

int64_t carve_ntfs_time_to_unix(uint64_t t)
{
    return (static_cast<int64_t>(t) - 116444736000000000LL) / 10000000;
}

int carve_compare_nocase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
    return 0;
}

uint32_t crc32_update(const void* buffer, size_t length, uint32_t crc)
{
    static const auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(buffer);
    for (size_t i = 0; i < length; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void carve_log_printf(uint32_t level, const char* format, ...)
{
    EngineLog& log = engineLog();
    if (!(level & log.mask) || !log.file)
        return;
    std::lock_guard<std::mutex> g(log.lock);
    FILE* f = log.file;
    if (!f)
        return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(f, format, args) < 0)
        log.failed = true;
    va_end(args);
}

uint32_t carve_log_set_levels(uint32_t mask) { return engineLog().mask.exchange(mask); }

int carve_log_open(const char* path, int mode)
{
    EngineLog& log = engineLog();
    std::lock_guard<std::mutex> g(log.lock);
    if (log.file)
        std::fclose(log.file);
    FILE* f = std::fopen(path, mode == 1 ? "w" : "a");
    log.file = f;
    log.failed = false;
    return f ? 0 : errno;
}

int carve_log_open_home(const char* name, int mode)
{
    if (!name || !*name || std::strchr(name, '/') || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return EINVAL;
    const char* home = std::getenv("HOME");
    const std::string path = home && *home ? std::string(home) + "/" + name : std::string(name);
    return carve_log_open(path.c_str(), mode);
}

void carve_log_flush()
{
    EngineLog& log = engineLog();
    std::lock_guard<std::mutex> g(log.lock);
    if (log.file && std::fflush(log.file) != 0)
        log.failed = true;
}

int carve_log_close()
{
    EngineLog& log = engineLog();
    std::lock_guard<std::mutex> g(log.lock);
    FILE* f = log.file.exchange(nullptr);
    if (f && std::fclose(f) != 0)
        log.failed = true;
    const bool failed = log.failed;
    log.failed = false;
    return failed ? 1 : 0;
}

namespace {

bool logTakes(uint32_t level)
{
    EngineLog& log = engineLog();
    return (level & log.mask) && log.file;
}

void appendHex(std::string& line, platform::ByteView bytes, size_t from, size_t count)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i) {
        if (bytes.has(from + i, 1)) {
            line += kDigits[bytes.u8(from + i) >> 4];
            line += kDigits[bytes.u8(from + i) & 15];
        } else {
            line += "  ";
        }
        if (i % 4 == 3)
            line += ' ';
    }
}

void appendCharacters(std::string& line, platform::ByteView bytes, size_t from, size_t count)
{
    for (size_t i = 0; i < count && bytes.has(from + i, 1); ++i) {
        const uint8_t c = bytes.u8(from + i);
        line += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
    }
}

std::string offsetText(size_t offset)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04X ", static_cast<unsigned>(offset));
    return text;
}

void logLine(uint32_t level, std::string& line)
{
    line.erase(line.find_last_not_of(' ') + 1);
    carve_log_printf(level, "%s\n", line.c_str());
}

} // namespace

void carve_log_hex_dump(uint32_t level, platform::ByteView bytes)
{
    if (!logTakes(level))
        return;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        std::string line = offsetText(at);
        appendHex(line, bytes, at, 16);
        appendCharacters(line, bytes, at, 16);
        logLine(level, line);
    }
}

void carve_log_hex_dump_pair(uint32_t level, platform::ByteView a, platform::ByteView b)
{
    if (!logTakes(level))
        return;
    for (size_t at = 0; at < std::max(a.size(), b.size()); at += 8) {
        std::string line = offsetText(at);
        appendHex(line, a, at, 8);
        std::string chars;
        appendCharacters(chars, a, at, 8);
        chars.resize(8, ' ');
        line += chars + "  ";
        appendHex(line, b, at, 8);
        appendCharacters(line, b, at, 8);
        logLine(level, line);
    }
}

void* MALLOC(size_t size)
{
    if (size == 0)
        std::abort();
    void* p = std::calloc(1, size);
    if (!p) {
        carve_log_printf(512, "\nCan't allocate %lu bytes of memory.\n", static_cast<unsigned long>(size));
        carve_log_close();
        std::exit(1);
    }
    return p;
}

int my_fseek(FILE* file, int64_t offset, int whence)
{
    return file ? fseeko(file, static_cast<off_t>(offset), whence) : -1;
}

uint64_t file_rsearch(FILE* file, uint64_t offset, const void* footer, size_t length)
{
    constexpr uint64_t kStep = 4096;
    if (!file || length == 0 || length >= kStep)
        return 0;
    const auto* first = static_cast<const uint8_t*>(footer);
    // A step and the footer's length - 1 bytes after it, so a footer across two steps is found.
    std::array<uint8_t, 2 * kStep> buffer;
    uint64_t end = std::min<uint64_t>(offset, INT64_MAX);
    while (end > 0) {
        const uint64_t from = end > kStep ? end - kStep : 0;
        if (my_fseek(file, static_cast<int64_t>(from), SEEK_SET) != 0)
            return 0;
        const size_t got = std::fread(buffer.data(), 1, static_cast<size_t>(end - from + length - 1), file);
        const platform::ByteView view(buffer.data(), got);
        for (uint64_t i = end - from; i-- > 0;)
            if (view.u8(i) == first[0] && view.equals(i, footer, length))
                return from + i;
        end = from;
    }
    return 0;
}

void carve_find_footer(file_recovery& record, const void* footer, size_t length, uint64_t extra)
{
    if (!record.output || length == 0 || extra >= record.file_size)
        return;
    const uint64_t at = file_rsearch(record.output, record.file_size - extra, footer, length);
    record.file_size = at == 0 ? 0 : at + length + extra;
}

void carve_allow_newline(file_recovery& record, unsigned flags)
{
    if (!record.output || record.file_size > uint64_t(INT64_MAX) ||
        my_fseek(record.output, static_cast<int64_t>(record.file_size), SEEK_SET) != 0)
        return;
    uint8_t b[2] = {};
    const size_t n = std::fread(b, 1, sizeof b, record.output);
    if ((flags & 1) && n >= 1 && b[0] == '\n')
        record.file_size += 1;
    else if ((flags & 2) && n >= 2 && b[0] == '\r' && b[1] == '\n')
        record.file_size += 2;
    else if ((flags & 4) && n >= 1 && b[0] == '\r')
        record.file_size += 1;
}

namespace {

// The characters a name taken from a file's contents keeps.
bool nameCharacter(uint8_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == ',' || c == '(' || c == ')';
}

// At most this many characters of the text go into a name.
constexpr size_t kNameText = 64;

// The text of one- or two-byte (little-endian) units as a name part: cut at the first zero,
// control character or line end, other characters as "_" (one for a run), without leading or
// trailing dots and "_".
std::string namePart(platform::ByteView text, size_t stride)
{
    std::string part;
    for (uint64_t i = 0; text.has(i, stride) && part.size() < kNameText; i += stride) {
        const uint32_t c = stride == 2 ? text.le16(i) : text.u8(i);
        if (c < 0x20 || c == 0x7F)
            break;
        const char k = c < 0x80 && nameCharacter(static_cast<uint8_t>(c)) ? static_cast<char>(c) : '_';
        if (k == '_' && !part.empty() && part.back() == '_')
            continue;
        part += k;
    }
    const size_t first = part.find_first_not_of("._");
    if (first == std::string::npos)
        return {};
    return part.substr(first, part.find_last_not_of("._") - first + 1);
}

int renameFromText(file_recovery& record, platform::ByteView text, size_t stride)
{
    const std::string part = namePart(text, stride);
    const std::string name(record.file_name, strnlen(record.file_name, sizeof record.file_name));
    if (part.empty() || name.empty() || name.back() == '/')
        return -1;
    const size_t slash = name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    const std::string base = name.substr(folder.size());
    const size_t dot = base.find('.');
    std::string extension = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    if (record.extension && *record.extension) {
        const std::string_view e(record.extension);
        if (std::all_of(e.begin(), e.end(), [](char c) { return nameCharacter(static_cast<uint8_t>(c)) && c != '.'; }))
            extension = e;
    }
    const std::string path = folder + base.substr(0, dot) + "_" + part + (extension.empty() ? "" : "." + extension);
    if (path.size() >= kCarveFileNameMax)
        return -1;
    // Never over a file that is already there.
    if (renameat2(AT_FDCWD, name.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
        return -1;
    carve_set_file_name(record, path);
    return 0;
}

} // namespace

int carve_rename_from_text(file_recovery& record, platform::ByteView text) { return renameFromText(record, text, 1); }

int carve_rename_from_wide_text(file_recovery& record, platform::ByteView text)
{
    return renameFromText(record, text, 2);
}

int apply_file_date(const char*, int64_t) { return 0; }

bool carve_flag_test(std::span<const uint8_t> flags, uint64_t n)
{
    return n / 8 < flags.size() && (flags[n / 8] >> (n % 8) & 1);
}

void carve_flag_set(std::span<uint8_t> flags, uint64_t n)
{
    if (n / 8 < flags.size())
        flags[n / 8] |= static_cast<uint8_t>(1u << (n % 8));
}

void carve_flag_clear(std::span<uint8_t> flags, uint64_t n)
{
    if (n / 8 < flags.size())
        flags[n / 8] &= static_cast<uint8_t>(~(1u << (n % 8)));
}

size_t carve_find_nocase(std::string_view haystack, std::string_view needle)
{
    for (size_t at = 0; at + needle.size() <= haystack.size(); ++at)
        if (carve_compare_nocase(haystack.data() + at, needle.data(), needle.size()) == 0)
            return at;
    return std::string_view::npos;
}

uint64_t carve_next_power_of_two(uint64_t n)
{
    if (n <= 1)
        return 1;
    if (n > (uint64_t(1) << 63))
        return 0;
    return uint64_t(1) << (64 - __builtin_clzll(n - 1));
}

namespace {

// The text up to its first zero.
std::string_view untilZero(std::string_view text) { return text.substr(0, std::min(text.find('\0'), text.size())); }

} // namespace

void carve_copy_text(char (&out)[128], std::string_view text)
{
    const std::string_view t = untilZero(text).substr(0, sizeof out - 1);
    std::memcpy(out, t.data(), t.size());
    out[t.size()] = 0;
}

void carve_copy_text_trim_end(char (&out)[128], std::string_view text)
{
    carve_copy_text(out, text);
    for (size_t n = std::strlen(out); n > 0 && (out[n - 1] == ' ' || out[n - 1] == '\t'); --n)
        out[n - 1] = 0;
}

size_t carve_copy_text_trimmed(std::span<char> out, std::string_view text)
{
    if (out.empty())
        return 0;
    std::string_view t = untilZero(text);
    auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!t.empty() && space(t.front()))
        t.remove_prefix(1);
    while (!t.empty() && space(t.back()))
        t.remove_suffix(1);
    const size_t n = std::min(t.size(), out.size() - 1);
    std::memcpy(out.data(), t.data(), n);
    out[n] = 0;
    return n;
}

std::tm carve_local_time_now()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    localtime_r(&now, &parts);
    return parts;
}
