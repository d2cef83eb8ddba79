// The FAT32 deleted-file scan and formatted scan over fat32_basic, whose boot sector, FAT and folders the
// input replaces, then a capped read of every file found: the walks end, stay inside their
// buffers, and no file is reported larger than the volume holds from its first cluster on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FATLib/FAT32Volume.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/ScanFAT32.h"

namespace {
fuzzscan::ScanTarget& target()
{
    static fuzzscan::ScanTarget t(
        "fat32_basic", "fuzzfat32", [](const std::vector<uint8_t>& image) { return fuzzimages::fatMetadata(image, false); },
        "msdos");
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
    fuzzscan::Collect collect;
    ScanFAT32 scanner;
    scanner.delegate = &collect;
    scanner.scan(target().name, "", "/");
    scanner.formattedScan(target().name, "/");
    const CFAT32Volume check(target().name, L"/");
    for (const DeletedFilePtr& f : collect.files)
        if (!check.HoldsFile(f->StartCluster, f->FileSize))
            std::abort();
    RecoverFileFAT32 writer;
    target().readBack(collect.files, [&](const DeletedFilePtr& f, const DiskItemPtr& disk, uint64_t cap) {
        return writer.getData(f, disk, 2, cap);
    });
    return 0;
}
