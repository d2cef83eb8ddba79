#include "Preview/core/HexLayout.h"

#include <algorithm>

#include "App/core/StringHelpers.h"

std::string hexStringFromData(const uint8_t* data, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

std::vector<std::string> hexRows(const std::vector<uint8_t>& data)
{
    std::string digits = hexStringFromData(data.data(), std::min(data.size(), kHexShownBytes));
    std::transform(digits.begin(), digits.end(), digits.begin(), [](char c) { return c >= 'a' ? char(c - 32) : c; });
    std::vector<std::string> rows;
    for (size_t at = 0; at < digits.size(); at += kHexRowBytes * 2)
        rows.push_back(digits.substr(at, kHexRowBytes * 2));
    return rows;
}

std::optional<std::vector<uint8_t>> dataFormHexString(const std::string& text)
{
    std::string digits;
    for (char c : text)
        if (c != ' ')
            digits += (c >= 'a' && c <= 'z') ? char(c - 32) : c;
    if (digits.empty() || digits.size() % 2)
        return std::nullopt;
    auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::vector<uint8_t> out;
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int hi = value(digits[i]), lo = value(digits[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return out;
}

std::string hexLineText(size_t row)
{
    std::string n = std::to_string(row * kHexRowBytes);
    return n.size() >= 8 ? n : std::string(8 - n.size(), '0') + n;
}

std::string hexPairsText(const std::string& rowDigits)
{
    std::string out;
    for (size_t i = 0; i < rowDigits.size(); ++i) {
        out += rowDigits[i];
        if (i % 2 == 1)
            out += ' ';
        if (i % 8 == 7)
            out += ' ';
    }
    return out;
}

std::string hexDataText(const std::string& rowDigits)
{
    const std::optional<std::vector<uint8_t>> bytes = dataFormHexString(rowDigits);
    if (!bytes)
        return {};
    std::string out;
    for (uint8_t b : *bytes) {
        if (b > 127)
            return {};
        out += b == 0 ? '.' : char(b);
    }
    return out;
}

std::string hexWindowTitle(const std::string& name, uint64_t fullSize)
{
    return name + "     (" + byte(fullSize) + ")";
}
