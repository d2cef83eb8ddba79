#include "NTFSLib/NTFSAttributes.h"

#include <algorithm>
#include <cstring>
#include <cwctype>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"
#include "NTFSLib/UpdateSequence.h"
#include "platform/RawDevice.h"

namespace {
// Seconds between 1601-01-01 and 1970-01-01, in 100-nanosecond units.
constexpr int64_t kEpochDifference = 116444736000000000LL;
// 9999-12-31 23:59:59 UTC: later times have no four-digit year.
constexpr int64_t kLastShownSecond = 253402300799LL;
constexpr uint64_t kResidentHeaderSize = 24;
constexpr uint64_t kNonResidentHeaderSize = 64;
constexpr uint64_t kIndexEntryHeaderSize = 16;
constexpr size_t kMaxCompareName = 256;
} // namespace

std::wstring UpperCaseName(const std::wstring& name)
{
    std::wstring upper(name);
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return upper;
}

int CopyNameOut(const std::wstring& name, wchar_t* buffer, int capacity)
{
    const int length = static_cast<int>(name.size());
    if (length == 0)
        return 0;
    if (!buffer || capacity <= length)
        return -length;
    std::copy(name.begin(), name.end(), buffer);
    buffer[length] = 0;
    return length;
}

// ---- CAttrBase ----

CAttrBase::CAttrBase(platform::ByteView attr, const CFileRecord& owner)
    : m_AttrHeader(attr), m_FileRecord(owner), m_Volume(*owner.GetVolume())
{
}

bool CAttrBase::IsSoundHeader(platform::ByteView attr)
{
    if (!attr.has(0, 16) || attr.le32(4) != attr.size())
        return false;
    return attr.has(attr.le16(10), 2 * uint64_t(attr.u8(9)));
}

std::wstring CAttrBase::GetAttrName() const
{
    return m_AttrHeader.utf16le(m_AttrHeader.le16(10), m_AttrHeader.u8(9));
}

int CAttrBase::CopyAttrName(wchar_t* buffer, int capacity) const
{
    return CopyNameOut(GetAttrName(), buffer, capacity);
}

// ---- CAttrResident ----

bool CAttrResident::IsSound(platform::ByteView attr)
{
    return IsSoundHeader(attr) && attr.u8(8) == 0 && attr.has(0, kResidentHeaderSize) &&
           attr.has(attr.le16(20), attr.le32(16));
}

CAttrResident::CAttrResident(platform::ByteView attr, const CFileRecord& owner)
    : CAttrBase(attr, owner), m_AttrBody(attr.sub(attr.le16(20), attr.le32(16)))
{
}

uint64_t CAttrResident::QueryDataLength(uint64_t* allocSize) const
{
    if (allocSize)
        *allocSize = m_AttrBody.size();
    return m_AttrBody.size();
}

bool CAttrResident::ReadValue(uint64_t offset, void* buffer, uint64_t length, uint64_t* actual) const
{
    if (actual)
        *actual = 0;
    if (length == 0)
        return true;
    if (offset >= m_AttrBody.size())
        return false;
    const uint64_t count = std::min<uint64_t>(length, m_AttrBody.size() - offset);
    m_AttrBody.copyTo(offset, buffer, static_cast<size_t>(count));
    if (actual)
        *actual = count;
    return true;
}

// ---- CAttrNonResident ----

bool CAttrNonResident::IsSound(platform::ByteView attr)
{
    if (!IsSoundHeader(attr) || attr.u8(8) == 0 || !attr.has(0, kNonResidentHeaderSize))
        return false;
    const uint16_t runOffset = attr.le16(32);
    return runOffset >= kNonResidentHeaderSize && runOffset <= attr.size();
}

CAttrNonResident::CAttrNonResident(platform::ByteView attr, const CFileRecord& owner) : CAttrBase(attr, owner)
{
    m_bDataRunOK = DecodeRunList(attr.from(attr.le16(32)), StartVCN(), LastVCN(), m_Volume.GetTotalClusters(),
                                 m_DataRunList);
}

