/*
 * Opens an HFS+ or HFSX device read-only and turns its on-disk structures into lookups by node
 * number and folder ID. OpenVolume runs the parsers in a fixed order: the volume header supplies
 * the block size and fork extents, and the catalog header node supplies the node size with which
 * the extents header node is read. A folder lookup then goes from folder ID to catalog node to
 * device offset and ends in ReadBytes. A damaged allocation bitmap is only flagged and does not
 * stop the open.
 */
#include "HFSLib/HFSPlusVolume.h"

#include <cstdio>
#include <ctime>
#include <cwchar>
#include <set>
#include <unistd.h>

#include "platform/RawDevice.h"

// Starting from all ones makes each block count as allocated until real bitmap bytes are copied
// over it, so a partial load reports no unread block as free.
void CHFSBitmapData::Allocate(uint64_t length)
{
    m_Buffer.assign(static_cast<size_t>(length), 0xFF);
    m_BytesCount = length;
}

// Comparing length with the space left, instead of adding it to offset, keeps a huge length from
// wrapping round and passing the test.
uint8_t* CHFSBitmapData::GetBuffer(uint64_t offset, uint64_t length)
{
    if (offset > m_BytesCount || length > m_BytesCount - offset)
        return nullptr;
    return m_Buffer.data() + offset;
}

// Block 13, for example, is in byte 1 and is tested with 0x80 >> 5 = 0x04.
bool CHFSBitmapData::IsBlockAllocated(uint64_t block) const
{
    const uint64_t byte = block >> 3;
    if (byte >= m_BytesCount)
        return true;
    return (m_Buffer[static_cast<size_t>(byte)] & (0x80 >> (block & 7))) != 0;
}

CHFSPlusVolume::CHFSPlusVolume() = default;

CHFSPlusVolume::~CHFSPlusVolume()
{
    CloseVolume();
    FreeJournal();
}

bool CHFSPlusVolume::OpenVolume(const std::string& bsdName)
{
    if (m_hVolume >= 0)
        return false;
    m_strVolumeName = platform::devicePath(bsdName);
    m_HfsType = 0;
    m_hVolume = platform::openDeviceReadOnly(bsdName);
    if (m_hVolume < 0) {
        std::printf("【CHFSPlusVolume::OpenVolume】open失败 \n");
        return false;
    }
    platform::Geometry geometry;
    // 0 stands for an unknown size and makes VolumeBytes rely on the header alone. It must be set
    // before ParseVolumeHeader, which checks the bitmap's size against VolumeBytes.
    m_DeviceBytes = platform::deviceGeometry(m_hVolume, geometry) ? geometry.byteSize : 0;
    if (!ParseVolumeHeader()) {
        std::printf("【CHFSPlusVolume::OpenVolume】ParseVolumeHeader()失败 \n");
        return false;
    }
    if (!ParseHeaderNode()) {
        std::printf("【CHFSPlusVolume::OpenVolume】ParseHeaderNode()失败 \n");
        return false;
    }
    if (!ParseExtentNode()) {
        std::printf("【CHFSPlusVolume::OpenVolume】ParseExtentNode()失败 \n");
        return false;
    }
    uint32_t parentID = 0;
    std::wstring rootName;
    if (FindFolderThread(kHFSRootFolderID, parentID, rootName))
        m_strRootName = rootName;
    return true;
}

void CHFSPlusVolume::CloseVolume()
{
    if (m_hVolume >= 0)
        ::close(m_hVolume);
    m_hVolume = -1;
}

// A short read returns the bytes obtained and an error returns 0, so callers compare the result
// with the count they asked for.
uint64_t CHFSPlusVolume::ReadBytes(void* buffer, uint64_t count, uint64_t offset) const
{
    if (m_hVolume < 0 || offset > uint64_t(INT64_MAX))
        return 0;
    const ssize_t got = platform::preadFull(m_hVolume, buffer, static_cast<size_t>(count), static_cast<int64_t>(offset));
    return got > 0 ? static_cast<uint64_t>(got) : 0;
}

uint64_t CHFSPlusVolume::VolumeBytes() const
{
    const uint64_t bytes = uint64_t(m_VolumeHeader.totalBlocks) * m_VolumeHeader.blockSize;
    return (m_DeviceBytes != 0 && m_DeviceBytes < bytes) ? m_DeviceBytes : bytes;
}

