#include "NTFSLib/FileRecord.h"

#include <algorithm>
#include <cstring>

#include "NTFSLib/NTFSVolume.h"
#include "NTFSLib/UpdateSequence.h"
#include "platform/RawDevice.h"

namespace {
constexpr uint64_t kRecordHeaderSize = 24; // through the bytes-in-use field
// A folder index is a B-tree; real ones are a few levels deep. The bounds end cycles.
constexpr unsigned kMaxIndexDepth = 32;
constexpr size_t kMaxIndexBlocks = 4096;

unsigned slotOf(uint32_t type)
{
    return static_cast<uint8_t>(type / 16 - 1);
}
} // namespace

CFileRecord::CFileRecord(const CNTFSVolume* volume) : m_Volume(volume) {}

void CFileRecord::ClearAttrs()
{
    for (auto& list : m_AttrList)
        list.RemoveAll();
}

bool CFileRecord::LoadRecord(uint64_t n)
{
    ClearAttrs();
    m_bLoaded = false;
    m_FileReference = kNoRecord;
    const uint32_t size = m_Volume->GetFileRecordSize();
    if (size == 0)
        return false;
    m_Record.resize(size);
    const CAttrBase* mft = m_Volume->GetMFTData();
    if (n >= MFT_IDX_USER && mft) {
        uint64_t got = 0;
        if (n > UINT64_MAX / size || !mft->ReadValue(n * size, m_Record.data(), size, &got) || got != size)
            return false;
    } else {
        const uint64_t max = (uint64_t(INT64_MAX) - m_Volume->GetMFTOffset()) / size;
        if (n >= max)
            return false;
        const uint64_t offset = n * size + m_Volume->GetMFTOffset() + m_Volume->GetBaseOffset();
        if (platform::preadFull(m_Volume->GetDescriptor(), m_Record.data(), size, static_cast<int64_t>(offset)) !=
            static_cast<ssize_t>(size))
            return false;
    }
    m_FileReference = n;
    return FixupLoaded();
}

bool CFileRecord::LoadRecordFromBuffer(uint64_t n, const uint8_t* buffer)
{
    ClearAttrs();
    m_bLoaded = false;
    m_FileReference = kNoRecord;
    const uint32_t size = m_Volume->GetFileRecordSize();
    if (!buffer || size == 0)
        return false;
    m_Record.assign(buffer, buffer + size);
    m_FileReference = n;
    return FixupLoaded();
}

bool CFileRecord::FixupLoaded()
{
    const platform::ByteView view(m_Record.data(), m_Record.size());
    if (!view.equals(0, "FILE", 4) || !ApplyUpdateSequence(m_Record.data(), m_Record.size()))
        return false;
    m_bLoaded = true;
    return true;
}

bool CFileRecord::ParseAttrs()
{
    ClearAttrs();
    const platform::ByteView record = Header();
    if (!record.has(0, kRecordHeaderSize))
        return false;
    const uint64_t bytesInUse = record.le32(24);
    if (bytesInUse > record.size())
        return false;
    uint64_t pos = record.le16(20);
    if (pos < kRecordHeaderSize)
        return false;
    for (;;) {
        // An attribute that does not fit the record ends the walk; those before it stand, so a
        // damaged tail does not hide the file's name and data.
        uint32_t type = 0;
        if (!record.readLe32(pos, type) || type == ATTR_TYPE_END)
            return true;
        const uint64_t length = record.le32(pos + 4);
        if (length < 16 || !record.has(pos, length))
            return true;
        if (m_AttrMask & (uint32_t(1) << (slotOf(type) % 32))) {
            if (!AddAttribute(record.sub(pos, length)))
                return false;
            if (auto* info = static_cast<const CAttr_StdInfo*>(getAttr(ATTR_TYPE_STANDARD_INFORMATION))) {
                if (info->GetFileAttributes() & (FILE_ATTR_ENCRYPTED | FILE_ATTR_COMPRESSED))
                    return false;
            }
        }
        pos += length;
    }
}