uint64_t CAttrNonResident::QueryDataLength(uint64_t* allocSize) const
{
    if (allocSize)
        *allocSize = m_AttrHeader.le64(40);
    return m_AttrHeader.le64(48);
}

uint64_t CAttrNonResident::CoveredBytes() const
{
    if (!m_bDataRunOK || m_DataRunList.empty() || m_DataRunList.front().StartVCN != 0)
        return 0;
    const uint64_t clusters = m_DataRunList.back().LastVCN + 1;
    const uint64_t clusterSize = m_Volume.GetClusterSize();
    return clusters > UINT64_MAX / clusterSize ? UINT64_MAX : clusters * clusterSize;
}

bool CAttrNonResident::ReadRunBytes(uint64_t offset, uint8_t* buffer, uint64_t length) const
{
    const uint64_t clusterSize = m_Volume.GetClusterSize();
    const int fd = m_Volume.GetDescriptor();
    while (length > 0) {
        const uint64_t vcn = offset / clusterSize;
        auto it = std::upper_bound(m_DataRunList.begin(), m_DataRunList.end(), vcn,
                                   [](uint64_t v, const tagDataRun_Entry& run) { return v < run.StartVCN; });
        if (it == m_DataRunList.begin())
            return false;
        const tagDataRun_Entry& run = *(it - 1);
        if (vcn > run.LastVCN || run.PastVolumeEnd)
            return false;
        // Runs lie inside the volume, whose byte size fits in 63 bits, so these do not wrap.
        const uint64_t bytesLeftInRun = (run.LastVCN - vcn + 1) * clusterSize - offset % clusterSize;
        const uint64_t chunk = std::min(length, bytesLeftInRun);
        if (run.LCN < 0) {
            std::memset(buffer, 0, static_cast<size_t>(chunk));
        } else {
            const uint64_t device = (uint64_t(run.LCN) + (vcn - run.StartVCN)) * clusterSize + offset % clusterSize +
                                    m_Volume.GetBaseOffset();
            if (platform::preadFull(fd, buffer, static_cast<size_t>(chunk), static_cast<int64_t>(device)) !=
                static_cast<ssize_t>(chunk))
                return false;
        }
        offset += chunk;
        buffer += chunk;
        length -= chunk;
    }
    return true;
}

bool CAttrNonResident::ReadValue(uint64_t offset, void* buffer, uint64_t length, uint64_t* actual) const
{
    if (actual)
        *actual = 0;
    if (length == 0)
        return true;
    const uint64_t dataSize = QueryDataLength();
    if (offset > dataSize)
        return false;
    length = std::min(length, dataSize - offset);
    const uint64_t initialized = std::min(InitializedSize(), dataSize);
    const uint64_t fromDisk = offset >= initialized ? 0 : std::min(length, initialized - offset);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (fromDisk && (!m_bDataRunOK || !ReadRunBytes(offset, out, fromDisk)))
        return false;
    std::memset(out + fromDisk, 0, static_cast<size_t>(length - fromDisk));
    if (actual)
        *actual = length;
    return true;
}

// ---- CFileName ----

std::wstring CFileName::GetName() const
{
    if (!HasValue())
        return std::wstring();
    return m_FileNameValue.utf16le(66, m_FileNameValue.u8(64));
}

bool CFileName::HasLongName() const
{
    return HasValue() && GetNameSpace() != 2 && !GetName().empty();
}

int CFileName::CopyNameTo(wchar_t* buffer, int capacity) const
{
    return CopyNameOut(GetName(), buffer, capacity);
}

int CFileName::Compare(const std::wstring& name) const
{
    if (name.size() > kMaxCompareName)
        return 1;
    const std::wstring mine = UpperCaseName(GetName());
    const std::wstring theirs = UpperCaseName(name);
    return theirs.compare(mine);
}

// ---- CIndexEntry ----

bool CIndexEntry::IsSound(platform::ByteView rest)
{
    const uint64_t length = rest.le16(8);
    const uint64_t keyLength = rest.le16(10);
    if (length < kIndexEntryHeaderSize || !rest.has(0, length))
        return false;
    const uint64_t tail = (rest.u8(12) & 1) ? 8 : 0;
    return kIndexEntryHeaderSize + keyLength + tail <= length;
}

