// HFS+ and HFSX volumes built in memory from Apple's TN1150, for tests: no Debian tool makes
// them. The builder lays out the volume header (and its alternate copy), the journal info block,
// the allocation file, an empty extents-overflow B-tree, a catalog B-tree (header, index and leaf
// nodes with folder and file records and their threads), file data in allocation blocks, and a
// journal whose live and expired areas hold transaction pieces with catalog leaf nodes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "ScanLib/FoundFiles.h"

namespace testsupport {

// A file record as the journal keeps it in a catalog leaf node.
struct HFSFileSpec {
    uint32_t parentID = 2;
    std::string name; // ASCII
    uint32_t fileID = 0;
    uint32_t createDate = 0; // seconds since 1904-01-01 GMT
    HFSPlusForkData dataFork;
};

// One block of a journal transaction piece: its place on the volume and its bytes.
struct HFSJournalBlockSpec {
    uint64_t volumeOffset = 0;
    std::vector<uint8_t> data;
    bool killed = false;
};
using HFSJournalPiece = std::vector<HFSJournalBlockSpec>;

struct HFSImageOptions {
    uint32_t blockSize = 4096;
    uint32_t totalBlocks = 512;
    uint16_t nodeSize = 8192;
    uint32_t catalogNodes = 32;
    bool hfsx = false;
    bool journaled = true;
    uint32_t journalBlocks = 64;
    uint32_t blhdrSize = 4096;
    // Records per catalog node; 0: as many as fit. Small values make deeper trees.
    uint32_t maxNodeRecords = 0;
    // The catalog in two extents: the second lies after the journal.
    bool splitCatalog = false;
    std::string volumeName = "Untitled";
};

class HFSImageBuilder {
public:
    using Options = HFSImageOptions;

    static constexpr uint32_t kRootID = 2;
    static constexpr uint32_t kJhdrSize = 512;
    static constexpr uint16_t kExtentsNodeSize = 4096;
    static constexpr uint32_t kDefaultDate = 0xB492F400; // 2000-01-01 00:00 GMT

    explicit HFSImageBuilder(Options o = {}) : opt(o)
    {
        image.assign(size_t(opt.totalBlocks) * opt.blockSize, 0);
        const uint32_t bs = opt.blockSize;
        allocStart = 2;
        allocBlocks = std::max<uint32_t>(1, uint32_t((uint64_t(opt.totalBlocks) + 8ull * bs - 1) / (8ull * bs)));
        extentsStart = allocStart + allocBlocks;
        extentsBlocks = std::max<uint32_t>(1, 2 * kExtentsNodeSize / bs);
        catalogStart = extentsStart + extentsBlocks;
        catalogBlocks = uint32_t(uint64_t(opt.catalogNodes) * opt.nodeSize / bs);
        catalogFirstBlocks = opt.splitCatalog ? catalogBlocks / 2 : catalogBlocks;
        journalStart = catalogStart + catalogFirstBlocks;
        catalogSecondStart = journalStart + (opt.journaled ? opt.journalBlocks : 0);
        dataNext = catalogSecondStart + (catalogBlocks - catalogFirstBlocks);
        if (uint64_t(dataNext) + 1 >= opt.totalBlocks)
            throw std::runtime_error("HFS image too small for its metadata");
        bitmap.assign(size_t(allocBlocks) * bs, 0);
        for (uint32_t b = 0; b < dataNext; ++b)
            markAllocated(b);
        markAllocated(opt.totalBlocks - 1); // the alternate volume header
    }

    uint32_t newID() { return nextID++; }

    uint32_t addFolder(uint32_t parentID, const std::string& name)
    {
        const uint32_t id = newID();
        folders.push_back({parentID, name, id});
        return id;
    }

