#include "ExFATLib/ExFATEntrySet.h"

#include <cstdio>
#include <vector>

namespace {
// Offsets within a set: the file entry, then the stream entry at 32.
constexpr size_t kAttributes = 4;
constexpr size_t kTimestamps = 8;
constexpr size_t kStream = kExFATEntrySize;
constexpr size_t kSecondaryFlags = kStream + 1;
constexpr size_t kNameLength = kStream + 3;
constexpr size_t kValidDataLength = kStream + 8;
constexpr size_t kFirstCluster = kStream + 20;
constexpr size_t kDataLength = kStream + 24;
} // namespace

int ExFATEntryKind(platform::ByteView entry)
{
    if (!entry.has(0, kExFATEntrySize))
        return kKindNone;
    const uint8_t type = entry.u8(0);
    const bool directory = entry.le16(kAttributes) & kExFATDirectoryAttribute;
    switch (type) {
    case 0x00: return kKindEndOfDirectory;
    case 0x03: return kKindVolumeLabel;
    case 0x05: return directory ? kKindDeletedFolder : kKindDeletedFile;
    case 0x40: return kKindDeletedStream;
    case 0x41: return kKindDeletedFileName;
    case 0x80: return kKindInvalid;
    case 0x81: return kKindAllocationBitmap;
    case 0x82: return kKindUpcaseTable;
    case 0x83: return kKindVolumeLabel;
    case 0x85: return directory ? kKindFolder : kKindFile;
    case 0xA0: return kKindBenignPrimaryA0;
    case 0xA1: return kKindBenignPrimaryA1;
    case 0xA2: return kKindBenignPrimaryA2;
    case 0xC0: return kKindStream;
    case 0xC1: return kKindFileName;
    case 0xC2: return kKindCriticalSecondaryC2;
    default: break;
    }
    if (type < 0x80)
        return kKindUnusedOther;
    if (type < 0xA0)
        return kKindCriticalPrimary;
    if (type < 0xC0)
        return kKindBenignPrimary;
    if (type < 0xE0)
        return kKindCriticalSecondary;
    return kKindBenignSecondary;
}

uint8_t ExFATSecondaryCount(platform::ByteView set) { return set.u8(1); }
uint16_t ExFATFileAttributes(platform::ByteView set) { return set.le16(kAttributes); }
uint8_t ExFATSecondaryFlags(platform::ByteView set) { return set.u8(kSecondaryFlags); }
uint8_t ExFATNameLength(platform::ByteView set) { return set.u8(kNameLength); }
uint64_t ExFATValidDataLength(platform::ByteView set) { return set.le64(kValidDataLength); }
uint32_t ExFATFirstCluster(platform::ByteView set) { return set.le32(kFirstCluster); }
uint64_t ExFATDataLength(platform::ByteView set) { return set.le64(kDataLength); }

uint32_t ExFATTimestamp(platform::ByteView set, int which)
{
    if (which < 0 || which > 2)
        return 0;
    return set.le32(kTimestamps + 4 * uint64_t(which));
}

std::string ExFATTimeText(platform::ByteView set, int which)
{
    // 1980-01-01 0:00 as a timestamp: date 0x0021, time 0.
    const uint32_t ts = (which >= 0 && which <= 2) ? ExFATTimestamp(set, which) : 0x00210000u;
    const unsigned date = ts >> 16, time = ts & 0xFFFF;
    char text[48];
    std::snprintf(text, sizeof text, "%u/%u/%u %u:%u", (date >> 9) + 1980, (date >> 5) & 0xF, date & 0x1F,
                  time >> 11, (time >> 5) & 0x3F);
    return text;
}

std::wstring ExFATFileName(platform::ByteView set, unsigned secondaryCount)
{
    const unsigned wanted = ExFATNameLength(set);
    std::vector<uint16_t> units;
    for (unsigned k = 2; k <= secondaryCount && units.size() < wanted; ++k) {
        const platform::ByteView entry = set.sub(uint64_t(k) * kExFATEntrySize, kExFATEntrySize);
        const uint8_t type = entry.u8(0) | kExFATInUse;
        if (entry.empty() || type != kExFATNameEntry)
            break;
        for (unsigned i = 0; i < kExFATNameUnitsPerEntry && units.size() < wanted; ++i) {
            const uint16_t unit = entry.le16(2 + 2 * i);
            if (unit == 0 || unit == 0xFFFF)
                break;
            units.push_back(unit);
        }
    }
    return platform::utf16ToWide(units.data(), units.size());
}

uint16_t ExFATEntrySetChecksum(platform::ByteView set, unsigned secondaryCount)
{
    uint16_t sum = 0;
    const uint64_t len = (uint64_t(secondaryCount) + 1) * kExFATEntrySize;
    for (uint64_t i = 0; i < len && set.has(i, 1); ++i) {
        if (i == 2 || i == 3)
            continue;
        uint8_t b = set.u8(i);
        if (i % kExFATEntrySize == 0)
            b |= kExFATInUse;
        sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + b);
    }
    return sum;
}

ExFATSetStatus ParseExFATEntrySet(platform::ByteView entries, ExFATEntrySet& out)
{
    const uint8_t type = entries.u8(0);
    if (!entries.has(0, kExFATEntrySize) || (type | kExFATInUse) != kExFATFileEntry)
        return ExFATSetStatus::NotFileEntry;
    const unsigned count = ExFATSecondaryCount(entries);
    if (count < kExFATMinSecondaryCount)
        return ExFATSetStatus::TooFewSecondaries;
    if (count > kExFATMaxSecondaryCount)
        return ExFATSetStatus::TooManySecondaries;
    const platform::ByteView set = entries.sub(0, (uint64_t(count) + 1) * kExFATEntrySize);
    if (set.empty())
        return ExFATSetStatus::Truncated;
    if ((set.u8(kStream) | kExFATInUse) != kExFATStreamEntry)
        return ExFATSetStatus::NoStreamEntry;
    out.bytes = set;
    out.secondaryCount = static_cast<uint8_t>(count);
    out.deleted = !(type & kExFATInUse);
    out.directory = ExFATFileAttributes(set) & kExFATDirectoryAttribute;
    out.secondaryFlags = ExFATSecondaryFlags(set);
    out.validDataLength = ExFATValidDataLength(set);
    out.firstCluster = ExFATFirstCluster(set);
    out.name = ExFATFileName(set, count);
    return ExFATEntrySetChecksum(set, count) == set.le16(2) ? ExFATSetStatus::Valid : ExFATSetStatus::ChecksumMismatch;
}
