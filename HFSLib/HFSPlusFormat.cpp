/*
 * Decodes the big-endian volume, B-tree and catalog structures at fixed offsets and keeps no state
 * between calls. A catalog leaf is read in steps: nodeRecords splits the node, parseCatalogKey
 * finds where a record's data begins, catalogRecordType tells its kind, and parseCatalogFile or
 * parseCatalogThread decodes the data. The parsers check sizes and a few lengths but not
 * signatures or record types, which are left to the caller.
 */
#include "HFSLib/HFSPlusFormat.h"

namespace hfsformat {

namespace {
// Clearing the lowest set bit leaves 0 only for a power of two: 4096 & 4095 is 0, while 4608 &
// 4607 is 4096. Zero would pass that test, so it is excluded first.
bool powerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }
} // namespace

bool validBlockSize(uint32_t blockSize) { return powerOfTwo(blockSize) && blockSize >= 512 && blockSize <= (1u << 26); }

bool validNodeSize(uint32_t nodeSize) { return powerOfTwo(nodeSize) && nodeSize >= 512 && nodeSize <= 32768; }

bool parseForkData(const platform::ByteView& v, uint64_t o, HFSPlusForkData& out)
{
    if (!v.has(o, kForkDataSize))
        return false;
    out.logicalSize = v.be64(o);
    out.clumpSize = v.be32(o + 8);
    out.totalBlocks = v.be32(o + 12);
    // Eight extents of 8 bytes follow the 16 fixed bytes and fill the 80-byte fork exactly.
    for (int i = 0; i < 8; ++i) {
        out.extents[i].startBlock = v.be32(o + 16 + 8 * i);
        out.extents[i].blockCount = v.be32(o + 20 + 8 * i);
    }
    return true;
}

bool parseVolumeHeader(const platform::ByteView& v, HFSPlusVolumeHeader& h)
{
    if (!v.has(0, kVolumeHeaderSize))
        return false;
    h.signature = v.be16(0);
    h.version = v.be16(2);
    h.attributes = v.be32(4);
    h.lastMountedVersion = v.be32(8);
    h.journalInfoBlock = v.be32(12);
    h.createDate = v.be32(16);
    h.modifyDate = v.be32(20);
    h.backupDate = v.be32(24);
    h.checkedDate = v.be32(28);
    h.fileCount = v.be32(32);
    h.folderCount = v.be32(36);
    h.blockSize = v.be32(40);
    h.totalBlocks = v.be32(44);
    h.freeBlocks = v.be32(48);
    h.nextAllocation = v.be32(52);
    h.rsrcClumpSize = v.be32(56);
    h.dataClumpSize = v.be32(60);
    h.nextCatalogID = v.be32(64);
    h.writeCount = v.be32(68);
    h.encodingsBitmap = v.be64(72);
    v.copyTo(80, h.finderInfo, sizeof h.finderInfo);
    // The five forks lie 80 bytes apart and the last ends at 432 + 80 = 512, so the length test at
    // the top covers them all.
    return parseForkData(v, 112, h.allocationFile) && parseForkData(v, 192, h.extentsFile) &&
           parseForkData(v, 272, h.catalogFile) && parseForkData(v, 352, h.attributesFile) &&
           parseForkData(v, 432, h.startupFile);
}

bool parseBTHeaderRec(const platform::ByteView& node, BTHeaderRec& r)
{
    const platform::ByteView v = node.sub(kBTHeaderRecOffset, kBTHeaderRecSize);
    if (v.empty())
        return false;
    r.treeDepth = v.be16(0);
    r.rootNode = v.be32(2);
    r.leafRecords = v.be32(6);
    r.firstLeafNode = v.be32(10);
    r.lastLeafNode = v.be32(14);
    r.nodeSize = v.be16(18);
    r.maxKeyLength = v.be16(20);
    r.totalNodes = v.be32(22);
    r.freeNodes = v.be32(26);
    r.reserved1 = v.be16(30);
    r.clumpSize = v.be32(32);
    r.btreeType = v.u8(36);
    r.keyCompareType = v.u8(37);
    r.attributes = v.be32(38);
    for (int i = 0; i < 16; ++i)
        r.reserved3[i] = v.be32(42 + 4 * i);
    return true;
}

bool parseNodeDescriptor(const platform::ByteView& node, BTNodeDescriptor& d)
{
    if (!node.has(0, kBTNodeDescriptorSize))
        return false;
    d.fLink = node.be32(0);
    d.bLink = node.be32(4);
    // The signed cast matters: a leaf's stored byte 0xFF must become -1 to equal kBTLeafNode.
    d.kind = static_cast<int8_t>(node.u8(8));
    d.height = node.u8(9);
    d.numRecords = node.be16(10);
    return true;
}

