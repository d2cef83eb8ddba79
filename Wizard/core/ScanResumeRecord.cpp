#include "Wizard/core/ScanResumeRecord.h"

#include <charconv>
#include <limits>
#include <string>

#include "platform/XdgFolders.h"

namespace {

std::string dec(long long v)
{
    return std::to_string(v);
}

// Unsigned 4-byte fork values are written as signed decimals, as the record always had them.
std::string dec32(uint32_t v)
{
    return std::to_string(static_cast<int32_t>(v));
}

// A whole decimal text of T, as std::to_string writes it: an optional "-" for signed types, digits,
// nothing else. A missing key reads as 0.
template <typename T>
bool number(const RecordTexts& entry, const char* key, T& out)
{
    out = 0;
    const auto it = entry.find(key);
    if (it == entry.end())
        return true;
    const std::string& t = it->second;
    if (t.empty() || (t[0] == '-' && !std::numeric_limits<T>::is_signed))
        return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool flag(const RecordTexts& entry, const char* key, bool& out)
{
    int32_t v = 0;
    if (!number(entry, key, v) || (v != 0 && v != 1))
        return false;
    out = v == 1;
    return true;
}

// An unsigned 4-byte fork value, written as a signed decimal.
bool fork32(const RecordTexts& entry, const std::string& key, uint32_t& out)
{
    int32_t v = 0;
    if (!number(entry, key.c_str(), v))
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

} // namespace

const std::string& RecordText(const RecordTexts& texts, const char* key)
{
    static const std::string none;
    const auto it = texts.find(key);
    return it == texts.end() ? none : it->second;
}

int64_t ScanModeOfRecoveryType(const std::string& recoveryType)
{
    if (recoveryType == "E_Scan_Depth")
        return 1;
    if (recoveryType == "E_Scan_File")
        return 0;
    return 2;
}

uint64_t ScanRecordPosition(const RecordTexts& diskInfo, const std::string& key)
{
    int64_t v = 0;
    return number(diskInfo, key.c_str(), v) && v > 0 ? static_cast<uint64_t>(v) : 0;
}

std::string RecoveryTypeName(int64_t scanMode)
{
    if (scanMode == 0)
        return "E_Scan_File";
    if (scanMode == 1)
        return "E_Scan_Depth";
    return "E_Scan_Form";
}

ScanResumeRecord NewScanResumeRecord(const DiskItem& disk, int64_t scanMode, const std::vector<std::string>& categories)
{
    ScanResumeRecord r;
    r.DiskInfo["VolumeKind"] = disk.VolumeKind;
    r.DiskInfo["MediaName"] = disk.MediaName;
    r.DiskInfo["getGBSizeFormatString"] = disk.getGBSizeFormatString();
    r.DiskInfo["RecoveryType"] = RecoveryTypeName(scanMode);
    r.ScanFileType = categories;
    return r;
}

void SetScanRecordPosition(ScanResumeRecord& record, uint64_t current, uint64_t start, uint64_t end)
{
    record.DiskInfo["ScanCurrentPost"] = dec(static_cast<long long>(current));
    record.DiskInfo["StartScanPoint"] = dec(static_cast<long long>(start));
    record.DiskInfo["EndScanPoint"] = dec(static_cast<long long>(end));
}

RecordTexts ScanRecordEntry(const NSFileData& entry)
{
    RecordTexts e;
    if (const DeepScanFile* hit = entry._DeepScanFile.get()) {
        e["Type"] = "DeepScanFile";
        e["FileName"] = entry.FileName;
        e["isAPFS"] = hit->isAPFS ? "1" : "0";
        e["Base"] = dec(static_cast<long long>(hit->Base));
        e["Offset"] = dec(static_cast<long long>(hit->Offset));
        e["FileSize"] = dec(static_cast<long long>(hit->FileSize));
        e["Extname"] = hit->Extname;
        e["VolumeName"] = hit->VolumeName;
    } else if (const DeletedFile* f = entry._DeletedFile.get()) {
        e["Type"] = "DeletedFile";
        e["FileName"] = entry.FileName;
        e["Path"] = f->Path;
        e["WriteTime"] = f->WriteTime;
        e["FileSize"] = std::to_string(f->FileSize);
        e["StartCluster"] = dec(static_cast<long long>(f->StartCluster));
        e["PerRecoverSuccess"] = dec(static_cast<long long>(f->PerRecoverSuccess));
        e["FileRecord"] = dec(static_cast<long long>(f->FileRecord));
        e["DeleteMark"] = f->DeleteMark ? "1" : "0";
        e["clumpSize"] = dec32(f->forkData.clumpSize);
        e["logicalSize"] = std::to_string(f->forkData.logicalSize);
        e["totalBlocks"] = dec32(f->forkData.totalBlocks);
        for (int i = 0; i < 8; ++i) {
            e[std::to_string(i) + "-startBlock"] = dec32(f->forkData.extents[i].startBlock);
            e[std::to_string(i) + "-blockCount"] = dec32(f->forkData.extents[i].blockCount);
        }
    }
    return e;
}

DeletedFilePtr ScanRecordDeletedFile(const RecordTexts& entry)
{
    auto f = std::make_shared<DeletedFile>();
    int64_t startCluster = 0, fileRecord = 0;
    HFSPlusForkData& fork = f->forkData;
    bool ok = number(entry, "FileSize", f->FileSize) && number(entry, "StartCluster", startCluster) &&
              number(entry, "PerRecoverSuccess", f->PerRecoverSuccess) && number(entry, "FileRecord", fileRecord) &&
              flag(entry, "DeleteMark", f->DeleteMark) && fork32(entry, "clumpSize", fork.clumpSize) &&
              number(entry, "logicalSize", fork.logicalSize) && fork32(entry, "totalBlocks", fork.totalBlocks);
    for (int i = 0; ok && i < 8; ++i)
        ok = fork32(entry, std::to_string(i) + "-startBlock", fork.extents[i].startBlock) &&
             fork32(entry, std::to_string(i) + "-blockCount", fork.extents[i].blockCount);
    if (!ok)
        return nullptr;
    // The writer put these unsigned numbers as signed decimals: the cast gives the same bits back.
    f->StartCluster = static_cast<uint64_t>(startCluster);
    f->FileRecord = static_cast<uint64_t>(fileRecord);
    f->FileName = RecordText(entry, "FileName");
    f->Path = RecordText(entry, "Path");
    f->WriteTime = RecordText(entry, "WriteTime");
    return f;
}

DeepScanFilePtr ScanRecordDeepScanFile(const RecordTexts& entry, const std::string& device, uint64_t deviceSize)
{
    int64_t base = 0, offset = 0, size = 0;
    bool apfs = false;
    if (!flag(entry, "isAPFS", apfs) || !number(entry, "Base", base) || !number(entry, "Offset", offset) ||
        !number(entry, "FileSize", size) || base < 0 || offset < 0 || size < 0)
        return nullptr;
    // Both are below 2^63, so the sum cannot wrap.
    const uint64_t start = static_cast<uint64_t>(base) + static_cast<uint64_t>(offset);
    if (start >= deviceSize)
        return nullptr;
    auto hit = std::make_shared<DeepScanFile>();
    hit->isAPFS = apfs;
    hit->Base = static_cast<uint64_t>(base);
    hit->Offset = static_cast<uint64_t>(offset);
    hit->FileSize = static_cast<uint64_t>(size);
    hit->Extname = RecordText(entry, "Extname");
    hit->VolumeName = device;
    return hit;
}

std::string SafeRecordFileName(const std::string& mediaName)
{
    std::string name;
    for (const char c : mediaName) {
        const unsigned char u = static_cast<unsigned char>(c);
        name += (c == '/' || u < 0x20 || u == 0x7f) ? '_' : c;
    }
    if (name.empty() || name == "." || name == "..")
        name.insert(0, "_");
    if (name.size() > 255) {
        size_t cut = 255;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut; // never split a UTF-8 character
        name.resize(cut);
    }
    return name;
}

std::string ScanResumeRecordPath(const std::string& mediaName)
{
    return platform::cachesFolder() + "/velmor/" + SafeRecordFileName(mediaName);
}
