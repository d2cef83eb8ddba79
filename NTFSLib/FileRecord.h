// One MFT file record: loaded by number (or from a raw buffer), checked, fixed up, and split into
// attribute objects by type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "NTFSLib/NTFSAttributes.h"
#include "platform/ByteView.h"

class CNTFSVolume;

// Attribute masks: bit ((type / 16) - 1) keeps a type when the record is parsed.
enum : uint32_t {
    MASK_VOLUME_INFO = 0x63,  // $STANDARD_INFORMATION, $ATTRIBUTE_LIST, $VOLUME_NAME, $VOLUME_INFORMATION
    MASK_DATA = 0x83,         // $STANDARD_INFORMATION, $ATTRIBUTE_LIST, $DATA
    MASK_SCAN = 0x87,         // the above and $FILE_NAME
    MASK_INDEX = 0x303,       // $STANDARD_INFORMATION, $ATTRIBUTE_LIST, $INDEX_ROOT, $INDEX_ALLOCATION
};

enum : uint64_t {
    MFT_IDX_MFT = 0,
    MFT_IDX_VOLUME = 3,
    MFT_IDX_ROOT = 5,
    MFT_IDX_BITMAP = 6,
    MFT_IDX_USER = 16,
};

constexpr uint64_t kFileReferenceMask = 0x0000FFFFFFFFFFFFULL;
constexpr uint64_t kNoRecord = ~uint64_t(0);

class CFileRecord {
public:
    explicit CFileRecord(const CNTFSVolume* volume);
    virtual ~CFileRecord() = default;
    CFileRecord(const CFileRecord&) = delete;
    CFileRecord& operator=(const CFileRecord&) = delete;

    // Reads record n (through the $MFT's runs from record 16 on), checks "FILE" and the fix-ups.
    bool LoadRecord(uint64_t n);
    // The same checks on a copy of a raw record of the volume's record size; null fails.
    bool LoadRecordFromBuffer(uint64_t n, const uint8_t* buffer);
    void SetAttrMask(uint32_t mask) { m_AttrMask = mask; }
    // Builds the attribute objects of the masked types, up to the first attribute that does not
    // fit the record. False for a damaged attribute inside the record (a value outside its
    // attribute, a damaged index) and for an encrypted or compressed file. Attributes whose run
    // lists are damaged are kept; their data does not read.
    bool ParseAttrs();

    const CAttrBase* getAttr(uint32_t type) const;
    const CSList<CAttrBase>& getAttrList(uint32_t type) const;

    // The first usable long name closed with 0: its length, 0 without one, negative when it does not fit.
    int GetFileName(wchar_t* buffer, int capacity) const;
    std::wstring GetFileName() const;
    uint64_t ParentRecordNumber() const;
    // Modification time in seconds since 1970; false (and 0) without $STANDARD_INFORMATION or
    // with a time that no date text can show.
    bool RecordTimes(int64_t* writeTime, int64_t* unused1 = nullptr, int64_t* unused2 = nullptr) const;
    // The $DATA attribute of that stream name, null for the unnamed stream.
    const CAttrBase* FindDataAttribute(const wchar_t* name = nullptr) const;

    bool IsDeleted() const { return (Flags() & 1) == 0; }
    bool IsDirectory() const { return (Flags() & 2) != 0; }
    uint16_t GetSequenceNumber() const { return Header().le16(16); }
    uint64_t GetFileReference() const { return m_FileReference; }
    const CNTFSVolume* GetVolume() const { return m_Volume; }

    // Looks name up in this folder's index (root, then INDX blocks); depth and blocks are bounded.
    bool LookupIndexName(const std::wstring& name, CIndexEntry& result) const;

private:
    platform::ByteView Header() const { return m_bLoaded ? platform::ByteView(m_Record.data(), m_Record.size()) : platform::ByteView(); }
    uint16_t Flags() const { return Header().le16(22); }
    bool FixupLoaded();
    void ClearAttrs();
    bool AddAttribute(platform::ByteView attr);
    std::unique_ptr<CAttrBase> MakeAttribute(platform::ByteView attr) const;
    enum class Lookup { Found, NotFound, Damaged };
    Lookup LookupEntries(const CSList<CIndexEntry>& entries, const std::wstring& name, CIndexEntry& result,
                         unsigned depth, std::vector<uint64_t>& visited) const;
    Lookup LookupIndexBlock(uint64_t vcn, const std::wstring& name, CIndexEntry& result, unsigned depth,
                            std::vector<uint64_t>& visited) const;

    const CNTFSVolume* m_Volume;
    std::vector<uint8_t> m_Record;
    bool m_bLoaded = false;
    uint64_t m_FileReference = kNoRecord;
    uint32_t m_AttrMask = 0xFFFFFFFF;
    CSList<CAttrBase> m_AttrList[16];
};
