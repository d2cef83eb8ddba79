// The attributes of a parsed MFT record: resident values served from the record buffer,
// non-resident streams read cluster by cluster through their run lists, and the entries of
// folder indexes (index root and INDX blocks).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NTFSLib/NTFSRunList.h"
#include "platform/ByteView.h"

class CNTFSVolume;
class CFileRecord;

enum : uint32_t {
    ATTR_TYPE_STANDARD_INFORMATION = 0x10,
    ATTR_TYPE_ATTRIBUTE_LIST = 0x20,
    ATTR_TYPE_FILE_NAME = 0x30,
    ATTR_TYPE_VOLUME_NAME = 0x60,
    ATTR_TYPE_VOLUME_INFORMATION = 0x70,
    ATTR_TYPE_DATA = 0x80,
    ATTR_TYPE_INDEX_ROOT = 0x90,
    ATTR_TYPE_INDEX_ALLOCATION = 0xA0,
    ATTR_TYPE_BITMAP = 0xB0,
    ATTR_TYPE_END = 0xFFFFFFFF,
};

// File attribute bits of $STANDARD_INFORMATION and $FILE_NAME.
enum : uint32_t {
    FILE_ATTR_COMPRESSED = 0x0800,
    FILE_ATTR_ENCRYPTED = 0x4000,
    FILE_ATTR_DIRECTORY = 0x10000000,
};

// An owning list that keeps its elements in insertion order.
template <typename T>
class CSList {
public:
    void InsertEntry(std::unique_ptr<T> entry) { m_Entries.push_back(std::move(entry)); }
    void RemoveAll() { m_Entries.clear(); }
    int GetCount() const { return static_cast<int>(m_Entries.size()); }
    T* FindFirstEntry() const { return m_Entries.empty() ? nullptr : m_Entries.front().get(); }
    typename std::vector<std::unique_ptr<T>>::const_iterator begin() const { return m_Entries.begin(); }
    typename std::vector<std::unique_ptr<T>>::const_iterator end() const { return m_Entries.end(); }

private:
    std::vector<std::unique_ptr<T>> m_Entries;
};

// Upper-cases with the C library's mapping, as folder indexes are searched.
std::wstring UpperCaseName(const std::wstring& name);

// Copies a name and its closing 0 into buffer: its length, 0 for no name, or minus the length
// when the buffer is missing or too small.
int CopyNameOut(const std::wstring& name, wchar_t* buffer, int capacity);

// Any attribute of a record. Its view spans exactly the attribute's length inside the record
// buffer, so it is valid until the record is loaded again.
class CAttrBase {
public:
    CAttrBase(platform::ByteView attr, const CFileRecord& owner);
    virtual ~CAttrBase() = default;
    CAttrBase(const CAttrBase&) = delete;
    CAttrBase& operator=(const CAttrBase&) = delete;

    // Bytes of the value; the allocated size goes to allocSize when given.
    virtual uint64_t QueryDataLength(uint64_t* allocSize = nullptr) const = 0;
    // Reads up to length bytes at offset, cut at the value's end; actual receives the count.
    virtual bool ReadValue(uint64_t offset, void* buffer, uint64_t length, uint64_t* actual) const = 0;
    virtual bool HasValidRuns() const = 0;

    uint32_t GetAttrType() const { return m_AttrHeader.le32(0); }
    bool IsNonResident() const { return m_AttrHeader.u8(8) != 0; }
    uint8_t GetNameLength() const { return m_AttrHeader.u8(9); }
    std::wstring GetAttrName() const;
    // The name closed with 0 in buffer: its length, 0 unnamed, the negative length when it does not fit.
    int CopyAttrName(wchar_t* buffer, int capacity) const;

    // The common header's fields lie inside the attribute (length, name).
    static bool IsSoundHeader(platform::ByteView attr);

protected:
    platform::ByteView m_AttrHeader;
    const CFileRecord& m_FileRecord;
    const CNTFSVolume& m_Volume;
};

class CAttrResident : public CAttrBase {
public:
    CAttrResident(platform::ByteView attr, const CFileRecord& owner);
    uint64_t QueryDataLength(uint64_t* allocSize = nullptr) const override;
    bool ReadValue(uint64_t offset, void* buffer, uint64_t length, uint64_t* actual) const override;
    bool HasValidRuns() const override { return true; }
    platform::ByteView Value() const { return m_AttrBody; }

    // A resident header whose value lies inside the attribute.
    static bool IsSound(platform::ByteView attr);

protected:
    platform::ByteView m_AttrBody;
};

class CAttrNonResident : public CAttrBase {
public:
    CAttrNonResident(platform::ByteView attr, const CFileRecord& owner);
    uint64_t QueryDataLength(uint64_t* allocSize = nullptr) const override;
    // Bytes at or past the initialized size read as zeros; sparse runs too.
    bool ReadValue(uint64_t offset, void* buffer, uint64_t length, uint64_t* actual) const override;
    bool HasValidRuns() const override { return m_bDataRunOK; }

    const std::vector<tagDataRun_Entry>& DataRuns() const { return m_DataRunList; }
    uint64_t StartVCN() const { return m_AttrHeader.le64(16); }
    uint64_t LastVCN() const { return m_AttrHeader.le64(24); }
    uint64_t InitializedSize() const { return m_AttrHeader.le64(56); }
    // Bytes from the stream's start that the decoded runs cover (0 unless the runs begin at VCN 0).
    uint64_t CoveredBytes() const;

