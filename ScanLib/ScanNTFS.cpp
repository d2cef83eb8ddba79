#include "ScanLib/ScanNTFS.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

#include "DiskLib/TextConversions.h"
#include "NTFSLib/FileRecord.h"
#include "NTFSLib/MFTStretches.h"
#include "NTFSLib/NTFSAttributes.h"
#include "NTFSLib/NTFSVolume.h"

namespace {
// Deeper chains than this are damage, not folders.
constexpr unsigned kMaxFolderDepth = 1024;
constexpr uint64_t kFormattedProgressTotal = 20000;
} // namespace

ScanNTFS::ScanNTFS() : m_RecycleParse(std::make_unique<RecycleParse>()) {}
ScanNTFS::~ScanNTFS() = default;

platform::ByteView ScanNTFS::rawRecord(const CNTFSVolume& volume, uint64_t n)
{
    if (m_records)
        return m_records->Raw(n);
    m_rawRecord = volume.ReadRecordRaw(n);
    return platform::ByteView(m_rawRecord.data(), m_rawRecord.size());
}

void ScanNTFS::setProgress(uint64_t done, uint64_t total, const std::string& currentDir)
{
    if (delegate)
        delegate->scanProgress(done, total, currentDir);
}

const CAttrBase* ScanNTFS::readableStream(const CFileRecord& record)
{
    const CAttrBase* stream = record.FindDataAttribute();
    if (!stream || !stream->IsNonResident())
        return stream;
    // A stream continued in an extension record (through $ATTRIBUTE_LIST) cannot be read whole;
    // one whose run list is damaged is listed all the same, and its recovery fails.
    const auto* nonResident = static_cast<const CAttrNonResident*>(stream);
    if (!nonResident->HasValidRuns())
        return stream;
    return nonResident->CoveredBytes() >= nonResident->QueryDataLength() ? stream : nullptr;
}

const ScanNTFS::FolderFacts& ScanNTFS::folderFacts(const CNTFSVolume& volume, uint64_t n, bool formatted)
{
    // Folders are few and met again for every file in them: a running scan keeps what it learnt
    // of them, as the table does not change meanwhile.
    if (m_records) {
        auto it = m_folders.find(n);
        if (it != m_folders.end())
            return it->second;
        if (m_folders.size() >= kFoldersKept)
            m_folders.clear();
    } else {
        m_folders.clear();
        m_parent.reset();
    }
    if (!m_parent) {
        m_parent = std::make_unique<CFileRecord>(&volume);
        m_parent->SetAttrMask(MASK_SCAN);
    }
    CFileRecord& parent = *m_parent;
    FolderFacts facts;
    if (formatted) {
        const platform::ByteView raw = rawRecord(volume, n);
        facts.usable = raw.equals(0, "FILE", 4) && parent.LoadRecordFromBuffer(n, raw.data());
    } else {
        facts.usable = m_records ? m_records->Load(parent, n) : parent.LoadRecord(n);
    }
    facts.usable = facts.usable && parent.ParseAttrs();
    if (facts.usable) {
        facts.name = parent.GetFileName();
        facts.directory = parent.IsDirectory();
        facts.deleted = parent.IsDeleted();
        facts.parent = parent.ParentRecordNumber();
    }
    return m_folders.emplace(n, std::move(facts)).first->second;
}

std::wstring ScanNTFS::walkFolders(const CNTFSVolume& volume, const CFileRecord& file, bool formatted,
                                   uint64_t scanFolder, bool& below, bool& stopped)
{
    std::wstring path;
    std::vector<uint64_t> visited{file.GetFileReference()};
    const uint64_t count = formatted ? m_TableRecords : volume.GetRecordCount();
    uint64_t current = file.ParentRecordNumber();
    for (unsigned depth = 0; depth < kMaxFolderDepth; ++depth) {
        isPause();
        if (isStop()) {
            stopped = true;
            break;
        }
        if (current == scanFolder)
            below = true;
        if (current == kNoRecord || current == MFT_IDX_ROOT)
            break;
        if (formatted ? current < count : current >= count)
            break;
        if (std::find(visited.begin(), visited.end(), current) != visited.end())
            break;
        visited.push_back(current);
        const FolderFacts& folder = folderFacts(volume, current, formatted);
        if (!folder.usable || folder.name.empty() || !folder.directory || (formatted && folder.deleted))
            break;
        path.insert(0, folder.name + L"/");
        current = folder.parent;
    }
    return path;
}