    // Writes content into the next free blocks. fragments > 1 splits it into that many extents
    // with one free block between them; allocated false leaves the blocks free (deleted data).
    HFSPlusForkData writeData(const std::vector<uint8_t>& content, unsigned fragments = 1, bool allocated = true)
    {
        HFSPlusForkData fork;
        fork.logicalSize = content.size();
        const uint32_t bs = opt.blockSize;
        const uint32_t blocks = uint32_t((content.size() + bs - 1) / bs);
        fragments = std::max(1u, std::min<unsigned>(fragments, std::min(8u, std::max(blocks, 1u))));
        uint64_t written = 0;
        uint32_t left = blocks;
        for (unsigned f = 0; f < fragments && left > 0; ++f) {
            const uint32_t count = f + 1 == fragments ? left : std::max(1u, blocks / fragments);
            if (uint64_t(dataNext) + count + 1 >= opt.totalBlocks)
                throw std::runtime_error("HFS image full");
            fork.extents[f].startBlock = dataNext;
            fork.extents[f].blockCount = count;
            for (uint32_t b = 0; b < count; ++b) {
                const uint64_t n = std::min<uint64_t>(bs, content.size() - written);
                std::copy_n(content.begin() + long(written), n, image.begin() + long(uint64_t(dataNext + b) * bs));
                written += n;
                if (allocated)
                    markAllocated(dataNext + b);
            }
            fork.totalBlocks += count;
            left -= count;
            dataNext += count + (fragments > 1 ? 1 : 0);
        }
        return fork;
    }

    uint32_t addFile(uint32_t parentID, const std::string& name, const HFSPlusForkData& fork,
                     uint32_t createDate = kDefaultDate, uint32_t fileID = 0)
    {
        HFSFileSpec f;
        f.parentID = parentID;
        f.name = name;
        f.fileID = fileID ? fileID : newID();
        f.createDate = createDate;
        f.dataFork = fork;
        files.push_back(f);
        return f.fileID;
    }

    // A catalog leaf node holding the file records (sorted), as a transaction would log it.
    std::vector<uint8_t> leafNode(std::vector<HFSFileSpec> specs) const
    {
        std::vector<Record> records;
        for (const HFSFileSpec& f : specs)
            records.push_back(fileRecord(f));
        sortRecords(records);
        std::vector<uint8_t> node(opt.nodeSize, 0);
        std::vector<std::vector<uint8_t>> bytes;
        for (const Record& r : records)
            bytes.push_back(r.bytes);
        writeNode(node, 0, 0, -1, 1, bytes);
        return node;
    }

    // Live pieces from start on, then expired pieces from the live area's end on, both around the
    // circular buffer. start is an offset inside the journal (0: just after the header area).
    void setJournal(uint64_t start, std::vector<HFSJournalPiece> live, std::vector<HFSJournalPiece> expired = {})
    {
        journalLiveStart = start ? start : kJhdrSize;
        livePieces = std::move(live);
        expiredPieces = std::move(expired);
    }

    uint64_t catalogNodeOffset(uint32_t node) const
    {
        const uint64_t byte = uint64_t(node) * opt.nodeSize;
        const uint64_t block = byte / opt.blockSize;
        const uint64_t first = block < catalogFirstBlocks ? catalogStart + block
                                                          : catalogSecondStart + (block - catalogFirstBlocks);
        return first * opt.blockSize + byte % opt.blockSize;
    }
    uint64_t journalOffset() const { return uint64_t(journalStart) * opt.blockSize; }
    uint64_t journalSize() const { return uint64_t(opt.journalBlocks) * opt.blockSize; }
    uint64_t journalInfoOffset() const { return uint64_t(opt.blockSize); }
    // Where the last build put the live area's end (offset inside the journal).
    uint64_t journalEnd() const { return journalLiveEnd; }
    uint64_t journalStartOffset() const { return journalLiveStart; }
    uint32_t catalogRootNode() const { return rootNode; }
    uint16_t catalogDepth() const { return treeDepth; }

