// Both exFAT scans over exfat_basic, whose boot sector, FAT, allocation bitmap and folders the
// input replaces, then a capped read of every file found: whatever the entry sets, chains and
// sizes claim, the walks end and stay inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzImages.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileExFAT.h"
#include "ScanLib/ScanExFAT.h"

namespace {
constexpr const char* kName = "fuzzexfat";

fuzzimages::OverlaidVolume& volume()
{
    static fuzzimages::OverlaidVolume v("exfat_basic", kName, fuzzimages::exfatMetadata);
    return v;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) { seeds.add(volume().pristine()); });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    volume().apply(data, size);
    RecoverFileExFAT reader;
    const DiskItemPtr disk = fuzzscan::disk(kName, "exfat");
    for (int mode = 0; mode < 2; ++mode) {
        fuzzscan::Collect collect;
        ScanExFAT scanner;
        scanner.delegate = &collect;
        if (mode == 0)
            scanner.scan(kName, "/", "/");
        else
            scanner.formattedScan(kName, "/");
        for (const DeletedFilePtr& f : collect.files) {
            const FileBytes bytes = reader.getData(f, disk, 2, fuzzscan::kReadCap);
            if (bytes && bytes->size() > fuzzscan::kReadCap)
                std::abort();
        }
    }
    return 0;
}