void ScanNTFS::scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir)
{
    CNTFSVolume volume(bsdName, NSStringToWString(rootDir));
    if (!volume.IsVersion3())
        return;
    const uint64_t count = volume.GetRecordCount();
    FileRecordCount = count;

    uint64_t start = MFT_IDX_USER;
    uint64_t scanFolder = kNoRecord;
    struct stat st;
    if (!scanPath.empty() && scanPath != rootDir && ::stat(scanPath.c_str(), &st) == 0) {
        const int64_t folder = volume.FindPathRecord(NSStringToWString(scanPath));
        if (folder >= 0) {
            scanFolder = static_cast<uint64_t>(folder);
            start = scanFolder + 1;
        }
    }

    CMFTStretches table(volume, CMFTStretches::Table::Live);
    m_records = &table;
    m_folders.clear();
    m_parent.reset();
    CFileRecord record(&volume);
    record.SetAttrMask(MASK_SCAN);
    bool stopped = false;
    for (uint64_t n = start; n < count && !stopped; ++n) {
        isPause();
        if (isStop())
            break;
        if (!table.Load(record, n) || !record.ParseAttrs())
            continue;
        const std::wstring name = record.GetFileName();
        if (name.empty())
            continue;
        const std::string nameText = WStringToNSString(name);
        setProgress(n - 15, count - 16, nameText);
        if (!record.IsDeleted() || record.IsDirectory())
            continue;

        bool below = false;
        const std::wstring folders = walkFolders(volume, record, false, scanFolder, below, stopped);
        if (scanFolder != kNoRecord && !below)
            continue;
        const CAttrBase* stream = readableStream(record);
        if (!stream)
            continue;
        const bool claimed = m_RecycleParse->IsRecycleFile(folders);
        if (claimed && name.compare(0, 2, L"$I") == 0) {
            m_RecycleParse->setName(name, stream);
            continue;
        }
        const uint64_t size = stream->QueryDataLength();
        if (size == 0) {
            ++IgnoreFileCount;
            continue;
        }
        if (!delegate)
            continue;
        const int percent = m_BitmapDataManager.GetFileFreePercent(volume, *stream);
        int64_t writeTime = 0;
        const bool hasTime = record.RecordTimes(&writeTime);
        auto file = std::make_shared<DeletedFile>();
        file->FileName = nameText;
        file->Path = rootDir + WStringToNSString(folders);
        file->WriteTime = hasTime ? TimeToDateString(writeTime) : std::string();
        file->FileSize = size;
        file->FileRecord = n;
        file->RecordSequence = record.GetSequenceNumber();
        file->PerRecoverSuccess = percent;
        if (file->FileName.empty()) {
            ++IgnoreFileCount;
            continue;
        }
        if (claimed) {
            m_RecycleParse->addFile(file);
        } else {
            ++FindFileCount;
            delegate->addDeletedFile(file);
        }
    }

    m_records = nullptr;
    m_folders.clear();
    m_parent.reset();
    m_RecycleParse->updateName();
    if (delegate) {
        for (int i = 0; i < m_RecycleParse->getCount(); ++i) {
            ++FindFileCount;
            delegate->addDeletedFile(m_RecycleParse->getFile(i));
        }
        delegate->scanComplete();
    }
}

void ScanNTFS::formattedScan(const std::string& bsdName)
{
    CNTFSVolume volume(bsdName, L"/");
    if (!volume.IsVersion3())
        return;
    // The new table owns every record of its allocation, also the unused (zeroed) ones at its end.
    m_TableRecords = volume.GetRecordCount();
    if (const CAttrBase* mft = volume.GetMFTData()) {
        uint64_t allocated = 0;
        mft->QueryDataLength(&allocated);
        const auto* runs = static_cast<const CAttrNonResident*>(mft);
        allocated = std::min(allocated, runs->CoveredBytes());
        m_TableRecords = std::max(m_TableRecords, allocated / volume.GetFileRecordSize());
    }
    CMFTStretches table(volume, CMFTStretches::Table::Raw);
    m_records = &table;
    m_folders.clear();
    m_parent.reset();
    std::vector<uint8_t> raw;
    for (uint64_t n = m_TableRecords;; ++n) {
        isPause();
        if (isStop())
            break;
        const platform::ByteView bytes = table.Raw(n);
        if (!bytes.equals(0, "FILE", 4))
            break;
        raw.assign(bytes.data(), bytes.data() + bytes.size()); // the folder walk reads the table too
        parseFileRecord(volume, n, raw.data());
    }
    m_records = nullptr;
    m_folders.clear();
    m_parent.reset();
    if (delegate)
        delegate->scanComplete();
}

bool ScanNTFS::parseFileRecord(const CNTFSVolume& volume, uint64_t fileRecord, const uint8_t* fileRecordHeader)
{
    CFileRecord record(&volume);
    record.SetAttrMask(MASK_SCAN);
    if (!record.LoadRecordFromBuffer(fileRecord, fileRecordHeader) || !record.ParseAttrs())
        return false;
    const std::wstring name = record.GetFileName();
    if (name.empty())
        return false;
    ++FileRecordCount;
    if (record.IsDirectory() || record.IsDeleted())
        return false;

    bool below = false, stopped = false;
    const std::wstring folders = walkFolders(volume, record, true, kNoRecord, below, stopped);
    int64_t writeTime = 0;
    const bool hasTime = record.RecordTimes(&writeTime);
    const CAttrBase* stream = readableStream(record);
    if (!stream || stream->QueryDataLength() == 0 || !delegate)
        return true;

    auto file = std::make_shared<DeletedFile>();
    file->FileName = WStringToNSString(name);
    file->Path = "/" + WStringToNSString(folders);
    file->WriteTime = hasTime ? TimeToDateString(writeTime) : std::string();
    file->FileSize = stream->QueryDataLength();
    file->FileRecord = fileRecord;
    file->RecordSequence = record.GetSequenceNumber();
    file->PerRecoverSuccess = -1;
    file->FoundByFormattedScan = true;
    if (!file->FileName.empty()) {
        ++FindFileCount;
        delegate->addDeletedFile(file);
    }
    setProgress(FindFileCount % kFormattedProgressTotal, kFormattedProgressTotal, file->FileName);
    return true;
}
