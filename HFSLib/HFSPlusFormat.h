// The HFS+ and HFSX on-disk structures (Apple TN1150): the volume header, fork data, B-tree node
// descriptors, header records, record offsets and catalog keys and records. Everything is stored
// big-endian; each parser reads through a ByteView and answers host-order values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteView.h"
#include "ScanLib/FoundFiles.h"

constexpr uint16_t kHFSPlusSignature = 0x482B; // "H+"
constexpr uint16_t kHFSXSignature = 0x4858;    // "HX"
constexpr uint32_t kHFSVolumeJournaledMask = 0x2000;
constexpr uint64_t kVolumeHeaderOffset = 1024;
constexpr size_t kVolumeHeaderSize = 512;
constexpr size_t kForkDataSize = 80;
constexpr uint32_t kHFSRootFolderID = 2;

struct HFSPlusVolumeHeader {
    uint16_t signature = 0;
    uint16_t version = 0;
    uint32_t attributes = 0;
    uint32_t lastMountedVersion = 0;
    uint32_t journalInfoBlock = 0;
    uint32_t createDate = 0;
    uint32_t modifyDate = 0;
    uint32_t backupDate = 0;
    uint32_t checkedDate = 0;
    uint32_t fileCount = 0;
    uint32_t folderCount = 0;
    uint32_t blockSize = 0;
    uint32_t totalBlocks = 0;
    uint32_t freeBlocks = 0;
    uint32_t nextAllocation = 0;
    uint32_t rsrcClumpSize = 0;
    uint32_t dataClumpSize = 0;
    uint32_t nextCatalogID = 0;
    uint32_t writeCount = 0;
    uint64_t encodingsBitmap = 0;
    uint8_t finderInfo[32] = {};
    HFSPlusForkData allocationFile;
    HFSPlusForkData extentsFile;
    HFSPlusForkData catalogFile;
    HFSPlusForkData attributesFile;
    HFSPlusForkData startupFile;
};

// The header record of a B-tree (node 0, offset 14).
struct BTHeaderRec {
    uint16_t treeDepth = 0;
    uint32_t rootNode = 0;
    uint32_t leafRecords = 0;
    uint32_t firstLeafNode = 0;
    uint32_t lastLeafNode = 0;
    uint16_t nodeSize = 0;
    uint16_t maxKeyLength = 0;
    uint32_t totalNodes = 0;
    uint32_t freeNodes = 0;
    uint16_t reserved1 = 0;
    uint32_t clumpSize = 0;
    uint8_t btreeType = 0;
    uint8_t keyCompareType = 0;
    uint32_t attributes = 0;
    uint32_t reserved3[16] = {};
};
constexpr size_t kBTHeaderRecOffset = 14;
constexpr size_t kBTHeaderRecSize = 106;
constexpr size_t kBTMapRecordOffset = 248;
constexpr size_t kBTMapRecordSize = 7936;

enum BTNodeKind : int8_t { kBTLeafNode = -1, kBTIndexNode = 0, kBTHeaderNode = 1, kBTMapNode = 2 };

struct BTNodeDescriptor {
    uint32_t fLink = 0;
    uint32_t bLink = 0;
    int8_t kind = 0;
    uint8_t height = 0;
    uint16_t numRecords = 0;
};
constexpr size_t kBTNodeDescriptorSize = 14;

// One record of a node: where it starts and the bytes up to the node's offset table.
struct BTRecord {
    uint32_t offset = 0;
    platform::ByteView bytes;
};

// Catalog record types.
constexpr uint16_t kHFSPlusFolderRecord = 1;
constexpr uint16_t kHFSPlusFileRecord = 2;
constexpr uint16_t kHFSPlusFolderThreadRecord = 3;
constexpr uint16_t kHFSPlusFileThreadRecord = 4;

// A catalog key as stored at the start of a record.
struct CatalogKey {
    uint16_t keyLength = 0;
    uint32_t parentID = 0;
    uint16_t nameLength = 0;
    platform::ByteView name; // the HFSUniStr255: length, then the UTF-16 units
    uint32_t dataOffset = 0; // where the record data follows, from the record's start
};

// HFSPlusCatalogFile, host order; permissions, user and Finder information as stored.
struct HFSPlusCatalogFile {
    uint16_t recordType = 0;
    uint16_t flags = 0;
    uint32_t reserved1 = 0;
    uint32_t fileID = 0;
    uint32_t createDate = 0;
    uint32_t contentModDate = 0;
    uint32_t attributeModDate = 0;
    uint32_t accessDate = 0;
    uint32_t backupDate = 0;
    uint8_t permissions[16] = {};
    uint8_t userInfo[16] = {};
    uint8_t finderInfo[16] = {};
    uint32_t textEncoding = 0;
    uint32_t reserved2 = 0;
    HFSPlusForkData dataFork;
    HFSPlusForkData resourceFork;
};
constexpr size_t kCatalogFileRecordSize = 248;

struct HFSPlusCatalogThread {
    uint16_t recordType = 0;
    uint32_t parentID = 0;
    platform::ByteView nodeName; // HFSUniStr255
};

namespace hfsformat {

// Block sizes the reader accepts: powers of two from 512 bytes to 64 MiB (TN1150 asks for a
// multiple of 512; the upper bound keeps one block a sane allocation).
bool validBlockSize(uint32_t blockSize);
// B-tree node sizes: powers of two from 512 to 32768 bytes (TN1150).
bool validNodeSize(uint32_t nodeSize);

bool parseForkData(const platform::ByteView& v, uint64_t offset, HFSPlusForkData& out);
// The 512 bytes of the volume header; false when they are not all there.
bool parseVolumeHeader(const platform::ByteView& v, HFSPlusVolumeHeader& out);
// The header record of a header node (from the node's first byte).
bool parseBTHeaderRec(const platform::ByteView& node, BTHeaderRec& out);
bool parseNodeDescriptor(const platform::ByteView& node, BTNodeDescriptor& out);

// The records of a node in order, ending at the first offset that is 0, lies inside the node
// descriptor, or lies at or beyond the node's offset table.
std::vector<BTRecord> nodeRecords(const platform::ByteView& node);

// The key at the start of a record; false when it does not fit the record or its name is longer
// than 255 units. minKeyLength/maxKeyLength bound the stored key length.
bool parseCatalogKey(const platform::ByteView& record, uint16_t minKeyLength, uint16_t maxKeyLength,
                     CatalogKey& out);
// The record type at the key's data offset (0 when it is not there).
uint16_t catalogRecordType(const platform::ByteView& record, const CatalogKey& key);
bool parseCatalogFile(const platform::ByteView& data, HFSPlusCatalogFile& out);
bool parseCatalogThread(const platform::ByteView& data, HFSPlusCatalogThread& out);

// An HFSUniStr255 (length, then big-endian units): a length of 1 to 255 gives the name up to the
// first unit 0, surrogate pairs joined; any other length, or units past the view, give "".
std::wstring uniStrToWString(const platform::ByteView& uniStr);

} // namespace hfsformat
