// exFAT directory entries and file entry sets: the one place their bytes are read. An entry set is
// a file entry (0x85, 0x05 once deleted), its stream-extension entry and its file-name entries,
// 32 bytes each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ByteView.h"

constexpr size_t kExFATEntrySize = 32;
// A file set needs a stream entry and at least one name entry; 17 name entries hold the longest
// name (255 units).
constexpr unsigned kExFATMinSecondaryCount = 2;
constexpr unsigned kExFATMaxSecondaryCount = 18;
constexpr unsigned kExFATNameUnitsPerEntry = 15;

constexpr uint8_t kExFATFileEntry = 0x85;
constexpr uint8_t kExFATStreamEntry = 0xC0;
constexpr uint8_t kExFATNameEntry = 0xC1;
constexpr uint8_t kExFATInUse = 0x80; // the type bit that deletion clears
constexpr uint16_t kExFATDirectoryAttribute = 0x10;

// Kinds of an entry by its type byte (and, for file entries, the directory attribute).
enum ExFATKind : int {
    kKindNone = -1,
    kKindEndOfDirectory = 0,
    kKindUnusedOther = 1,
    kKindInvalid = 2,
    kKindCriticalPrimary = 256,
    kKindAllocationBitmap = 257,
    kKindUpcaseTable = 258,
    kKindVolumeLabel = 259,
    kKindFolder = 260,
    kKindDeletedFolder = 261,
    kKindFile = 287,
    kKindDeletedFile = 288,
    kKindCriticalSecondary = 512,
    kKindStream = 513,
    kKindFileName = 514,
    kKindCriticalSecondaryC2 = 515,
    kKindDeletedStream = 516,
    kKindDeletedFileName = 517,
    kKindBenignPrimary = 1024,
    kKindBenignPrimaryA0 = 1025,
    kKindBenignPrimaryA1 = 1026,
    kKindBenignPrimaryA2 = 1027,
    kKindBenignSecondary = 2048,
};

// The kind of the entry at the start of view; kKindNone when view holds no whole entry.
int ExFATEntryKind(platform::ByteView entry);

// Fields of an entry set, read at their offsets within the set (0 when the set is too short).
uint8_t ExFATSecondaryCount(platform::ByteView set);
uint16_t ExFATFileAttributes(platform::ByteView set);
uint8_t ExFATSecondaryFlags(platform::ByteView set);
uint8_t ExFATNameLength(platform::ByteView set);
uint64_t ExFATValidDataLength(platform::ByteView set);
uint32_t ExFATFirstCluster(platform::ByteView set);
uint64_t ExFATDataLength(platform::ByteView set);
// which: 0 creation, 1 modification, 2 access (0 for a set too short).
uint32_t ExFATTimestamp(platform::ByteView set, int which);
// "%d/%d/%d %d:%d" (year/month/day hour:minute, no leading zeros) of the chosen timestamp; any
// other value of which gives the date 1980-01-01 and the time 0:00.
std::string ExFATTimeText(platform::ByteView set, int which);

// The name held by the name entries 2 .. secondaryCount of the set: each entry gives up to 15
// units, ending at a unit 0 or 0xFFFF; the walk stops at the first entry that is no name entry,
// and the name is cut to the stream entry's name length. Nothing outside the set is read.
std::wstring ExFATFileName(platform::ByteView set, unsigned secondaryCount);

// The set checksum over (secondaryCount + 1) entries with the in-use bit of every type byte set
// again, so a set that deletion marked still matches the checksum written while it was in use.
uint16_t ExFATEntrySetChecksum(platform::ByteView set, unsigned secondaryCount);

enum class ExFATSetStatus {
    Valid,
    NotFileEntry,
    TooFewSecondaries,  // secondary count below 2
    TooManySecondaries, // secondary count above 18
    Truncated,          // the set runs past the bytes given
    NoStreamEntry,
    ChecksumMismatch, // read all the same: a set whose checksum fails is still reported
};

struct ExFATEntrySet {
    platform::ByteView bytes; // the set's own (secondaryCount + 1) entries
    uint8_t secondaryCount = 0;
    bool deleted = false;
    bool directory = false;
    uint8_t secondaryFlags = 0;
    uint64_t validDataLength = 0;
    uint32_t firstCluster = 0;
    std::wstring name;

    size_t byteLength() const { return (size_t(secondaryCount) + 1) * kExFATEntrySize; }
    bool contiguous() const { return secondaryFlags == 3; }
};

// Checks and reads the set that begins at the start of entries (which may run on past the set).
// out is filled for Valid and for ChecksumMismatch, from the set's own bytes only.
ExFATSetStatus ParseExFATEntrySet(platform::ByteView entries, ExFATEntrySet& out);
