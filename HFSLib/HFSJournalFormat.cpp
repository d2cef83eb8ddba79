/*
 * Turns raw journal bytes into host-order structs and checks them by length, magic, checksum and
 * range. The parsers test the length they need before filling any output. A header's fields mean
 * something only after journalHeaderValid, and journalHeaderConsistent then ties them to the real
 * journal size. parseBlockList and blockListSizeMatches walk the same entry table through entryAt,
 * one to cut out the data blocks, the other to add up their sizes.
 */
#include "HFSLib/HFSJournalFormat.h"

namespace hfsjournal {

namespace {
// From c = 0 the bytes 0x41 and 0x42 give 0x41, then 0x4100 ^ 0x83 = 0x4183.
uint32_t step(uint32_t c, uint8_t b) { return (c << 8) ^ (c + b); }

// Entry i of the table, when the whole entry lies inside the header area and the piece.
bool entryAt(const platform::ByteView& piece, uint32_t blhdrSize, uint32_t i, uint64_t& bnum, uint32_t& bsize)
{
    // With blhdrSize 4096, entry 254 is the last that fits: it begins at 4080 and ends at 4096.
    const uint64_t at = 16 + uint64_t(kBlockInfoSize) * i;
    if (at + kBlockInfoSize > blhdrSize || !piece.has(at, kBlockInfoSize))
        return false;
    bnum = piece.le64(at);
    bsize = piece.le32(at + 8);
    return true;
}
} // namespace

uint32_t checksum(const platform::ByteView& bytes)
{
    uint32_t c = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        c = step(c, bytes.data()[i]);
    return ~c;
}

uint32_t checksumWithField(const platform::ByteView& bytes, size_t len, size_t fieldOffset)
{
    uint32_t c = 0;
    // The field's four bytes are fed as 0, not skipped, because skipping would drop four steps and
    // change the result.
    for (size_t i = 0; i < len; ++i)
        c = step(c, (i >= fieldOffset && i < fieldOffset + 4) ? 0 : bytes.u8(i));
    return ~c;
}

bool parseJournalInfoBlock(const platform::ByteView& v, JournalInfoBlock& j)
{
    if (!v.has(0, kJournalInfoBlockSize))
        return false;
    j.flags = v.be32(0);
    for (int i = 0; i < 8; ++i)
        j.device_signature[i] = v.be32(4 + 4 * i);
    j.offset = v.be64(36);
    j.size = v.be64(44);
    v.copyTo(52, j.ext_jnl_uuid, sizeof j.ext_jnl_uuid);
    v.copyTo(89, j.machine_serial_num, sizeof j.machine_serial_num);
    v.copyTo(137, j.reserved, sizeof j.reserved);
    return true;
}

bool parseJournalHeader(const platform::ByteView& v, JournalHeader& h)
{
    if (!v.has(0, kJournalHeaderSize))
        return false;
    h.magic = v.le32(0);
    h.endian = v.le32(4);
    h.start = v.le64(8);
    h.end = v.le64(16);
    h.size = v.le64(24);
    h.blhdr_size = v.le32(32);
    h.checksum = v.le32(36);
    h.jhdr_size = v.le32(40);
    return true;
}

bool journalHeaderValid(const platform::ByteView& v)
{
    JournalHeader h;
    return parseJournalHeader(v, h) && h.magic == kJournalMagic && h.endian == kJournalEndian &&
           h.checksum == checksumWithField(v, kJournalHeaderSize, 36);
}

bool journalHeaderConsistent(const JournalHeader& h, uint64_t journalSize)
{
    if (h.size != journalSize || h.jhdr_size < kJournalHeaderSize || h.jhdr_size >= h.size)
        return false;
    // The test above proved jhdr_size < size, so this cannot wrap.
    const uint64_t circle = h.size - h.jhdr_size;
    if (h.blhdr_size < kBlockListHeaderSize || h.blhdr_size > circle)
        return false;
    return h.start >= h.jhdr_size && h.start < h.size && h.end >= h.jhdr_size && h.end < h.size;
}

bool parseBlockListHeader(const platform::ByteView& v, BlockListHeader& b)
{
    if (!v.has(0, kBlockListHeaderSize))
        return false;
    b.max_blocks = v.le16(0);
    b.num_blocks = v.le16(2);
    b.bytes_used = v.le32(4);
    b.checksum = v.le32(8);
    b.flags = v.le32(12);
    return true;
}

bool blockListChecksumValid(const platform::ByteView& v)
{
    return v.has(0, kBlockListHeaderSize) && v.le32(8) == checksumWithField(v, kBlockListHeaderSize, 8);
}

JournalBlockList parseBlockList(const platform::ByteView& piece, uint32_t bytesUsed, uint32_t blhdrSize)
{
    JournalBlockList list;
    BlockListHeader header;
    if (!parseBlockListHeader(piece, header))
        return list;
    // Blocks lie back to back in entry order, so sizes 8192 and 4096 after a 4096-byte header area
    // begin at 4096 and 12288.
    uint64_t position = blhdrSize;
    for (uint32_t i = 1; i < header.num_blocks; ++i) {
        if (position >= bytesUsed) {
            list.offsetError = true;
            break;
        }
        JournalBlock block;
        if (!entryAt(piece, blhdrSize, i, block.bnum, block.bsize))
            break;
        block.index = i;
        block.killed = block.bnum == kKilledBlock;
        // An incomplete block is still listed, without data, and killed blocks take up space too,
        // so position moves on by bsize in each case.
        block.complete = position + block.bsize <= bytesUsed && piece.has(position, block.bsize);
        if (block.complete)
            block.data = piece.sub(position, block.bsize);
        list.blocks.push_back(block);
        position += block.bsize;
    }
    return list;
}

bool blockListSizeMatches(const platform::ByteView& piece, uint32_t blhdrSize)
{
    BlockListHeader header;
    if (!parseBlockListHeader(piece, header))
        return false;
    // The sum is 64 bits wide, so huge sizes cannot wrap round to a matching bytes_used.
    uint64_t total = blhdrSize;
    for (uint32_t i = 1; i < header.num_blocks; ++i) {
        uint64_t bnum = 0;
        uint32_t bsize = 0;
        if (!entryAt(piece, blhdrSize, i, bnum, bsize))
            return false;
        total += bsize;
    }
    return total == header.bytes_used;
}

} // namespace hfsjournal
