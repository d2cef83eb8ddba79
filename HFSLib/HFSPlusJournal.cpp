// The journal side of CHFSPlusVolume: loading the journal, the walks of its live transactions
// and of its expired area, and the catalog leaf nodes found in them.
#include <cstdio>
#include <new>

#include "HFSLib/HFSPlusVolume.h"

namespace {
constexpr size_t kJournalInfoReadSize = 4096;
constexpr uint64_t kExpiredSearchStep = 512;
} // namespace

// Fills m_JournalInfoBlock, which LoadJournal depends on, so this has to succeed first. A volume
// without the journaled attribute has nothing to read.
bool CHFSPlusVolume::ReadJournalInfoBlock()
{
    if (!(m_VolumeHeader.attributes & kHFSVolumeJournaledMask))
        return false;
    std::vector<uint8_t> buf(kJournalInfoReadSize);
    // Widened before multiplying, since a block number times the block size can exceed 32 bits.
    // Block 3 with 4096-byte blocks gives 12288.
    const uint64_t offset = uint64_t(m_VolumeHeader.journalInfoBlock) * m_VolumeHeader.blockSize;
    if (ReadBytes(buf.data(), buf.size(), offset) != buf.size())
        return false;
    return hfsjournal::parseJournalInfoBlock(platform::ByteView(buf.data(), buf.size()), m_JournalInfoBlock);
}

// Reads the whole journal into memory and keeps it only if its header is valid and agrees with the
// size in the info block. A non-empty m_pJournalInfo is the sign of a loaded journal that the
// scans and GetJournalLiveLength test, so FreeJournal must come before another load.
bool CHFSPlusVolume::LoadJournal()
{
    if (!m_pJournalInfo.empty())
        return false;
    // All three bits are compared at once: the journal must be inside the volume, not on another
    // device and not waiting to be initialised.
    if ((m_JournalInfoBlock.flags & (kJIJournalInFSMask | kJIJournalOnOtherDeviceMask | kJIJournalNeedInitMask)) !=
        kJIJournalInFSMask)
        return false;
    const uint64_t offset = m_JournalInfoBlock.offset;
    const uint64_t size = m_JournalInfoBlock.size;
    // The journal must lie inside the volume before its size is trusted for the copy.
    const uint64_t volumeBytes = VolumeBytes();
    // The offset is tested before the subtraction, which would otherwise wrap for an offset past
    // the volume's end.
    if (size < kJournalHeaderSize || offset > volumeBytes || size > volumeBytes - offset)
        return false;
    try {
        m_pJournalInfo.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        m_pJournalInfo.clear();
        return false;
    }
    const platform::ByteView journal(m_pJournalInfo.data(), m_pJournalInfo.size());
    JournalHeader header;
    // The order counts: the bytes must be read before the checksum is taken, and the header must
    // be parsed before its fields are compared with size.
    if (ReadBytes(m_pJournalInfo.data(), size, offset) != size || !hfsjournal::journalHeaderValid(journal) ||
        !hfsjournal::parseJournalHeader(journal, header) || !hfsjournal::journalHeaderConsistent(header, size)) {
        FreeJournal();
        return false;
    }
    m_JournalHeader = header;
    return true;
}

uint64_t CHFSPlusVolume::GetJournalLiveLength() const
{
    if (m_pJournalInfo.empty())
        return 0;
    const JournalHeader& h = m_JournalHeader;
    // A wrapped live area is the tail from start plus the part from jhdr_size to end. With size
    // 8192, jhdr_size 512, start 6144 and end 1536 that is 2048 + 1024 = 3072.
    return h.end >= h.start ? h.end - h.start : h.size - h.jhdr_size - h.start + h.end;
}

void CHFSPlusVolume::FreeJournal()
{
    m_pJournalInfo.clear();
    // clear() alone keeps the vector's capacity, and a journal can be large.
    m_pJournalInfo.shrink_to_fit();
    m_JournalDeletedFiles.clear();
}

