// Journal headers and transaction pieces straight from the medium: the block-list parsers must
// stay inside the piece whatever num_blocks, bytes_used and the block sizes claim.
#include <cstddef>
#include <cstdint>

#include "HFSLib/HFSJournalFormat.h"
#include "FuzzHFSVolume.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const fuzzhfs::Volume& v = fuzzhfs::volume();
        for (const std::vector<uint8_t>& piece : v.pieces)
            seeds.add(piece);
        seeds.add(v.builder.image, {v.builder.journalOffset(), 512});
        seeds.add(v.builder.image, {v.builder.journalInfoOffset(), 512});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ByteView piece(data, size);
    JournalHeader header;
    if (hfsjournal::parseJournalHeader(piece, header))
        (void)hfsjournal::journalHeaderConsistent(header, size);
    (void)hfsjournal::journalHeaderValid(piece);
    JournalInfoBlock info;
    (void)hfsjournal::parseJournalInfoBlock(piece, info);
    BlockListHeader blockList;
    if (!hfsjournal::parseBlockListHeader(piece, blockList))
        return 0;
    (void)hfsjournal::blockListChecksumValid(piece);
    // The header area size as a journal header would give it: taken from the input's tail.
    const uint32_t blhdrSize = size >= 4 ? piece.le32(size - 4) : 0;
    (void)hfsjournal::blockListSizeMatches(piece, blhdrSize);
    const JournalBlockList list = hfsjournal::parseBlockList(piece, blockList.bytes_used, blhdrSize);
    uint64_t sum = 0;
    for (const JournalBlock& block : list.blocks)
        if (block.complete && block.data.size())
            sum += block.data.data()[0] + block.data.data()[block.data.size() - 1];
    return static_cast<int>(sum & 0);
}
