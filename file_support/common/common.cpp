#include "file_support/common/common.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>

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
    record = file_recovery{};
    record.block_size = blockSize;
    record.check_scratch = scratch;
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
    carve_note_skipped_header(&file_recovery_new);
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
