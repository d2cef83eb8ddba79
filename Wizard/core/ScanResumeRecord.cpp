#include "Wizard/core/ScanResumeRecord.h"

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

} // namespace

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
