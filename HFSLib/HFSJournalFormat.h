// The HFS+ journal structures (TN1150): the journal info block (big-endian), the journal header
// and the block lists of its transactions (in the byte order of the writing machine; only
// little-endian journals are read), and the journal checksum.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ByteView.h"

constexpr uint32_t kJIJournalInFSMask = 0x1;
constexpr uint32_t kJIJournalOnOtherDeviceMask = 0x2;
constexpr uint32_t kJIJournalNeedInitMask = 0x4;
constexpr uint32_t kJournalMagic = 0x4A4E4C78;
constexpr uint32_t kJournalEndian = 0x12345678;
constexpr size_t kJournalInfoBlockSize = 180;
constexpr size_t kJournalHeaderSize = 44;
constexpr size_t kBlockListHeaderSize = 32; // the header and entry 0, which its checksum covers
constexpr size_t kBlockInfoSize = 16;
constexpr uint64_t kKilledBlock = ~uint64_t(0);
constexpr uint16_t kExpiredBlockListMaxBlocks = 0x17FF;

struct JournalInfoBlock {
    uint32_t flags = 0;
    uint32_t device_signature[8] = {};
    uint64_t offset = 0;
    uint64_t size = 0;
    uint8_t ext_jnl_uuid[37] = {};
    uint8_t machine_serial_num[48] = {};
    uint8_t reserved[43] = {};
};

struct JournalHeader {
    uint32_t magic = 0;
    uint32_t endian = 0;
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t size = 0;
    uint32_t blhdr_size = 0;
    uint32_t checksum = 0;
    uint32_t jhdr_size = 0;
};

struct BlockListHeader {
    uint16_t max_blocks = 0;
    uint16_t num_blocks = 0;
    uint32_t bytes_used = 0;
    uint32_t checksum = 0;
    uint32_t flags = 0;
};

// One data block of a transaction piece and where its bytes lie in the piece.
struct JournalBlock {
    uint32_t index = 0; // entry number, from 1
    uint64_t bnum = 0;  // place on the volume in 512-byte units
    uint32_t bsize = 0;
    bool killed = false;
    bool complete = false;   // all bsize bytes lie before bytes_used
    platform::ByteView data; // the block's bytes when complete
};

struct JournalBlockList {
    std::vector<JournalBlock> blocks;
    bool offsetError = false; // a block's data began at or past bytes_used
};

namespace hfsjournal {

// c = (c << 8) ^ (c + b) over the bytes, complemented.
uint32_t checksum(const platform::ByteView& bytes);
// The checksum of the first len bytes with the 4-byte field at fieldOffset taken as 0.
uint32_t checksumWithField(const platform::ByteView& bytes, size_t len, size_t fieldOffset);

bool parseJournalInfoBlock(const platform::ByteView& v, JournalInfoBlock& out);
bool parseJournalHeader(const platform::ByteView& v, JournalHeader& out);
// Magic, endian word and checksum of a little-endian journal header.
bool journalHeaderValid(const platform::ByteView& v);
// The header fields agree with a journal of journalSize bytes: the header area and the block-list
// header area fit, and start and end lie inside the circular buffer.
bool journalHeaderConsistent(const JournalHeader& h, uint64_t journalSize);

bool parseBlockListHeader(const platform::ByteView& v, BlockListHeader& out);
// The block-list header's checksum over its first 32 bytes.
bool blockListChecksumValid(const platform::ByteView& v);

// The entries 1 .. num_blocks - 1 of a piece whose data starts at blhdrSize; entries outside the
// header area or the piece end the list.
JournalBlockList parseBlockList(const platform::ByteView& piece, uint32_t bytesUsed, uint32_t blhdrSize);
// blhdrSize plus the bsize of entries 1 .. num_blocks - 1 equals bytes_used.
bool blockListSizeMatches(const platform::ByteView& piece, uint32_t blhdrSize);

} // namespace hfsjournal
