// Scan-record files as the import reads them: the property list, then every entry against a
// disk the record may name. Whatever the bytes, an imported hit lies on that disk's own device.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "FuzzScan.h"
#include "ScanLib/ScanFAT32.h"
#include "Wizard/core/ScanRecordFile.h"
#include "Wizard/core/ScanRecordJobs.h"

namespace {

struct OneDisk : DiskTable {
    DiskItemPtr disk;
    std::vector<std::string> getAllBSDName() const override { return {disk->BsdName}; }
    DiskItemPtr getDiskItem(const std::string& n) const override { return n == disk->BsdName ? disk : nullptr; }
};

} // namespace

// Records as the program saves them: the deleted files of fat32_basic, and the hits of the
// deep-scan image by its manifest.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const fuzzimages::Medium fat("fuzzrecordfat", fuzzimages::committed("fat32_basic"));
        fuzzscan::Collect collect;
        ScanFAT32 scanner;
        scanner.delegate = &collect;
        scanner.scan("fuzzrecordfat", "", "/");
        DiskItem disk;
        disk.BsdName = "sdz1";
        disk.VolumeKind = "msdos";
        disk.MediaName = "Card";
        ScanResumeRecord deleted = NewScanResumeRecord(disk, 0, {"DOCUMENT", "OTHER"});
        for (const DeletedFilePtr& f : collect.files) {
            NSFileData entry;
            entry._DeletedFile = f;
            entry.FileName = f->FileName;
            deleted.ScanData.push_back(ScanRecordEntry(entry));
        }
        ScanResumeRecord deep = NewScanResumeRecord(disk, 1, {"IMAGE"});
        SetScanRecordPosition(deep, 1 << 20, 0, 8 << 20);
        for (const fuzzimages::Range& f : fuzzimages::deepscanFiles("")) {
            NSFileData entry;
            entry._DeepScanFile = std::make_shared<DeepScanFile>();
            entry._DeepScanFile->Offset = f.offset;
            entry._DeepScanFile->FileSize = f.length;
            entry._DeepScanFile->Extname = "jpg";
            entry._DeepScanFile->VolumeName = "/dev/sdz1";
            entry.FileName = "F0000001.jpg";
            deep.ScanData.push_back(ScanRecordEntry(entry));
        }
        char path[] = "/tmp/fuzz-scan-record-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return;
        ::close(fd);
        for (const ScanResumeRecord* record : {&deleted, &deep}) {
            if (!writeScanResumeRecord(path, *record))
                continue;
            if (FILE* f = std::fopen(path, "rb")) {
                std::vector<uint8_t> bytes(1 << 20); // far more than these records take
                bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
                std::fclose(f);
                seeds.add(bytes);
            }
        }
        ::unlink(path);
    });
}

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
