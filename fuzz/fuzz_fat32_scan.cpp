// The FAT32 deleted-file scan and formatted scan over fat32_basic, whose boot sector, FAT and
// folders the input replaces, then a capped read of every file found: the walks end, stay inside
// their buffers, and no file is reported larger than the volume holds from its first cluster on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FATLib/FAT32Volume.h"
#include "FuzzImages.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/ScanFAT32.h"

namespace {
constexpr const char* kName = "fuzzfat32";

fuzzimages::OverlaidVolume& volume()
{
    static fuzzimages::OverlaidVolume v("fat32_basic", kName,
                                        [](const std::vector<uint8_t>& image) { return fuzzimages::fatMetadata(image, false); });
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
    fuzzscan::Collect collect;
    ScanFAT32 scanner;
    scanner.delegate = &collect;
    scanner.scan(kName, "", "/");
    scanner.formattedScan(kName, "/");
    const CFAT32Volume check(kName, L"/");
    RecoverFileFAT32 writer;
    const DiskItemPtr disk = fuzzscan::disk(kName, "msdos");
    for (const DeletedFilePtr& f : collect.files) {
        if (!check.HoldsFile(f->StartCluster, f->FileSize))
            std::abort();
        const FileBytes bytes = writer.getData(f, disk, 2, fuzzscan::kReadCap);
        if (bytes && bytes->size() > fuzzscan::kReadCap)
            std::abort();
    }
    return 0;
}