bool CFileRecord::AddAttribute(platform::ByteView attr)
{
    // The lists hold one type each: 0x10, 0x20, ... 0x100.
    const uint32_t type = attr.le32(0);
    const unsigned slot = slotOf(type);
    if (type < 0x10 || type > 0x100 || type % 16 != 0)
        return false;
    auto made = MakeAttribute(attr);
    if (!made)
        return false;
    m_AttrList[slot].InsertEntry(std::move(made));
    return true;
}

std::unique_ptr<CAttrBase> CFileRecord::MakeAttribute(platform::ByteView attr) const
{
    const uint32_t type = attr.le32(0);
    const bool nonResident = attr.u8(8) != 0;
    // Types NTFS always keeps resident (or always not) are damaged in the other form.
    auto resident = [&]() { return !nonResident && CAttrResident::IsSound(attr); };
    auto stream = [&]() { return nonResident && CAttrNonResident::IsSound(attr); };
    switch (type) {
    case ATTR_TYPE_STANDARD_INFORMATION:
        return resident() ? std::make_unique<CAttr_StdInfo>(attr, *this) : nullptr;
    case ATTR_TYPE_FILE_NAME:
        return resident() ? std::make_unique<CAttr_FileName>(attr, *this) : nullptr;
    case ATTR_TYPE_VOLUME_NAME:
        return resident() ? std::make_unique<CAttr_VolName>(attr, *this) : nullptr;
    case ATTR_TYPE_VOLUME_INFORMATION:
        return resident() ? std::make_unique<CAttr_VolInfo>(attr, *this) : nullptr;
    case ATTR_TYPE_INDEX_ROOT: {
        if (!resident())
            return nullptr;
        auto root = std::make_unique<CAttr_IndexRoot>(attr, *this);
        return root->ParseEntries() ? std::move(root) : nullptr;
    }
    case ATTR_TYPE_INDEX_ALLOCATION: {
        if (!stream())
            return nullptr;
        auto alloc = std::make_unique<CAttr_IndexAlloc>(attr, *this);
        return alloc->HasValidRuns() ? std::move(alloc) : nullptr;
    }
    default:
        break;
    }
    if (resident()) {
        switch (type) {
        case ATTR_TYPE_ATTRIBUTE_LIST:
            return std::make_unique<CAttr_AttrList<CAttrResident>>(attr, *this);
        case ATTR_TYPE_DATA:
            return std::make_unique<CAttr_Data<CAttrResident>>(attr, *this);
        case ATTR_TYPE_BITMAP:
            return std::make_unique<CAttr_Bitmap<CAttrResident>>(attr, *this);
        default:
            return std::make_unique<CAttrResident>(attr, *this);
        }
    }
    if (!stream())
        return nullptr;
    std::unique_ptr<CAttrNonResident> made;
    switch (type) {
    case ATTR_TYPE_ATTRIBUTE_LIST:
        made = std::make_unique<CAttr_AttrList<CAttrNonResident>>(attr, *this);
        break;
    case ATTR_TYPE_DATA:
        made = std::make_unique<CAttr_Data<CAttrNonResident>>(attr, *this);
        break;
    case ATTR_TYPE_BITMAP:
        made = std::make_unique<CAttr_Bitmap<CAttrNonResident>>(attr, *this);
        break;
    default:
        made = std::make_unique<CAttrNonResident>(attr, *this);
        break;
    }
    // A damaged run list stays with its attribute: the file's name and size still read, its
    // data does not (HasValidRuns).
    return made;
}

const CAttrBase* CFileRecord::getAttr(uint32_t type) const
{
    const unsigned slot = slotOf(type);
    return slot > 15 ? nullptr : m_AttrList[slot].FindFirstEntry();
}