    // The finished image; may be called again after more changes.
    const std::vector<uint8_t>& build()
    {
        writeCatalog();
        writeExtentsTree();
        if (opt.journaled)
            writeJournal();
        writeBitmap();
        writeVolumeHeader();
        return image;
    }

    bool save(const std::string& path)
    {
        build();
        return write(path);
    }

    // Writes the image as it stands (after patches to image), without building it again.
    bool write(const std::string& path) const
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        const bool ok = std::fwrite(image.data(), 1, image.size(), f) == image.size();
        return std::fclose(f) == 0 && ok;
    }

    Options opt;
    std::vector<uint8_t> image;
    uint32_t allocStart = 0, allocBlocks = 0, extentsStart = 0, extentsBlocks = 0;
    uint32_t catalogStart = 0, catalogBlocks = 0, catalogFirstBlocks = 0, catalogSecondStart = 0;
    uint32_t journalStart = 0, dataNext = 0;

    // After a patch of the journal header or of a block-list header (at an offset inside the
    // journal): their checksums made right again.
    void fixJournalHeaderChecksum()
    {
        const size_t at = size_t(journalOffset());
        le32(image, at + 36, 0);
        le32(image, at + 36, journalChecksum(image.data() + at, 44));
    }
    void fixBlockListChecksum(uint64_t journalPosition)
    {
        const size_t at = size_t(journalOffset() + journalPosition);
        le32(image, at + 8, 0);
        le32(image, at + 8, journalChecksum(image.data() + at, 32));
    }

    static void be16(std::vector<uint8_t>& b, size_t o, uint16_t v)
    {
        b[o] = uint8_t(v >> 8);
        b[o + 1] = uint8_t(v);
    }
    static void be32(std::vector<uint8_t>& b, size_t o, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[o + i] = uint8_t(v >> (24 - 8 * i));
    }
    static void be64(std::vector<uint8_t>& b, size_t o, uint64_t v)
    {
        be32(b, o, uint32_t(v >> 32));
        be32(b, o + 4, uint32_t(v));
    }
    static void le16(std::vector<uint8_t>& b, size_t o, uint16_t v)
    {
        b[o] = uint8_t(v);
        b[o + 1] = uint8_t(v >> 8);
    }
    static void le32(std::vector<uint8_t>& b, size_t o, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[o + i] = uint8_t(v >> (8 * i));
    }
    static void le64(std::vector<uint8_t>& b, size_t o, uint64_t v)
    {
        le32(b, o, uint32_t(v));
        le32(b, o + 4, uint32_t(v >> 32));
    }
    static uint32_t journalChecksum(const uint8_t* p, size_t len)
    {
        uint32_t c = 0;
        for (size_t i = 0; i < len; ++i)
            c = (c << 8) ^ (c + p[i]);
        return ~c;
    }
    static void forkData(std::vector<uint8_t>& b, size_t o, const HFSPlusForkData& f)
    {
        be64(b, o, f.logicalSize);
        be32(b, o + 8, f.clumpSize);
        be32(b, o + 12, f.totalBlocks);
        for (int i = 0; i < 8; ++i) {
            be32(b, o + 16 + 8 * i, f.extents[i].startBlock);
            be32(b, o + 20 + 8 * i, f.extents[i].blockCount);
        }
    }

    // One transaction piece: block-list header (max_blocks 0x17FF, checksum), entries, data.
    std::vector<uint8_t> pieceBytes(const HFSJournalPiece& piece) const
    {
        uint64_t used = opt.blhdrSize;
        for (const HFSJournalBlockSpec& b : piece)
            used += b.data.size();
        std::vector<uint8_t> p(size_t(used), 0);
        le16(p, 0, 0x17FF);
        le16(p, 2, uint16_t(piece.size() + 1));
        le32(p, 4, uint32_t(used));
        size_t data = opt.blhdrSize;
        for (size_t i = 0; i < piece.size(); ++i) {
            const size_t e = 16 + 16 * (i + 1);
            le64(p, e, piece[i].killed ? ~uint64_t(0) : piece[i].volumeOffset / 512);
            le32(p, e + 8, uint32_t(piece[i].data.size()));
            std::copy(piece[i].data.begin(), piece[i].data.end(), p.begin() + long(data));
            data += piece[i].data.size();
        }
        le32(p, 8, journalChecksum(p.data(), 32));
        return p;
    }

private:
    struct Folder {
        uint32_t parentID;
        std::string name;
        uint32_t id;
    };
    struct Record {
        uint32_t parentID;
        std::u16string name;
        std::vector<uint8_t> bytes; // key and data
    };