// Walks the transactions from start to end, copying each into one contiguous piece before it is
// parsed, since a piece may run across the end of the circular buffer. Damage is reported through
// OnAbort; a stop request or an empty journal just returns.
void CHFSPlusVolume::ScanJournal(IScanJournalCallback* callback)
{
    if (!callback || m_pJournalInfo.empty())
        return;
    // Kept in a member because ParseCatalogRecord, several calls further down, reports the files
    // through it.
    m_pScanJournalCallback = callback;
    const JournalHeader& h = m_JournalHeader;
    if (h.start == h.end)
        return;
    const platform::ByteView journal(m_pJournalInfo.data(), m_pJournalInfo.size());
    const uint64_t circle = h.size - h.jhdr_size;
    // Cleared here but not in ScanExpiredJournal, so an expired scan that follows on the same
    // journal leaves out files already reported.
    m_JournalDeletedFiles.clear();
    uint64_t position = h.start;
    uint64_t done = 0;
    bool wrapped = false;
    // Every piece moves the position on by at least blhdr_size bytes and it wraps once at most,
    // so the walk ends.
    while (position != h.end) {
        callback->IsPause();
        if (callback->IsStop())
            return;
        const platform::ByteView headerBytes = journal.sub(position, kBlockListHeaderSize);
        BlockListHeader blockList;
        if (!hfsjournal::blockListChecksumValid(headerBytes) ||
            !hfsjournal::parseBlockListHeader(headerBytes, blockList)) {
            std::printf("block list header checksum is error.\n");
            callback->OnAbort();
            return;
        }
        // The lower bound keeps the walk moving. The upper bound keeps a wrapped piece from
        // running past its own beginning: the part copied from jhdr_size is at most position -
        // jhdr_size bytes.
        if (blockList.bytes_used < h.blhdr_size || blockList.bytes_used > circle) {
            std::printf("block list header bytes_used is error.\n");
            callback->OnAbort();
            return;
        }
        const uint64_t bytesUsed = blockList.bytes_used;
        // After the wrap, going beyond start would read the walk's first transactions again, so it
        // ends here without an abort.
        if (wrapped && position + bytesUsed > h.start)
            return;
        std::printf("block list head: block max=%d count=%d bytes=%d offset=%lld\n", blockList.max_blocks,
                    blockList.num_blocks, int(blockList.bytes_used), static_cast<long long>(position));
        std::vector<uint8_t> piece(static_cast<size_t>(bytesUsed));
        if (position + bytesUsed > h.size) {
            // When start lies before end the live area does not wrap, so a piece that crosses the
            // buffer's end is damage.
            if (h.start < h.end) {
                std::printf("start < end.\n");
                callback->OnAbort();
                return;
            }
            // With size 8192, jhdr_size 512, position 7168 and 2048 bytes used, 1024 bytes come
            // from the tail and 1024 from jhdr_size on, and the walk continues at 1536.
            const uint64_t first = h.size - position;
            const uint64_t rest = bytesUsed - first;
            journal.copyTo(position, piece.data(), static_cast<size_t>(first));
            journal.copyTo(h.jhdr_size, piece.data() + first, static_cast<size_t>(rest));
            position = h.jhdr_size + rest;
            wrapped = true;
        } else {
            journal.copyTo(position, piece.data(), piece.size());
            position += bytesUsed;
        }
        ParseJournalBlockList(platform::ByteView(piece.data(), piece.size()), blockList.bytes_used, h.blhdr_size);
        done += bytesUsed;
        callback->OnProgress(done);
        // A live area that ends close to the end of the buffer is whole; only a walk that must
        // go on with no room for another block-list header has met damage.
        if (position != h.end && position + kBlockListHeaderSize > h.size) {
            std::printf("block list header is end.\n");
            callback->OnAbort();
            return;
        }
    }
}

