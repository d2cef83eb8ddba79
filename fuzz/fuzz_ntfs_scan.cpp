// The NTFS deleted-file and formatted scans over ntfs_basic, whose boot sector and file records
// the input replaces, then a capped read of every file found: record walks end, parent chains
// end, and every read stays inside its buffers.
#include <cstddef>
#include <cstdint>

#include "FuzzScan.h"
#include "ScanLib/RecoverFileNTFS.h"
#include "ScanLib/ScanNTFS.h"

namespace {
fuzzscan::ScanTarget& target()
{
    static fuzzscan::ScanTarget t("ntfs_basic", "fuzzntfs", fuzzimages::ntfsMetadata, "ntfs");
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
    RecoverFileNTFS writer;
    for (int mode = 0; mode < 2; ++mode) {
        fuzzscan::Collect collect;
        ScanNTFS scanner;
        scanner.delegate = &collect;
        if (mode == 0)
            scanner.scan(target().name, "/", "/");
        else
            scanner.formattedScan(target().name);
        target().readBack(collect.files, [&](const DeletedFilePtr& f, const DiskItemPtr& disk, uint64_t cap) {
            return writer.getData0(f, disk, 2, cap, false);
        });
    }
    return 0;
}
