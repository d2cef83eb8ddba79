#include "EncodingHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

const std::string kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int alphabetIndex(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool isLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

} // namespace

std::string base64_encode(const unsigned char* bytes, int32_t length)
{
    std::string out;
    if (!bytes || length <= 0)
        return out;
    out.reserve(static_cast<size_t>(length + 2) / 3 * 4);
    int32_t i = 0;
    for (; i + 2 < length; i += 3) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    if (length - i == 1) {
        const uint32_t v = bytes[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (length - i == 2) {
        const uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string base64_decode(const char* text, int32_t length)
{
    std::string out;
    if (!text || length <= 0)
        return out;
    uint32_t group = 0;
    int count = 0;
    for (int32_t i = 0; i < length; ++i) {
        const int v = alphabetIndex(text[i]);
        if (v < 0)
            break; // "=" and anything outside the alphabet end the text
        group = (group << 6) | static_cast<uint32_t>(v);
        if (++count == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            count = 0;
        }
    }
    if (count >= 2) {
        group <<= 6 * (4 - count);
        out += static_cast<char>((group >> 16) & 0xFF);
        if (count == 3)
            out += static_cast<char>((group >> 8) & 0xFF);
    }
    return out;
}

double ole_date_encode(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute,
                       uint16_t second, uint16_t millisecond)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        return 1.0;
    int64_t dayOfYear = day;
    for (int m = 1; m < month; ++m)
        dayOfYear += daysInMonth(year, m);
    const int64_t y = year - 1;
    double date = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear - 693594);
    if (hour <= 23 && minute <= 59 && second <= 59 && millisecond <= 999)
        date += (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
    return date;
}

bool ole_date_decode(double date, uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour,
                     uint16_t& minute, uint16_t& second, uint16_t& millisecond)
{
    if (!(date >= -657434.0 && date <= 2958466.0))
        return false;
    const int64_t d = static_cast<int64_t>(date); // towards zero
    int64_t n = d + 693593;
    int64_t y = 1 + 400 * (n / 146097);
    n %= 146097;
    const int64_t centuries = std::min<int64_t>(n / 36524, 3);
    y += 100 * centuries;
    n -= centuries * 36524;
    y += 4 * (n / 1461);
    n %= 1461;
    const int64_t years = std::min<int64_t>(n / 365, 3);
    y += years;
    n -= years * 365;
    int m = 1;
    while (m < 12 && n >= daysInMonth(static_cast<int>(y), m)) {
        n -= daysInMonth(static_cast<int>(y), m);
        ++m;
    }
    const int64_t ms = static_cast<int64_t>((date - static_cast<double>(d)) * 86400000.0);
    const int64_t minutes = ms / 60000;
    year = static_cast<uint16_t>(y);
    month = static_cast<uint16_t>(m);
    day = static_cast<uint16_t>(n + 1);
    hour = static_cast<uint16_t>(minutes / 60);
    minute = static_cast<uint16_t>(minutes % 60);
    second = static_cast<uint16_t>((ms % 60000) / 1000);
    millisecond = static_cast<uint16_t>(ms % 1000);
    const bool boundary = (month == 1 && day == 1) || (month == 12 && day == 31);
    return year >= 1901 && year <= 2499 && !boundary;
}

int32_t div_mod_short(int32_t dividend, int32_t divisor, int16_t& quotient, int16_t& remainder)
{
    if (divisor == 0) {
        quotient = 0;
        remainder = 0;
        return 0;
    }
    // In 64 bits, so that the most negative dividend over -1 cannot overflow.
    const int64_t q = static_cast<int64_t>(dividend) / divisor;
    const int64_t r = static_cast<int64_t>(dividend) % divisor;
    quotient = static_cast<int16_t>(q);
    remainder = static_cast<int16_t>(r);
    return quotient;
}