std::vector<BTRecord> nodeRecords(const platform::ByteView& node)
{
    std::vector<BTRecord> records;
    BTNodeDescriptor d;
    if (!parseNodeDescriptor(node, d))
        return records;
    const uint64_t size = node.size();
    // Slots that would overlap the descriptor cannot be offsets: the count is clamped to them.
    const uint64_t maxRecords = (size - kBTNodeDescriptorSize) / 2;
    const uint64_t count = d.numRecords < maxRecords ? d.numRecords : maxRecords;
    // The offset table grows backwards from the node's end, two bytes per record. With 8192 bytes
    // and 3 records it starts at 8186, and record 1 has its slot at 8190.
    const uint64_t tableStart = size - 2 * count;
    for (uint64_t i = 1; i <= count; ++i) {
        const uint64_t offset = node.be16(size - 2 * i);
        if (offset < kBTNodeDescriptorSize || offset >= tableStart)
            break;
        // The view runs to the offset table, not to the next record, so it may hold later records'
        // bytes; a record's own lengths must bound what is read from it.
        records.push_back({static_cast<uint32_t>(offset), node.sub(offset, tableStart - offset)});
    }
    return records;
}

bool parseCatalogKey(const platform::ByteView& record, uint16_t minKeyLength, uint16_t maxKeyLength, CatalogKey& k)
{
    uint16_t keyLength = 0;
    uint16_t nameLength = 0;
    if (!record.readBe16(0, keyLength) || !record.readBe16(6, nameLength))
        return false;
    if (keyLength < minKeyLength || keyLength > maxKeyLength || nameLength > 255)
        return false;
    // The data offset follows from the name length, while keyLength is only checked against its
    // bounds. A name of 5 units puts the data at 8 + 10 = 18.
    const uint64_t dataOffset = 8 + 2 * uint64_t(nameLength);
    if (!record.has(0, dataOffset))
        return false;
    k.keyLength = keyLength;
    k.parentID = record.be32(2);
    k.nameLength = nameLength;
    // The view starts at the length field, as uniStrToWString expects.
    k.name = record.sub(6, 2 + 2 * uint64_t(nameLength));
    k.dataOffset = static_cast<uint32_t>(dataOffset);
    return true;
}

uint16_t catalogRecordType(const platform::ByteView& record, const CatalogKey& key) { return record.be16(key.dataOffset); }

bool parseCatalogFile(const platform::ByteView& v, HFSPlusCatalogFile& f)
{
    if (!v.has(0, kCatalogFileRecordSize))
        return false;
    f.recordType = v.be16(0);
    f.flags = v.be16(2);
    f.reserved1 = v.be32(4);
    f.fileID = v.be32(8);
    f.createDate = v.be32(12);
    f.contentModDate = v.be32(16);
    f.attributeModDate = v.be32(20);
    f.accessDate = v.be32(24);
    f.backupDate = v.be32(28);
    v.copyTo(32, f.permissions, 16);
    v.copyTo(48, f.userInfo, 16);
    v.copyTo(64, f.finderInfo, 16);
    f.textEncoding = v.be32(80);
    f.reserved2 = v.be32(84);
    return parseForkData(v, 88, f.dataFork) && parseForkData(v, 168, f.resourceFork);
}

bool parseCatalogThread(const platform::ByteView& v, HFSPlusCatalogThread& t)
{
    uint16_t nameLength = 0;
    // A successful read at offset 8 also proves that the first ten bytes exist, which the reads
    // below rely on.
    if (!v.readBe16(8, nameLength) || nameLength > 255 || !v.has(10, 2 * uint64_t(nameLength)))
        return false;
    t.recordType = v.be16(0);
    t.parentID = v.be32(4);
    t.nodeName = v.sub(8, 2 + 2 * uint64_t(nameLength));
    return true;
}

std::wstring uniStrToWString(const platform::ByteView& uniStr)
{
    const uint16_t length = uniStr.be16(0);
    if (length < 1 || length > 255 || !uniStr.has(2, 2 * uint64_t(length)))
        return {};
    // A zero unit ends the name early: length 5 with the units A, B, 0 gives "AB".
    uint64_t units = 0;
    while (units < length && uniStr.be16(2 + 2 * units) != 0)
        ++units;
    return uniStr.utf16be(2, units);
}

} // namespace hfsformat
