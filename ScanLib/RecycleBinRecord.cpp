#include "ScanLib/RecycleBinRecord.h"

#include <vector>

#include "DiskLib/TextConversions.h"
#include "NTFSLib/NTFSAttributes.h"

namespace {
constexpr uint64_t kVersion1Size = 544;
constexpr uint64_t kVersion1Units = 260;
constexpr uint64_t kVersion2Header = 28;
constexpr uint64_t kMaxVersion2Units = 32768; // the longest Windows path
constexpr uint64_t kMaxRecordRead = kVersion2Header + 2 * kMaxVersion2Units;
const wchar_t kRecycleFolder[] = L"$RECYCLE.BIN";
const char kRecycleBinPath[] = "回收站";

// Units up to the first 0 unit.
std::wstring unitsUntilZero(platform::ByteView record, uint64_t offset, uint64_t maxUnits)
{
    uint64_t n = 0;
    while (n < maxUnits && record.has(offset + 2 * n, 2) && record.le16(offset + 2 * n) != 0)
        ++n;
    return record.utf16le(offset, n);
}

bool sameNoCase(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'a' && x <= L'z')
            x = x - L'a' + L'A';
        if (x != y)
            return false;
    }
    return i == a.size() && b[i] == 0;
}
} // namespace

bool ParseRecycleInfoRecord(platform::ByteView record, std::wstring& formerPath)
{
    formerPath.clear();
    // Windows 10 and later write version 2, whose path has its own length.
    if (record.le64(0) == 2 && record.has(0, kVersion2Header)) {
        const uint64_t units = record.le32(24);
        if (units != 0 && units <= kMaxVersion2Units && record.size() == kVersion2Header + 2 * units)
            formerPath = unitsUntilZero(record, kVersion2Header, units);
    } else if (record.size() == kVersion1Size) {
        formerPath = unitsUntilZero(record, 24, kVersion1Units);
    }
    return !formerPath.empty();
}

bool RecycleParse::IsRecycleFile(const std::wstring& folderPath) const
{
    size_t start = 0;
    while (start <= folderPath.size()) {
        size_t end = folderPath.find(L'/', start);
        if (end == std::wstring::npos)
            end = folderPath.size();
        if (sameNoCase(folderPath.substr(start, end - start), kRecycleFolder))
            return true;
        start = end + 1;
    }
    return false;
}

bool RecycleParse::setName(const std::wstring& name, const CAttrBase* stream)
{
    if (!stream || name.size() < 2)
        return false;
    const size_t marker = name.find(L"$I");
    if (marker == std::wstring::npos)
        return false;
    std::wstring twin = name;
    twin[marker + 1] = L'R';
    const uint64_t size = stream->QueryDataLength();
    if (size > kMaxRecordRead)
        return false;
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    uint64_t got = 0;
    if (!stream->ReadValue(0, buffer.data(), size, &got) || got != size)
        return false;
    std::wstring former;
    if (!ParseRecycleInfoRecord(platform::ByteView(buffer.data(), buffer.size()), former))
        return false;
    // Windows separates folders with backslashes; "/" is taken too.
    const size_t separator = former.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator + 1 >= former.size())
        return false;
    m_RecycleName[twin] = former.substr(separator + 1);
    return true;
}

void RecycleParse::addFile(const DeletedFilePtr& file)
{
    if (file)
        m_RecycleFiles.push_back(file);
}

void RecycleParse::updateName()
{
    for (const DeletedFilePtr& file : m_RecycleFiles) {
        auto it = m_RecycleName.find(NSStringToWString(file->FileName));
        if (it == m_RecycleName.end() || it->second.empty())
            continue;
        const std::string former = WStringToNSString(it->second);
        if (former.empty())
            continue;
        file->FileName = former;
        file->Path = kRecycleBinPath;
    }
}

DeletedFilePtr RecycleParse::getFile(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_RecycleFiles[static_cast<size_t>(index)];
}

void RecycleParse::clear()
{
    m_RecycleFiles.clear();
    m_RecycleName.clear();
}
