#include "FATLib/FATDirEntry.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace fat {

namespace {
constexpr size_t kLongNameUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

char caseApplied(uint8_t c, bool lower)
{
    return static_cast<char>(lower && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}
} // namespace

bool DirEntry::isDotOrDotDot() const
{
    static const char kDot[11] = {'.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    static const char kDotDot[11] = {'.', '.', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    return m_bytes.equals(0, kDot, 11) || m_bytes.equals(0, kDotDot, 11);
}

std::string DirEntry::shortName() const
{
    std::string name;
    const bool lowerBase = caseBits() & kLowerCaseBase;
    const bool lowerExtension = caseBits() & kLowerCaseExtension;
    for (uint64_t i = 0; i < 8; ++i) {
        const uint8_t c = m_bytes.u8(i);
        if (c == ' ')
            break;
        name.push_back(i == 0 && c == kDeletedMark ? '_' : caseApplied(c, lowerBase));
    }
    if (!isDirectory() && m_bytes.u8(8) != ' ') {
        name.push_back('.');
        for (uint64_t i = 8; i < 11; ++i) {
            const uint8_t c = m_bytes.u8(i);
            if (c == ' ')
                break;
            name.push_back(caseApplied(c, lowerExtension));
        }
    }
    return name;
}

uint8_t DirEntry::checksum(uint8_t first) const
{
    uint8_t sum = 0;
    for (uint64_t i = 0; i < 11; ++i) {
        const uint8_t c = i == 0 ? first : m_bytes.u8(i);
        sum = static_cast<uint8_t>(((sum & 1) ? 0x80 : 0) + (sum >> 1) + c);
    }
    return sum;
}

uint16_t DirEntry::longNameUnit(size_t i) const
{
    return i < 13 ? m_bytes.le16(kLongNameUnitOffsets[i]) : 0;
}

bool isShortNameFirstByte(uint8_t b)
{
    if (b == 0x05)
        return true;
    if (b <= 0x20 || b == kDeletedMark || (b >= 'a' && b <= 'z'))
        return false;
    return std::strchr("\"*+,./:;<=>?[\\]|", b) == nullptr;
}

std::wstring LongNameBefore(platform::ByteView buffer, size_t index)
{
    const DirEntry shortEntry(buffer, index);
    if (index == 0 || !buffer.has(uint64_t(index) * kDirEntrySize, kDirEntrySize))
        return {};
    // The checksum the nearest long-name entry must carry. Deletion overwrote the short entry's
    // first byte, so any byte a short name may start with is allowed there.
    const DirEntry nearest(buffer, index - 1);
    if (!nearest.isLongName())
        return {};
    const uint8_t sum = nearest.longNameChecksum();
    if (shortEntry.isDeleted()) {
        bool found = false;
        for (unsigned b = 0; b < 256 && !found; ++b)
            found = isShortNameFirstByte(static_cast<uint8_t>(b)) && shortEntry.checksum(static_cast<uint8_t>(b)) == sum;
        if (!found)
            return {};
    } else if (shortEntry.checksum(shortEntry.firstByte()) != sum) {
        return {};
    }

    std::vector<uint16_t> units;
    for (size_t i = index; i-- > 0;) {
        const DirEntry part(buffer, i);
        // An entry with another checksum belongs to another name.
        if (!part.isLongName() || part.longNameChecksum() != sum)
            break;
        for (size_t u = 0; u < 13; ++u) {
            const uint16_t unit = part.longNameUnit(u);
            if (unit == 0x0000 || unit == 0xFFFF)
                return platform::utf16ToWide(units.data(), units.size());
            units.push_back(unit);
        }
    }
    return platform::utf16ToWide(units.data(), units.size());
}

std::string TimeString(uint16_t date, uint16_t time)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%d", (date >> 9) + 1980, (date >> 5) & 15, date & 31, time >> 11,
                  (time >> 5) & 63);
    return text;
}

} // namespace fat
