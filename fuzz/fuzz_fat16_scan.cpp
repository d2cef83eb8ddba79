// The FAT16 deleted-file scan over fat16_basic, whose boot sector, FAT and folders the
// input replaces, then a capped read of every file found: the walks end, stay inside their
// buffers, and no file is reported larger than the volume holds from its first cluster on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FATLib/FAT16Volume.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileFAT16.h"
#include "ScanLib/ScanFAT16.h"

namespace {
fuzzscan::ScanTarget& target()
{
    static fuzzscan::ScanTarget t(
        "fat16_basic", "fuzzfat16", [](const std::vector<uint8_t>& image) { return fuzzimages::fatMetadata(image, true); },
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
    ScanFAT16 scanner;
    scanner.delegate = &collect;
    scanner.scan(target().name, "", "/");
    const CFAT16Volume check(target().name, L"/");
    for (const DeletedFilePtr& f : collect.files)
        if (!check.HoldsFile(f->StartCluster, f->FileSize))
            std::abort();
    RecoverFileFAT16 writer;
    target().readBack(collect.files, [&](const DeletedFilePtr& f, const DiskItemPtr& disk, uint64_t cap) {
        return writer.getData(f, disk, 2, cap);
    });
    return 0;
}