const CSList<CAttrBase>& CFileRecord::getAttrList(uint32_t type) const
{
    static const CSList<CAttrBase> empty;
    const unsigned slot = slotOf(type);
    return slot > 15 ? empty : m_AttrList[slot];
}

std::wstring CFileRecord::GetFileName() const
{
    for (const auto& attr : getAttrList(ATTR_TYPE_FILE_NAME)) {
        const auto* name = static_cast<const CAttr_FileName*>(attr.get());
        if (name->HasLongName())
            return name->GetName();
    }
    return std::wstring();
}

int CFileRecord::GetFileName(wchar_t* buffer, int capacity) const
{
    return CopyNameOut(GetFileName(), buffer, capacity);
}

uint64_t CFileRecord::ParentRecordNumber() const
{
    const auto* name = static_cast<const CAttr_FileName*>(getAttr(ATTR_TYPE_FILE_NAME));
    if (!name || !name->HasValue())
        return kNoRecord;
    return name->GetParentRef() & kFileReferenceMask;
}

bool CFileRecord::RecordTimes(int64_t* writeTime, int64_t* unused1, int64_t* unused2) const
{
    const auto* info = static_cast<const CAttr_StdInfo*>(getAttr(ATTR_TYPE_STANDARD_INFORMATION));
    for (int64_t* out : {writeTime, unused1, unused2})
        if (out)
            *out = 0;
    return info && info->GetTimes(writeTime);
}

const CAttrBase* CFileRecord::FindDataAttribute(const wchar_t* name) const
{
    for (const auto& attr : getAttrList(ATTR_TYPE_DATA)) {
        if (!name) {
            if (attr->GetNameLength() == 0)
                return attr.get();
        } else if (attr->GetNameLength() != 0 && attr->GetAttrName() == name) {
            return attr.get();
        }
    }
    return nullptr;
}

bool CFileRecord::LookupIndexName(const std::wstring& name, CIndexEntry& result) const
{
    const auto* root = static_cast<const CAttr_IndexRoot*>(getAttr(ATTR_TYPE_INDEX_ROOT));
    if (!root || !root->IsFileNameIndex())
        return false;
    std::vector<uint64_t> visited;
    return LookupEntries(*root, name, result, 0, visited) == Lookup::Found;
}

CFileRecord::Lookup CFileRecord::LookupEntries(const CSList<CIndexEntry>& entries, const std::wstring& name,
                                               CIndexEntry& result, unsigned depth,
                                               std::vector<uint64_t>& visited) const
{
    for (const auto& entry : entries) {
        if (entry->HasKey()) {
            const int order = entry->Compare(name);
            if (order == 0) {
                result.CopyFrom(*entry);
                return Lookup::Found;
            }
            if (order > 0)
                continue;
            if (!entry->IsSubNodePtr())
                return Lookup::NotFound;
        } else if (!entry->IsSubNodePtr()) {
            continue;
        }
        const Lookup below = LookupIndexBlock(entry->GetSubNodeVCN(), name, result, depth + 1, visited);
        if (below != Lookup::NotFound)
            return below;
    }
    return Lookup::NotFound;
}

CFileRecord::Lookup CFileRecord::LookupIndexBlock(uint64_t vcn, const std::wstring& name, CIndexEntry& result,
                                                  unsigned depth, std::vector<uint64_t>& visited) const
{
    if (depth > kMaxIndexDepth || visited.size() >= kMaxIndexBlocks ||
        std::find(visited.begin(), visited.end(), vcn) != visited.end())
        return Lookup::Damaged;
    visited.push_back(vcn);
    const auto* alloc = static_cast<const CAttr_IndexAlloc*>(getAttr(ATTR_TYPE_INDEX_ALLOCATION));
    CIndexBlock block;
    if (!alloc || !alloc->LoadIndexBlock(vcn, block))
        return Lookup::NotFound;
    return LookupEntries(block, name, result, depth, visited);
}