CIndexEntry::CIndexEntry(platform::ByteView entry)
    : CFileName(entry.le16(10) ? entry.sub(kIndexEntryHeaderSize, entry.le16(10)) : platform::ByteView()),
      m_IndexEntry(entry)
{
}

void CIndexEntry::CopyFrom(const CIndexEntry& source)
{
    if (!m_bOwnsCopy)
        return;
    m_Copy.assign(source.m_IndexEntry.data(), source.m_IndexEntry.data() + source.m_IndexEntry.size());
    m_IndexEntry = platform::ByteView(m_Copy.data(), m_Copy.size());
    m_FileNameValue = HasKey() ? m_IndexEntry.sub(kIndexEntryHeaderSize, GetKeyLength()) : platform::ByteView();
}

bool ParseIndexEntries(platform::ByteView node, CSList<CIndexEntry>& out)
{
    out.RemoveAll();
    const uint64_t first = node.le32(0);
    const uint64_t inUse = node.le32(4);
    if (!node.has(0, 16) || inUse > node.size() || first > inUse)
        return false;
    const platform::ByteView used = node.sub(0, inUse);
    uint64_t pos = first;
    while (pos < inUse) {
        const platform::ByteView rest = used.from(pos);
        if (!CIndexEntry::IsSound(rest))
            return false;
        const uint16_t length = rest.le16(8);
        auto entry = std::make_unique<CIndexEntry>(rest.sub(0, length));
        const bool last = entry->IsLast();
        out.InsertEntry(std::move(entry));
        if (last)
            break;
        pos += length;
    }
    return true;
}

// ---- CAttr_StdInfo ----

bool CAttr_StdInfo::GetTimes(int64_t* writeTime) const
{
    if (!writeTime)
        return false;
    *writeTime = 0;
    // Read unsigned: a stored count with its top bit set would overflow the signed subtraction.
    const uint64_t stored = m_AttrBody.le64(8);
    if (stored > uint64_t(INT64_MAX))
        return false;
    const int64_t seconds = (static_cast<int64_t>(stored) - kEpochDifference) / 10000000;
    if (seconds > kLastShownSecond)
        return false;
    *writeTime = seconds;
    return true;
}

// ---- CAttr_IndexRoot ----

bool CAttr_IndexRoot::ParseEntries()
{
    RemoveAll();
    if (!IsFileNameIndex())
        return true;
    return ParseIndexEntries(m_AttrBody.from(16), *this);
}

// ---- CAttr_IndexAlloc ----

uint64_t CAttr_IndexAlloc::GetBlockCount() const
{
    const uint64_t blockSize = m_Volume.GetIndexBlockSize();
    const uint64_t size = QueryDataLength();
    if (!m_bDataRunOK || blockSize == 0 || size % blockSize != 0)
        return 0;
    return size / blockSize;
}

bool CAttr_IndexAlloc::LoadIndexBlock(uint64_t vcn, CIndexBlock& block) const
{
    block.RemoveAll();
    const uint64_t blockSize = m_Volume.GetIndexBlockSize();
    // Sub-node VCNs count clusters, or 512-byte units when a cluster is larger than a block.
    const uint64_t unit = m_Volume.GetClusterSize() <= blockSize ? m_Volume.GetClusterSize() : 512;
    const uint64_t count = GetBlockCount();
    if (vcn > UINT64_MAX / unit)
        return false;
    const uint64_t offset = vcn * unit;
    if (offset % blockSize != 0 || offset / blockSize >= count)
        return false;
    block.m_Buffer.assign(blockSize, 0);
    uint64_t got = 0;
    if (!ReadValue(offset, block.m_Buffer.data(), blockSize, &got) || got != blockSize)
        return false;
    const platform::ByteView view(block.m_Buffer.data(), block.m_Buffer.size());
    if (!view.equals(0, "INDX", 4) || !ApplyUpdateSequence(block.m_Buffer.data(), block.m_Buffer.size()))
        return false;
    return ParseIndexEntries(view.from(24), block);
}
