// Scan-record files as the import reads them: the property list, then every entry against a
// disk the record may name. Whatever the bytes, an imported hit lies on that disk's own device.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Wizard/core/ScanRecordFile.h"
#include "Wizard/core/ScanRecordJobs.h"

namespace {

struct OneDisk : DiskTable {
    DiskItemPtr disk;
    std::vector<std::string> getAllBSDName() const override { return {disk->BsdName}; }
    DiskItemPtr getDiskItem(const std::string& n) const override { return n == disk->BsdName ? disk : nullptr; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::optional<ScanResumeRecord> record = parseScanRecord(data, size);
    if (!record)
        return 0;
    OneDisk table;
    table.disk = std::make_shared<DiskItem>();
    table.disk->BsdName = "sdz1";
    table.disk->MediaBlockSize = 512;
    table.disk->MediaByteSize = 1ull << 30;
    // The disk answers to whatever the record names, so every entry is looked at.
    table.disk->VolumeKind = record->DiskInfo["VolumeKind"];
    table.disk->MediaName = record->DiskInfo["MediaName"];
    record->DiskInfo["getGBSizeFormatString"] = table.disk->getGBSizeFormatString();
    ScanRecordProgress progress;
    const ScanRecordImport r = ImportScanRecord(std::move(record), table, progress);
    if (r.outcome != ScanRecordImport::Outcome::Imported)
        __builtin_trap();
    for (const auto& root : r.trees.FileTypeData)
        for (const NSFileDataPtr& f : root->AllFile())
            if (f->_DeepScanFile && (f->_DeepScanFile->VolumeName != "/dev/sdz1" ||
                                     f->_DeepScanFile->Base + f->_DeepScanFile->Offset >= table.disk->MediaByteSize))
                __builtin_trap();
    return 0;
}
