#include "Wizard/core/ScanRecordJobs.h"

#include "Wizard/core/ScanRecordFile.h"

namespace {

// The device a deep scan of the disk reads, and its size: an APFS volume is swept on its whole
// disk, everything else on its own device.
std::pair<std::string, uint64_t> deepScanDevice(const DiskItem& disk, const DiskTable& disks)
{
    if (disk.VolumeKind == "apfs" && !disk.isWholeDisk()) {
        const DiskItemPtr whole = disks.getDiskItem(disk.wholeDiskName());
        return {"/dev/" + disk.wholeDiskName(), whole ? whole->MediaByteSize : disk.MediaByteSize};
    }
    return {"/dev/" + disk.BsdName, disk.MediaByteSize};
}

} // namespace

ScanRecordSaved SaveScanRecord(const ScanRecordSaveRequest& request, ScanRecordProgress& progress)
{
    if (request.files.empty())
        return ScanRecordSaved::Empty;
    ScanResumeRecord head =
        NewScanResumeRecord(request.disk ? *request.disk : DiskItem(), request.scanMode, request.scanFileType);
    SetScanRecordPosition(head, request.scanCurrentPost, request.startScanPoint, request.endScanPoint);
    ScanRecordWriter writer(head.DiskInfo, head.ScanFileType);
    progress.total = static_cast<int64_t>(request.files.size());
    progress.current = 0;
    bool fits = true;
    for (const NSFileDataPtr& f : request.files) {
        if (progress.stop)
            return ScanRecordSaved::Stopped;
        if (f && (f->_DeepScanFile || f->_DeletedFile) && fits)
            fits = writer.add(ScanRecordEntry(*f));
        ++progress.current;
    }
    return fits && writer.write(request.path) ? ScanRecordSaved::Saved : ScanRecordSaved::Failed;
}

std::vector<DiskItemPtr> MatchingDisks(const RecordTexts& diskInfo, const DiskTable& disks)
{
    const std::string& size = RecordText(diskInfo, "getGBSizeFormatString");
    const std::string& kind = RecordText(diskInfo, "VolumeKind");
    const std::string& media = RecordText(diskInfo, "MediaName");
    std::vector<DiskItemPtr> out;
    for (const std::string& name : disks.getAllBSDName()) {
        const DiskItemPtr d = disks.getDiskItem(name);
        if (d && d->getGBSizeFormatString() == size && d->VolumeKind == kind && d->MediaName == media)
            out.push_back(d);
    }
    return out;
}

ScanRecordImport ImportScanRecord(std::optional<ScanResumeRecord> record, const DiskTable& disks,
                                  ScanRecordProgress& progress)
{
    ScanRecordImport r;
    if (!record) {
        r.outcome = ScanRecordImport::Outcome::Unreadable;
        return r;
    }
    const RecordTexts& info = record->DiskInfo;
    r.scanMode = ScanModeOfRecoveryType(RecordText(info, "RecoveryType"));
    r.scanCurrentPost = ScanRecordPosition(info, "ScanCurrentPost");
    r.startScanPoint = ScanRecordPosition(info, "StartScanPoint");
    r.endScanPoint = ScanRecordPosition(info, "EndScanPoint");
    r.scanFileType = record->ScanFileType;
    const std::vector<DiskItemPtr> matches = MatchingDisks(info, disks);
    if (matches.size() != 1) {
        r.outcome = matches.empty() ? ScanRecordImport::Outcome::NoDisk : ScanRecordImport::Outcome::SeveralDisks;
        return r;
    }
    r.disk = matches.front();
    const DiskItem& disk = *r.disk;
    const auto [device, deviceSize] = deepScanDevice(disk, disks);
    std::vector<RecordTexts> entries = std::move(record->ScanData);
    r.importFileInfo.DiskInfo = std::move(record->DiskInfo);
    r.importFileInfo.ScanFileType = std::move(record->ScanFileType);
    progress.total = static_cast<int64_t>(entries.size());
    progress.current = 0;
    for (RecordTexts& e : entries) {
        if (progress.stop) {
            r.outcome = ScanRecordImport::Outcome::Stopped;
            r.trees.clear();
            return r;
        }
        ++progress.current;
        const std::string& type = RecordText(e, "Type");
        auto entry = std::make_shared<NSFileData>();
        if (type == "DeepScanFile") {
            entry->_DeepScanFile = ScanRecordDeepScanFile(e, device, deviceSize);
            if (entry->_DeepScanFile) {
                entry->_DeepScanFile->ReadBlockSize = disk.MediaBlockSize;
                r.trees.fileDeepEntry(entry, DeepEntryExtension(entry->_DeepScanFile->Extname));
                e["VolumeName"] = device;
            }
        } else if (type == "DeletedFile") {
            entry->_DeletedFile = ScanRecordDeletedFile(e);
            if (entry->_DeletedFile) {
                // The writers read a file back the way the scan of that mode found it.
                entry->_DeletedFile->FoundByFormattedScan = r.scanMode == 2;
                entry->FileName = entry->_DeletedFile->FileName;
                r.trees.fileDeletedEntry(entry, disk.VolumeName);
            }
        }
        if (!entry->_DeepScanFile && !entry->_DeletedFile) {
            ++r.skipped;
            continue;
        }
        r.importFileInfo.ScanData.push_back(std::move(e));
    }
    r.outcome = ScanRecordImport::Outcome::Imported;
    return r;
}