// Parses into a local header and stores it only once the signature and block size pass, so a
// refused volume leaves m_VolumeHeader and m_HfsType unchanged.
bool CHFSPlusVolume::ParseVolumeHeader()
{
    uint8_t buf[kVolumeHeaderSize];
    if (ReadBytes(buf, sizeof buf, kVolumeHeaderOffset) != sizeof buf)
        return false;
    HFSPlusVolumeHeader header;
    if (!hfsformat::parseVolumeHeader(platform::ByteView(buf, sizeof buf), header))
        return false;
    std::printf("【CHFSPlusVolume::ParseVolumeHeader】m_VolumeHeader.signature:%d \n", header.signature);
    int32_t type = 0;
    if (header.signature == kHFSPlusSignature)
        type = 1;
    else if (header.signature == kHFSXSignature)
        type = 3;
    if (type == 0 || !hfsformat::validBlockSize(header.blockSize))
        return false;
    m_VolumeHeader = header;
    m_HfsType = type;
    if (!InitAllocBitmap())
        std::printf("【CHFSPlusVolume::ParseVolumeHeader】ParseVolumeHeader InitAllocBitmap failed.\n");
    return true;
}

// Node 0 of the catalog starts its first extent. The node size is unknown until this header record
// is parsed, so a fixed 8192 bytes are read.
bool CHFSPlusVolume::ParseHeaderNode()
{
    std::vector<uint8_t> buf(8192);
    const uint64_t offset = uint64_t(m_VolumeHeader.catalogFile.extents[0].startBlock) * m_VolumeHeader.blockSize;
    const platform::ByteView node(buf.data(), buf.size());
    BTNodeDescriptor descriptor;
    if (ReadBytes(buf.data(), buf.size(), offset) != buf.size() || !hfsformat::parseNodeDescriptor(node, descriptor) ||
        descriptor.kind != kBTHeaderNode) {
        std::printf("【CHFSPlusVolume::ParseHeaderNode】readbyte == sizeof(buf) \n");
        return false;
    }
    BTHeaderRec header;
    if (!hfsformat::parseBTHeaderRec(node, header) || !hfsformat::validNodeSize(header.nodeSize))
        return false;
    m_HeaderRec = header;
    // With no following map node, the map record in this header node is the whole node bitmap.
    if (descriptor.fLink == 0) {
        m_NodeBitmap.Allocate(kBTMapRecordSize);
        node.copyTo(kBTMapRecordOffset, m_NodeBitmap.GetBuffer(0, kBTMapRecordSize), kBTMapRecordSize);
    }
    return true;
}

bool CHFSPlusVolume::ParseExtentNode()
{
    std::vector<uint8_t> buf(m_HeaderRec.nodeSize);
    const uint64_t offset = uint64_t(m_VolumeHeader.extentsFile.extents[0].startBlock) * m_VolumeHeader.blockSize;
    const platform::ByteView node(buf.data(), buf.size());
    BTNodeDescriptor descriptor;
    if (buf.empty() || ReadBytes(buf.data(), buf.size(), offset) != buf.size() ||
        !hfsformat::parseNodeDescriptor(node, descriptor) || descriptor.kind != kBTHeaderNode) {
        std::printf("【CHFSPlusVolume::ParseExtentNode】readbyte == GetNodeSize() \n");
        return false;
    }
    return hfsformat::parseBTHeaderRec(node, m_ExtentRec);
}

bool CHFSPlusVolume::InitAllocBitmap()
{
    const HFSPlusForkData& fork = m_VolumeHeader.allocationFile;
    const uint64_t blockSize = m_VolumeHeader.blockSize;
    m_AllocBitmap.m_BlockBytes = m_VolumeHeader.blockSize;
    m_AllocBitmap.m_BlockTotalCount = fork.totalBlocks;
    // A size the volume cannot hold is damage: nothing is allocated for it, and every block then
    // counts as allocated.
    if (fork.logicalSize > VolumeBytes() || fork.logicalSize > uint64_t(fork.totalBlocks) * blockSize) {
        std::printf("【CHFSPlusVolume::InitAllocBitmap】m_AllocBitmap.GetTotalBytes() != allocReadedBytes \n");
        m_AllocBitmap.Allocate(0);
        m_AllocBitmap.m_bHasErr = true;
        return false;
    }
    m_AllocBitmap.Allocate(fork.logicalSize);
    uint64_t readBytes = 0;
    // The extents are laid end to end in the buffer, in whole blocks. A start block of 0 ends the
    // list, and extents holding more than the logical size fail at GetBuffer.
    for (const HFSPlusExtentDescriptor& extent : fork.extents) {
        if (extent.startBlock == 0)
            break;
        const uint64_t dataSize = uint64_t(extent.blockCount) * blockSize;
        uint8_t* buffer = m_AllocBitmap.GetBuffer(readBytes, dataSize);
        if (!buffer) {
            std::printf("【CHFSPlusVolume::InitAllocBitmap】pBuff == NULL \n");
            m_AllocBitmap.m_bHasErr = true;
            return false;
        }
        if (ReadBytes(buffer, dataSize, uint64_t(extent.startBlock) * blockSize) != dataSize) {
            std::printf("【CHFSPlusVolume::InitAllocBitmap】readbyte != dataSize \n");
            m_AllocBitmap.m_bHasErr = true;
            return false;
        }
        readBytes += dataSize;
    }
    // Extents that cover less than the logical size leave the tail at 0xFF: with 8192 bytes
    // expected and 4096 read, the flag is set but the first half keeps its real bits.
    if (readBytes != m_AllocBitmap.GetTotalBytes()) {
        std::printf("【CHFSPlusVolume::InitAllocBitmap】m_AllocBitmap.GetTotalBytes() != allocReadedBytes \n");
        m_AllocBitmap.m_bHasErr = true;
        return false;
    }
    return true;
}