    void markAllocated(uint32_t block)
    {
        if (block < opt.totalBlocks && size_t(block >> 3) < bitmap.size())
            bitmap[block >> 3] |= uint8_t(0x80 >> (block & 7));
    }

    static std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    static std::vector<uint8_t> key(uint32_t parentID, const std::u16string& name)
    {
        std::vector<uint8_t> k(8 + 2 * name.size(), 0);
        be16(k, 0, uint16_t(6 + 2 * name.size()));
        be32(k, 2, parentID);
        be16(k, 6, uint16_t(name.size()));
        for (size_t i = 0; i < name.size(); ++i)
            be16(k, 8 + 2 * i, name[i]);
        return k;
    }

    static Record thread(uint16_t type, uint32_t id, uint32_t parentID, const std::u16string& name)
    {
        Record r{id, u"", key(id, u"")};
        std::vector<uint8_t> d(10 + 2 * name.size(), 0);
        be16(d, 0, type);
        be32(d, 4, parentID);
        be16(d, 8, uint16_t(name.size()));
        for (size_t i = 0; i < name.size(); ++i)
            be16(d, 10 + 2 * i, name[i]);
        r.bytes.insert(r.bytes.end(), d.begin(), d.end());
        return r;
    }

    static Record folderRecord(uint32_t parentID, const std::u16string& name, uint32_t id, uint32_t valence)
    {
        Record r{parentID, name, key(parentID, name)};
        std::vector<uint8_t> d(88, 0);
        be16(d, 0, 1);
        be32(d, 4, valence);
        be32(d, 8, id);
        for (int i = 0; i < 5; ++i)
            be32(d, 12 + 4 * i, kDefaultDate);
        be16(d, 32 + 10, 0x41ED); // drwxr-xr-x
        r.bytes.insert(r.bytes.end(), d.begin(), d.end());
        return r;
    }

    static Record fileRecord(const HFSFileSpec& f)
    {
        const std::u16string name = u16(f.name);
        Record r{f.parentID, name, key(f.parentID, name)};
        std::vector<uint8_t> d(248, 0);
        be16(d, 0, 2);
        be32(d, 8, f.fileID);
        be32(d, 12, f.createDate);
        for (int i = 1; i < 5; ++i)
            be32(d, 12 + 4 * i, f.createDate);
        be16(d, 32 + 10, 0x81A4); // -rw-r--r--
        forkData(d, 88, f.dataFork);
        r.bytes.insert(r.bytes.end(), d.begin(), d.end());
        return r;
    }

    void sortRecords(std::vector<Record>& records) const
    {
        const bool binary = opt.hfsx;
        std::sort(records.begin(), records.end(), [binary](const Record& a, const Record& b) {
            if (a.parentID != b.parentID)
                return a.parentID < b.parentID;
            auto fold = [binary](char16_t c) { return (!binary && c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; };
            return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                                [&](char16_t x, char16_t y) { return fold(x) < fold(y); });
        });
    }