    // A non-resident header (through the initialized size) whose run list starts inside it.
    static bool IsSound(platform::ByteView attr);

protected:
    // Serves [offset, offset + length) of the on-disk clusters; false at the first hole in the runs
    // or short device read.
    bool ReadRunBytes(uint64_t offset, uint8_t* buffer, uint64_t length) const;

    std::vector<tagDataRun_Entry> m_DataRunList;
    bool m_bDataRunOK = false;
};

// The $FILE_NAME value that a $FILE_NAME attribute or an index key holds.
class CFileName {
public:
    explicit CFileName(platform::ByteView value = {}) : m_FileNameValue(value) {}
    virtual ~CFileName() = default;

    bool HasValue() const { return m_FileNameValue.has(0, 66); }
    uint64_t GetParentRef() const { return m_FileNameValue.le64(0); }
    uint32_t GetFileAttributes() const { return m_FileNameValue.le32(56); }
    bool IsDirectory() const { return (GetFileAttributes() & FILE_ATTR_DIRECTORY) != 0; }
    uint8_t GetNameSpace() const { return m_FileNameValue.u8(65); }
    // The name as stored; empty when absent or when it runs past the value.
    std::wstring GetName() const;
    // A name that is present, not empty and not the short name of a file that has a long one.
    bool HasLongName() const;
    int CopyNameTo(wchar_t* buffer, int capacity) const;
    // Case-insensitive order of name against this one: 0 equal, negative when name sorts first.
    int Compare(const std::wstring& name) const;

protected:
    platform::ByteView m_FileNameValue;
};

// One entry of a folder index, borrowing the bytes of its node, or (for lookup results) a copy.
class CIndexEntry : public CFileName {
public:
    CIndexEntry() : m_bOwnsCopy(true) {}
    explicit CIndexEntry(platform::ByteView entry);

    uint64_t GetFileReference() const { return m_IndexEntry.le64(0); }
    uint16_t GetEntryLength() const { return m_IndexEntry.le16(8); }
    uint16_t GetKeyLength() const { return m_IndexEntry.le16(10); }
    bool HasKey() const { return GetKeyLength() != 0; }
    bool IsSubNodePtr() const { return (m_IndexEntry.u8(12) & 1) != 0; }
    bool IsLast() const { return (m_IndexEntry.u8(12) & 2) != 0; }
    uint64_t GetSubNodeVCN() const { return m_IndexEntry.le64(GetEntryLength() - 8u); }
    bool IsEmpty() const { return m_IndexEntry.empty(); }

    // Only for an entry that keeps its own copy: takes a copy of source's bytes.
    void CopyFrom(const CIndexEntry& source);

    // The entry's length, key and sub-node pointer fit the entry, and the entry fits its node.
    static bool IsSound(platform::ByteView entryAndRest);

private:
    bool m_bOwnsCopy = false;
    std::vector<uint8_t> m_Copy;
    platform::ByteView m_IndexEntry;
};

// The entries of one index node: node starts at the node's index header (first-entry offset,
// bytes in use). False when an entry is shorter than 16 bytes, runs past the bytes in use, or
// the header points outside the node.
bool ParseIndexEntries(platform::ByteView node, CSList<CIndexEntry>& out);

// One INDX block of a folder's index allocation, with its own buffer.
class CIndexBlock : public CSList<CIndexEntry> {
public:
    std::vector<uint8_t> m_Buffer;
};

class CAttr_StdInfo : public CAttrResident {
public:
    using CAttrResident::CAttrResident;
    // Modification time as seconds since 1970-01-01 00:00 UTC; false (and 0) when the stored
    // time lies past the year 9999, which no date text shows.
    bool GetTimes(int64_t* writeTime) const;
    uint32_t GetFileAttributes() const { return m_AttrBody.le32(32); }
};

class CAttr_FileName : public CAttrResident, public CFileName {
public:
    CAttr_FileName(platform::ByteView attr, const CFileRecord& owner)
        : CAttrResident(attr, owner), CFileName(m_AttrBody) {}
};

class CAttr_VolInfo : public CAttrResident {
public:
    using CAttrResident::CAttrResident;
    uint8_t GetMajorVersion() const { return m_AttrBody.u8(8); }
    uint8_t GetMinorVersion() const { return m_AttrBody.u8(9); }
};

class CAttr_VolName : public CAttrResident {
public:
    using CAttrResident::CAttrResident;
    std::wstring GetName() const { return m_AttrBody.utf16le(0, m_AttrBody.size() / 2); }
};

class CAttr_IndexRoot : public CAttrResident, public CSList<CIndexEntry> {
public:
    using CAttrResident::CAttrResident;
    bool IsFileNameIndex() const { return m_AttrBody.le32(0) == ATTR_TYPE_FILE_NAME; }
    // Builds the entries of a $FILE_NAME index; false for a damaged node.
    bool ParseEntries();
};

class CAttr_IndexAlloc : public CAttrNonResident {
public:
    using CAttrNonResident::CAttrNonResident;
    uint64_t GetBlockCount() const;
    // Reads, fixes up and splits the block that an index entry's sub-node VCN names.
    bool LoadIndexBlock(uint64_t vcn, CIndexBlock& block) const;
};

template <typename Base>
class CAttr_Data : public Base {
public:
    using Base::Base;
};

template <typename Base>
class CAttr_AttrList : public Base {
public:
    using Base::Base;
};

template <typename Base>
class CAttr_Bitmap : public Base {
public:
    using Base::Base;
};