// Searches the part of the circular buffer outside the live area, from end round to start, for
// block lists of earlier transactions. Nothing points to them, so candidates are tried every 512
// bytes and must pass several tests before their blocks are parsed.
void CHFSPlusVolume::ScanExpiredJournal(IScanJournalCallback* callback)
{
    if (!callback || m_pJournalInfo.empty())
        return;
    callback->IsPause();
    if (callback->IsStop())
        return;
    m_pScanJournalCallback = callback;
    const JournalHeader& h = m_JournalHeader;
    if (h.start == h.end)
        return;
    // This is the complement of the live area. With size 8192, jhdr_size 512, start 1536 and end
    // 6144 it is 2048 bytes of tail plus 1024 after the header area, 3072 in all.
    const uint64_t length = h.end < h.start ? h.start - h.end : h.size - h.jhdr_size - h.end + h.start;
    if (length == 0)
        return;
    callback->SetTotal(length);
    const platform::ByteView journal(m_pJournalInfo.data(), m_pJournalInfo.size());
    // The two parts are joined into one buffer, so offsets below count from end and a block list
    // that crosses the wrap is still contiguous.
    std::vector<uint8_t> expired(static_cast<size_t>(length), 0);
    if (h.end < h.start) {
        journal.copyTo(h.end, expired.data(), expired.size());
    } else {
        const uint64_t first = h.size - h.end;
        journal.copyTo(h.end, expired.data(), static_cast<size_t>(first));
        journal.copyTo(h.jhdr_size, expired.data() + first, static_cast<size_t>(h.start - h.jhdr_size));
    }
    const platform::ByteView area(expired.data(), expired.size());
    // Without this test the unsigned subtraction in the loop condition would wrap for a short
    // area.
    if (length > kExpiredSearchStep) {
        uint64_t offset = 0;
        while (offset < length - kExpiredSearchStep) {
            callback->IsPause();
            if (callback->IsStop())
                return;
            const platform::ByteView headerBytes = area.sub(offset, kBlockListHeaderSize);
            BlockListHeader blockList;
            // A candidate too small for its own header area is no block list: jumping by its
            // bytes_used would leave the search's 512-byte grid or not move it at all.
            if (!hfsjournal::parseBlockListHeader(headerBytes, blockList) ||
                blockList.max_blocks != kExpiredBlockListMaxBlocks || !hfsjournal::blockListChecksumValid(headerBytes) ||
                blockList.bytes_used < h.blhdr_size) {
                offset += kExpiredSearchStep;
                continue;
            }
            // A block list that claims more than the rest of the area ends the search.
            if (offset + blockList.bytes_used > length)
                break;
            std::printf("Expired block list head: block max=%d count=%d bytes=%d offset=%lld\n",
                        kExpiredBlockListMaxBlocks, blockList.num_blocks, int(blockList.bytes_used),
                        static_cast<long long>(offset));
            const platform::ByteView piece = area.sub(offset, blockList.bytes_used);
            // A checksum covers only the first 32 bytes, so the sizes of all entries must also add
            // up to bytes_used. A list that fails is stepped over whole, without being parsed.
            if (hfsjournal::blockListSizeMatches(piece, h.blhdr_size))
                ParseJournalBlockList(piece, blockList.bytes_used, h.blhdr_size);
            offset += blockList.bytes_used;
            callback->OnProgress(offset);
        }
    }
    callback->OnProgress(length);
}

// Passes on the complete blocks that belong to the catalog file; the others hold no file records
// of interest here.
void CHFSPlusVolume::ParseJournalBlockList(const platform::ByteView& piece, uint32_t bytesUsed, uint32_t blhdrSize)
{
    const JournalBlockList list = hfsjournal::parseBlockList(piece, bytesUsed, blhdrSize);
    for (const JournalBlock& block : list.blocks) {
        if (!block.complete)
            continue;
        if (block.killed) {
            std::printf("jnl: replay_journal: skipping killed fs block (index %d)\n", int(block.index));
            continue;
        }
        // Keeps the multiplication by 512 below from wrapping to a wrong place on the volume.
        if (block.bnum > UINT64_MAX / 512)
            continue;
        // bnum counts 512-byte units whatever the volume's block size is, so bnum 2 is byte 1024,
        // the volume header. Type 4 is the catalog file.
        if (GetBlockType(block.bnum * 512) == 4)
            ParseJournalBlock(block.data);
    }
    if (list.offsetError)
        std::printf("ParseJournalBlockList block_offset err.\n");
}