    // Descriptor, records from offset 14, the offset table (and free-space offset) at the end.
    void writeNode(std::vector<uint8_t>& node, uint32_t fLink, uint32_t bLink, int8_t kind, uint8_t height,
                   const std::vector<std::vector<uint8_t>>& records) const
    {
        std::fill(node.begin(), node.end(), 0);
        be32(node, 0, fLink);
        be32(node, 4, bLink);
        node[8] = uint8_t(kind);
        node[9] = height;
        be16(node, 10, uint16_t(records.size()));
        size_t at = 14;
        for (size_t i = 0; i < records.size(); ++i) {
            be16(node, node.size() - 2 * (i + 1), uint16_t(at));
            std::copy(records[i].begin(), records[i].end(), node.begin() + long(at));
            at += records[i].size();
        }
        be16(node, node.size() - 2 * (records.size() + 1), uint16_t(at));
    }

    // Splits records into nodes of at most maxNodeRecords that fit nodeSize.
    std::vector<std::vector<std::vector<uint8_t>>> pack(const std::vector<std::vector<uint8_t>>& records,
                                                        bool index) const
    {
        // An index node of one record would never shrink the level above it.
        const uint32_t most = index && opt.maxNodeRecords == 1 ? 2 : opt.maxNodeRecords;
        std::vector<std::vector<std::vector<uint8_t>>> nodes(1);
        size_t used = 14 + 2;
        for (const auto& r : records) {
            const bool full = (most && nodes.back().size() >= most) ||
                              used + r.size() + 2 > opt.nodeSize;
            if (full && !nodes.back().empty()) {
                nodes.emplace_back();
                used = 14 + 2;
            }
            nodes.back().push_back(r);
            used += r.size() + 2;
        }
        return nodes;
    }

    void putNode(uint32_t number, const std::vector<uint8_t>& node)
    {
        if (number >= opt.catalogNodes)
            throw std::runtime_error("HFS catalog too small");
        std::copy(node.begin(), node.end(), image.begin() + long(catalogNodeOffset(number)));
    }

    void writeCatalog()
    {
        std::vector<Record> records;
        const std::u16string volumeName = u16(opt.volumeName);
        auto valence = [&](uint32_t id) {
            uint32_t n = 0;
            for (const Folder& f : folders)
                n += f.parentID == id;
            for (const HFSFileSpec& f : files)
                n += f.parentID == id;
            return n;
        };
        records.push_back(folderRecord(1, volumeName, kRootID, valence(kRootID)));
        records.push_back(thread(3, kRootID, 1, volumeName));
        for (const Folder& f : folders) {
            records.push_back(folderRecord(f.parentID, u16(f.name), f.id, valence(f.id)));
            records.push_back(thread(3, f.id, f.parentID, u16(f.name)));
        }
        for (const HFSFileSpec& f : files) {
            records.push_back(fileRecord(f));
            records.push_back(thread(4, f.fileID, f.parentID, u16(f.name)));
        }
        sortRecords(records);

        std::vector<std::vector<uint8_t>> level;
        for (const Record& r : records)
            level.push_back(r.bytes);
        uint32_t nextNode = 1;
        std::vector<uint8_t> node(opt.nodeSize);
        // Each level: its nodes get consecutive numbers, linked sideways; the next level up
        // holds the first key of each with its node number.
        int8_t kind = -1;
        uint8_t height = 1;
        std::vector<std::pair<std::vector<uint8_t>, uint32_t>> firstKeys;
        firstLeaf = nextNode;
        for (;;) {
            const auto nodes = pack(level, kind == 0);
            const uint32_t first = nextNode;
            firstKeys.clear();
            for (size_t i = 0; i < nodes.size(); ++i) {
                const uint32_t number = first + uint32_t(i);
                writeNode(node, i + 1 < nodes.size() ? number + 1 : 0, i ? number - 1 : 0, kind, height, nodes[i]);
                putNode(number, node);
                const std::vector<uint8_t>& r = nodes[i].front();
                const size_t keyBytes = 2 + ((size_t(r[0]) << 8) | r[1]);
                firstKeys.emplace_back(std::vector<uint8_t>(r.begin(), r.begin() + long(keyBytes)), number);
            }
            nextNode += uint32_t(nodes.size());
            if (kind == -1)
                lastLeaf = nextNode - 1;
            if (nodes.size() == 1) {
                rootNode = first;
                treeDepth = height;
                break;
            }
            level.clear();
            for (const auto& [k, number] : firstKeys) {
                std::vector<uint8_t> r = k;
                r.resize(r.size() + 4);
                be32(r, k.size(), number);
                level.push_back(r);
            }
            kind = 0;
            ++height;
        }
        leafRecords = uint32_t(records.size());
        putNode(0, catalogHeaderNode(nextNode));
    }

