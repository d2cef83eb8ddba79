// The rows of the hexadecimal view: the first 1,920 bytes of a file as 16-byte rows, each kept as
// 32 upper-case hexadecimal digits, and the three texts a row shows (offset, byte pairs, ASCII).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr size_t kHexShownBytes = 1920;
inline constexpr size_t kHexRowBytes = 16;

// Two lower-case digits per byte, no separators.
std::string hexStringFromData(const uint8_t* data, size_t size);
// The rows of at most the first 1,920 bytes, upper-cased; the last row may be shorter.
std::vector<std::string> hexRows(const std::vector<uint8_t>& data);
// Upper-cased, blanks removed, then one byte per pair of digits; nothing for an empty text, an odd
// number of digits or any other character.
std::optional<std::vector<uint8_t>> dataFormHexString(const std::string& text);

// Row r's byte offset r x 16 in decimal, zero-padded to 8 digits.
std::string hexLineText(size_t row);
// The digits in pairs, one blank after each pair and one more after every fourth.
std::string hexPairsText(const std::string& rowDigits);
// The bytes as ASCII with each zero byte shown as "."; empty when any byte is above 127.
std::string hexDataText(const std::string& rowDigits);

// "name     (size text)" with the full size, not shortened.
std::string hexWindowTitle(const std::string& name, uint64_t fullSize);
