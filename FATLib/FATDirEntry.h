// FAT directory entries (FAT12, FAT16 and FAT32 share them): the 32-byte short entry, the long-name
// entries before it, and the texts made from them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ByteView.h"

namespace fat {

constexpr size_t kDirEntrySize = 32;
constexpr uint8_t kAttrVolumeId = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrLongName = 0x0F;
constexpr uint8_t kDeletedMark = 0xE5;
// Bits of the reserved byte 12 that Windows and Linux set for an 8.3 name that needs no long
// name only because it is in lower case ("photo2.jpg").
constexpr uint8_t kLowerCaseBase = 0x08;
constexpr uint8_t kLowerCaseExtension = 0x10;

// One 32-byte entry. A view shorter than an entry reads as zeros, which is an end-of-folder mark.
class DirEntry {
public:
    explicit DirEntry(platform::ByteView bytes) : m_bytes(bytes.sub(0, kDirEntrySize)) {}
    // Entry index of a buffer of entries.
    DirEntry(platform::ByteView buffer, size_t index) : DirEntry(buffer.sub(uint64_t(index) * kDirEntrySize, kDirEntrySize)) {}

    uint8_t firstByte() const { return m_bytes.u8(0); }
    uint8_t attributes() const { return m_bytes.u8(11); }
    uint8_t caseBits() const { return m_bytes.u8(12); }
    bool isEnd() const { return firstByte() == 0x00; }
    bool isDeleted() const { return firstByte() == kDeletedMark; }
    bool isLongName() const { return attributes() == kAttrLongName; }
    bool isDirectory() const { return (attributes() & kAttrDirectory) != 0; }
    bool isVolumeLabel() const { return (attributes() & kAttrVolumeId) != 0 && !isLongName(); }
    bool startsWithDot() const { return firstByte() == '.'; }
    // "." or ".." (the name field blank after the dots).
    bool isDotOrDotDot() const;

    uint16_t highCluster() const { return m_bytes.le16(20); }
    uint16_t lowCluster() const { return m_bytes.le16(26); }
    uint32_t firstCluster() const { return uint32_t(highCluster()) << 16 | lowCluster(); }
    uint16_t writeTime() const { return m_bytes.le16(22); }
    uint16_t writeDate() const { return m_bytes.le16(24); }
    uint32_t fileSize() const { return m_bytes.le32(28); }
    // Low byte of the size field, which the formatted scan's folder test reads.
    uint8_t sizeLowByte() const { return m_bytes.u8(28); }

    // The 8.3 name as stored, in the volume's code page: name up to its first blank, then "." and
    // the extension up to its first blank for a file with an extension; a deleted mark reads "_".
    // The case bits turn the letters A-Z of the name or the extension into lower case.
    std::string shortName() const;
    // The 11 name bytes' checksum that long-name entries carry, with firstByte in place of byte 0.
    uint8_t checksum(uint8_t firstByte) const;

    // Long-name entries: the checksum byte and the 13 UTF-16 units of this part of the name.
    uint8_t longNameChecksum() const { return m_bytes.u8(13); }
    uint16_t longNameUnit(size_t i) const;

private:
    platform::ByteView m_bytes;
};

// A byte that a live short name can start with: the FAT format forbids control bytes (0x05
// stands for 0xE5), blanks, lower-case letters and the characters " * + , . / : ; < = > ? [ \ ] |.
bool isShortNameFirstByte(uint8_t b);

// The long name of the short entry at index, from the long-name entries before it in buffer,
// nearest first. Used only when their checksum is the short entry's (for a deleted entry, with
// some byte a short name can start with in place of the deletion mark); empty otherwise. A unit
// 0x0000 or 0xFFFF ends the name; surrogate pairs are joined and a lone half becomes U+FFFD.
std::wstring LongNameBefore(platform::ByteView buffer, size_t index);

// "%d/%d/%d %d:%d": year/month/day hour:minute of a FAT date and time word.
std::string TimeString(uint16_t date, uint16_t time);

} // namespace fat