    std::vector<uint8_t> catalogHeaderNode(uint32_t usedNodes) const
    {
        std::vector<uint8_t> n(opt.nodeSize, 0);
        std::vector<uint8_t> header(106, 0);
        be16(header, 0, treeDepth);
        be32(header, 2, rootNode);
        be32(header, 6, leafRecords);
        be32(header, 10, firstLeaf);
        be32(header, 14, lastLeaf);
        be16(header, 18, opt.nodeSize);
        be16(header, 20, 516);
        be32(header, 22, opt.catalogNodes);
        be32(header, 26, opt.catalogNodes - usedNodes);
        be32(header, 32, uint32_t(catalogBlocks) * opt.blockSize);
        header[36] = 0;
        header[37] = opt.hfsx ? 0xBC : 0xCF;
        be32(header, 38, 0x6); // big keys, variable-length index keys
        headerNodeBytes(n, header, usedNodes);
        return n;
    }

    static void headerNodeBytes(std::vector<uint8_t>& n, const std::vector<uint8_t>& header, uint32_t usedNodes)
    {
        n[8] = 1; // header node
        be16(n, 10, 3);
        std::copy(header.begin(), header.end(), n.begin() + 14);
        const size_t size = n.size();
        be16(n, size - 2, 14);
        be16(n, size - 4, 120);
        be16(n, size - 6, 248);
        be16(n, size - 8, uint16_t(size - 8));
        for (uint32_t i = 0; i < usedNodes; ++i)
            n[248 + (i >> 3)] |= uint8_t(0x80 >> (i & 7));
    }

    void writeExtentsTree()
    {
        std::vector<uint8_t> n(kExtentsNodeSize, 0);
        std::vector<uint8_t> header(106, 0);
        be16(header, 18, kExtentsNodeSize);
        be16(header, 20, 10);
        const uint32_t nodes = uint32_t(uint64_t(extentsBlocks) * opt.blockSize / kExtentsNodeSize);
        be32(header, 22, nodes);
        be32(header, 26, nodes - 1);
        be32(header, 32, uint32_t(extentsBlocks) * opt.blockSize);
        be32(header, 38, 0x2);
        headerNodeBytes(n, header, 1);
        std::copy(n.begin(), n.end(), image.begin() + long(uint64_t(extentsStart) * opt.blockSize));
    }

    void writeJournal()
    {
        const uint64_t base = journalOffset();
        const uint64_t size = journalSize();
        std::fill(image.begin() + long(base), image.begin() + long(base + size), 0);
        uint64_t pos = journalLiveStart;
        uint64_t written = 0;
        auto put = [&](const std::vector<uint8_t>& bytes) {
            for (uint8_t b : bytes) {
                image[size_t(base + pos)] = b;
                if (++pos == size)
                    pos = kJhdrSize;
            }
            written += bytes.size();
            if (written > size - kJhdrSize)
                throw std::runtime_error("HFS journal too small for its pieces");
        };
        for (const HFSJournalPiece& p : livePieces)
            put(pieceBytes(p));
        journalLiveEnd = pos;
        for (const HFSJournalPiece& p : expiredPieces)
            put(pieceBytes(p));

        std::vector<uint8_t> h(kJhdrSize, 0);
        le32(h, 0, 0x4A4E4C78);
        le32(h, 4, 0x12345678);
        le64(h, 8, journalLiveStart);
        le64(h, 16, journalLiveEnd);
        le64(h, 24, size);
        le32(h, 32, opt.blhdrSize);
        le32(h, 40, kJhdrSize);
        le32(h, 36, journalChecksum(h.data(), 44));
        std::copy(h.begin(), h.end(), image.begin() + long(base));

        std::vector<uint8_t> info(opt.blockSize, 0);
        be32(info, 0, 1); // journal inside this volume
        be64(info, 36, base);
        be64(info, 44, size);
        std::copy(info.begin(), info.end(), image.begin() + long(journalInfoOffset()));
    }