// Tells which special file holds a byte of the volume, or 0 for none. Only the eight extents in
// the volume header are searched, so parts of a file recorded elsewhere also give 0.
int CHFSPlusVolume::GetBlockType(uint64_t volumeOffset) const
{
    if (volumeOffset == kVolumeHeaderOffset)
        return 7;
    const uint64_t blockSize = m_VolumeHeader.blockSize;
    const std::pair<const HFSPlusForkData*, int> files[] = {{&m_VolumeHeader.allocationFile, 1},
                                                            {&m_VolumeHeader.extentsFile, 2},
                                                            {&m_VolumeHeader.catalogFile, 4},
                                                            {&m_VolumeHeader.attributesFile, 5},
                                                            {&m_VolumeHeader.startupFile, 6}};
    for (const auto& [fork, type] : files) {
        for (const HFSPlusExtentDescriptor& extent : fork->extents) {
            // A start block of 0 marks the end of the used extents.
            if (extent.startBlock == 0)
                break;
            const uint64_t first = uint64_t(extent.startBlock) * blockSize;
            // The end is exclusive: start block 100 with 50 blocks of 4096 bytes covers 409600 up
            // to but not including 614400.
            const uint64_t end = (uint64_t(extent.startBlock) + extent.blockCount) * blockSize;
            if (first <= volumeOffset && volumeOffset < end)
                return type;
        }
    }
    return 0;
}

void CHFSPlusVolume::ParseJournalBlock(const platform::ByteView& node)
{
    BTNodeDescriptor descriptor;
    // A node is only understood whole, so a journal block of another size is passed over.
    // m_HeaderRec must already hold the catalog tree's header record, as its key limit is used
    // further down too.
    if (node.size() != m_HeaderRec.nodeSize || !hfsformat::parseNodeDescriptor(node, descriptor))
        return;
    if (descriptor.kind == kBTIndexNode || descriptor.kind == kBTHeaderNode || descriptor.kind == kBTMapNode)
        return;
    if (descriptor.kind != kBTLeafNode) {
        std::printf("[ParseJournalBlock] err\n");
        return;
    }
    for (const BTRecord& record : hfsformat::nodeRecords(node))
        ParseCatalogRecord(record.bytes);
}

// Reports a file record once per file ID, after dropping records that have no usable name, data
// length or creation date. The first accepted copy wins, and later copies with the same ID are
// ignored.
void CHFSPlusVolume::ParseCatalogRecord(const platform::ByteView& record)
{
    CatalogKey key;
    if (!hfsformat::parseCatalogKey(record, 1, m_HeaderRec.maxKeyLength, key) ||
        hfsformat::catalogRecordType(record, key) != kHFSPlusFileRecord)
        return;
    HFSPlusCatalogFile file;
    // Record data starts after the key, so the view is moved on by dataOffset.
    if (!SwapCatalogFile(record.from(key.dataOffset), file))
        return;
    const std::wstring name = UniStrToWString(key.name);
    if (name.empty() || file.dataFork.logicalSize == 0 || file.createDate == 0 ||
        m_JournalDeletedFiles.count(file.fileID))
        return;
    const std::wstring folderPath = GetFolderPath(key.parentID);
    if (IsSystemFile(folderPath, name))
        return;
    // Recorded only after the system-file test, so a rejected record does not block a later one
    // with the same ID.
    m_JournalDeletedFiles.insert(file.fileID);
    if (m_pScanJournalCallback)
        m_pScanJournalCallback->OnFindFile(file.fileID, folderPath, name, GetDateString(file.createDate),
                                           file.dataFork.logicalSize, file.dataFork);
}
