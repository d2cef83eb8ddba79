// Both exFAT scans over exfat_basic, whose boot sector, FAT, allocation bitmap and folders the
// input replaces, then a capped read of every file found: whatever the entry sets, chains and
// sizes claim, the walks end and stay inside their buffers.
#include <cstddef>
#include <cstdint>

#include "FuzzScan.h"
#include "ScanLib/RecoverFileExFAT.h"
#include "ScanLib/ScanExFAT.h"

namespace {
fuzzscan::ScanTarget& target()
{
    static fuzzscan::ScanTarget t("exfat_basic", "fuzzexfat", fuzzimages::exfatMetadata, "exfat");
    return t;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return target().offerSeeds();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    target().volume.apply(data, size);
    RecoverFileExFAT writer;
    for (int mode = 0; mode < 2; ++mode) {
        fuzzscan::Collect collect;
        ScanExFAT scanner;
        scanner.delegate = &collect;
        if (mode == 0)
            scanner.scan(target().name, "/", "/");
        else
            scanner.formattedScan(target().name, "/");
        target().readBack(collect.files, [&](const DeletedFilePtr& f, const DiskItemPtr& disk, uint64_t cap) {
            return writer.getData(f, disk, 2, cap);
        });
    }
    return 0;
}