    void writeBitmap()
    {
        std::copy(bitmap.begin(), bitmap.end(), image.begin() + long(uint64_t(allocStart) * opt.blockSize));
    }

    void writeVolumeHeader()
    {
        std::vector<uint8_t> h(512, 0);
        be16(h, 0, opt.hfsx ? 0x4858 : 0x482B);
        be16(h, 2, opt.hfsx ? 5 : 4);
        be32(h, 4, 0x100 | (opt.journaled ? 0x2000 : 0)); // unmounted cleanly
        be32(h, 8, opt.journaled ? 0x4846534A : 0x31302E30); // "HFSJ" / "10.0"
        be32(h, 12, opt.journaled ? 1 : 0);
        for (int i = 0; i < 4; ++i)
            be32(h, 16 + 4 * i, kDefaultDate);
        be32(h, 32, uint32_t(files.size()));
        be32(h, 36, uint32_t(folders.size()));
        be32(h, 40, opt.blockSize);
        be32(h, 44, opt.totalBlocks);
        uint32_t used = 0;
        for (uint32_t b = 0; b < opt.totalBlocks; ++b)
            used += (bitmap[b >> 3] >> (7 - (b & 7))) & 1;
        be32(h, 48, opt.totalBlocks - used);
        be32(h, 52, dataNext);
        be32(h, 56, opt.blockSize);
        be32(h, 60, opt.blockSize);
        be32(h, 64, nextID);
        be32(h, 68, 1);
        be64(h, 72, 1);
        HFSPlusForkData alloc;
        alloc.logicalSize = uint64_t(allocBlocks) * opt.blockSize;
        alloc.clumpSize = opt.blockSize;
        alloc.totalBlocks = allocBlocks;
        alloc.extents[0] = {allocStart, allocBlocks};
        forkData(h, 112, alloc);
        HFSPlusForkData extents;
        extents.logicalSize = uint64_t(extentsBlocks) * opt.blockSize;
        extents.clumpSize = uint32_t(extents.logicalSize);
        extents.totalBlocks = extentsBlocks;
        extents.extents[0] = {extentsStart, extentsBlocks};
        forkData(h, 192, extents);
        HFSPlusForkData catalog;
        catalog.logicalSize = uint64_t(catalogBlocks) * opt.blockSize;
        catalog.clumpSize = uint32_t(catalog.logicalSize);
        catalog.totalBlocks = catalogBlocks;
        catalog.extents[0] = {catalogStart, catalogFirstBlocks};
        if (catalogBlocks > catalogFirstBlocks)
            catalog.extents[1] = {catalogSecondStart, catalogBlocks - catalogFirstBlocks};
        forkData(h, 272, catalog);
        std::copy(h.begin(), h.end(), image.begin() + 1024);
        std::copy(h.begin(), h.end(), image.end() - 1024);
    }

    std::vector<uint8_t> bitmap;
    std::vector<Folder> folders;
    std::vector<HFSFileSpec> files;
    std::vector<HFSJournalPiece> livePieces, expiredPieces;
    uint64_t journalLiveStart = kJhdrSize, journalLiveEnd = kJhdrSize;
    uint32_t nextID = 16;
    uint32_t rootNode = 0, firstLeaf = 0, lastLeaf = 0, leafRecords = 0;
    uint16_t treeDepth = 0;
};

} // namespace testsupport