// Turns the node into a block of the catalog file, then finds the extent holding that block. With
// 8192-byte nodes, 4096-byte blocks and extents of 10 blocks at 100 and 10 at 500, node 6 starts
// at file block 12, which is volume block 502, byte 2,056,192.
int64_t CHFSPlusVolume::GetOffsetFromNodeIndex(uint32_t node) const
{
    const uint64_t nodeSize = m_HeaderRec.nodeSize;
    const uint64_t blockSize = m_VolumeHeader.blockSize;
    if (!hfsformat::validNodeSize(m_HeaderRec.nodeSize) || blockSize == 0 || node >= m_HeaderRec.totalNodes)
        return -1;
    const uint64_t byteOffset = uint64_t(node) * nodeSize;
    const uint64_t fileBlock = byteOffset / blockSize;
    if (fileBlock >= m_VolumeHeader.catalogFile.totalBlocks)
        return -1;
    uint64_t firstBlock = 0;
    for (const HFSPlusExtentDescriptor& extent : m_VolumeHeader.catalogFile.extents) {
        if (extent.startBlock == 0 || extent.blockCount == 0)
            continue;
        // The remainder counts when blocks are larger than nodes: in 16,384-byte blocks, node 1 of
        // 8192 bytes starts in mid-block.
        if (fileBlock < firstBlock + extent.blockCount)
            return static_cast<int64_t>((extent.startBlock + (fileBlock - firstBlock)) * blockSize +
                                        byteOffset % blockSize);
        firstBlock += extent.blockCount;
    }
    return -1;
}

std::vector<uint8_t> CHFSPlusVolume::ReadCatalogNode(uint32_t node) const
{
    const int64_t offset = GetOffsetFromNodeIndex(node);
    if (offset < 0)
        return {};
    std::vector<uint8_t> buf(m_HeaderRec.nodeSize);
    if (ReadBytes(buf.data(), buf.size(), static_cast<uint64_t>(offset)) != buf.size())
        return {};
    return buf;
}

// Remembers misses as well as hits, so an absent folder costs one tree descent. The output
// arguments are written only on success.
bool CHFSPlusVolume::FindFolderThread(uint32_t folderID, uint32_t& parentID, std::wstring& folderName)
{
    auto known = m_FolderThreads.find(folderID);
    if (known == m_FolderThreads.end()) {
        FolderThread thread;
        thread.found = LookUpFolderThread(folderID, thread.parentID, thread.name);
        known = m_FolderThreads.emplace(folderID, std::move(thread)).first;
    }
    if (!known->second.found)
        return false;
    parentID = known->second.parentID;
    folderName = known->second.name;
    return true;
}

bool CHFSPlusVolume::LookUpFolderThread(uint32_t folderID, uint32_t& parentID, std::wstring& folderName)
{
    uint32_t nodeNumber = m_HeaderRec.rootNode;
    if (nodeNumber == 0)
        return false;
    // Each step goes one level down, so a tree of treeDepth levels needs at most that many reads;
    // an index that points back up ends here.
    const unsigned levels = m_HeaderRec.treeDepth == 0 ? 1 : m_HeaderRec.treeDepth < kMaxTreeDepth ? m_HeaderRec.treeDepth : kMaxTreeDepth;
    for (unsigned level = 0; level < levels; ++level) {
        const std::vector<uint8_t> buf = ReadCatalogNode(nodeNumber);
        const platform::ByteView node(buf.data(), buf.size());
        BTNodeDescriptor descriptor;
        if (!hfsformat::parseNodeDescriptor(node, descriptor))
            return false;
        const std::vector<BTRecord> records = hfsformat::nodeRecords(node);
        if (descriptor.kind == kBTIndexNode) {
            // The thread's key is (folderID, empty name): descend into the last child whose first
            // key is not above it.
            bool havePrevious = false;
            bool chosen = false;
            uint32_t previousChild = 0;
            // Records are sorted by key. For folder 20 and first keys with parent IDs 2, 18 and
            // 30, the scan stops at 30 and descends into the child of 18.
            for (const BTRecord& record : records) {
                CatalogKey key;
                uint32_t child = 0;
                if (!hfsformat::parseCatalogKey(record.bytes, 6, 516, key) ||
                    !record.bytes.readBe32(key.dataOffset, child))
                    continue;
                if (key.parentID > folderID || (key.parentID == folderID && key.nameLength > 0)) {
                    nodeNumber = havePrevious ? previousChild : child;
                    chosen = true;
                    break;
                }
                previousChild = child;
                havePrevious = true;
            }
            // No key was above the target, so the last readable child is the one whose range can
            // hold it.
            if (!chosen) {
                if (!havePrevious)
                    return false;
                nodeNumber = previousChild;
            }
            continue;
        }
        if (descriptor.kind != kBTLeafNode)
            return false;
        for (const BTRecord& record : records) {
            CatalogKey key;
            if (!hfsformat::parseCatalogKey(record.bytes, 6, 516, key) ||
                hfsformat::catalogRecordType(record.bytes, key) != kHFSPlusFolderThreadRecord)
                continue;
            // Leaf keys ascend, so a thread with a larger ID proves the wanted one absent.
            if (key.parentID > folderID)
                return false;
            // In a thread record the key's parentID is the folder's own ID; the real parent is in
            // the record data.
            if (key.parentID == folderID) {
                HFSPlusCatalogThread thread;
                if (!hfsformat::parseCatalogThread(record.bytes.from(key.dataOffset), thread))
                    return false;
                parentID = thread.parentID;
                folderName = UniStrToWString(thread.nodeName);
                return true;
            }
        }
        return false;
    }
    return false;
}

// Climbs towards the root, putting each name in front: /Trip, then /2020/Trip, then
// /Photos/2020/Trip. A missing thread ends the climb with the part built so far, which is empty
// for an unknown folder.
std::wstring CHFSPlusVolume::GetFolderPath(uint32_t folderID)
{
    if (folderID == kHFSRootFolderID)
        return L"/";
    std::wstring path;
    std::set<uint32_t> seen;
    // IDs below the root's never enter the loop. insert returns false for an ID already visited,
    // which ends a cycle of threads.
    while (folderID > kHFSRootFolderID && seen.size() < kMaxFolderDepth && seen.insert(folderID).second) {
        uint32_t parentID = 0;
        std::wstring name;
        if (!FindFolderThread(folderID, parentID, name))
            break;
        path = L"/" + name + path;
        folderID = parentID;
    }
    return path;
}

std::wstring CHFSPlusVolume::UniStrToWString(const platform::ByteView& uniStr) { return hfsformat::uniStrToWString(uniStr); }

bool CHFSPlusVolume::SwapForkData(const platform::ByteView& stored, HFSPlusForkData& out)
{
    return hfsformat::parseForkData(stored, 0, out);
}

bool CHFSPlusVolume::SwapCatalogFile(const platform::ByteView& stored, HFSPlusCatalogFile& out)
{
    return hfsformat::parseCatalogFile(stored, out);
}

// rfind at position 0 is a prefix test: /.Spotlight-V100/Store matches, /Docs/.Spotlight does not.
// The names below match in whatever folder.
bool CHFSPlusVolume::IsSystemFile(const std::wstring& folderPath, const std::wstring& name)
{
    for (const wchar_t* prefix : {L"/.Spotlight", L"/.DS_Store", L"/.DocumentRevisions", L"/.fseventsd"})
        if (folderPath.rfind(prefix, 0) == 0)
            return true;
    return name == L".DS_Store" || name == L".journal" || name == L".journal_info_block";
}

// 0xB492F400 is 3,029,529,600; less the epoch difference it is 946,684,800, the start of 2000 in
// UTC. The 64-bit subtraction lets dates before 1970 become negative instead of wrapping.
std::wstring CHFSPlusVolume::GetDateString(uint32_t hfsDate)
{
    const time_t seconds = static_cast<time_t>(int64_t(hfsDate) - kHFSEpochToUnix);
    struct tm local {};
    if (!localtime_r(&seconds, &local))
        return {};
    wchar_t text[64];
    std::swprintf(text, 64, L"%d-%02d-%02d %02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min);
    return text;
}
