// The NTFS deleted-file and formatted scans over ntfs_basic, whose boot sector and file records
// the input replaces, then a capped read of every file found: record walks end, parent chains
// end, and every read stays inside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzImages.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileNTFS.h"
#include "ScanLib/ScanNTFS.h"

namespace {
constexpr const char* kName = "fuzzntfs";

fuzzimages::OverlaidVolume& volume()
{
    static fuzzimages::OverlaidVolume v("ntfs_basic", kName, fuzzimages::ntfsMetadata);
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
    RecoverFileNTFS writer;
    const DiskItemPtr disk = fuzzscan::disk(kName, "ntfs");
    for (int mode = 0; mode < 2; ++mode) {
        fuzzscan::Collect collect;
        ScanNTFS scanner;
        scanner.delegate = &collect;
        if (mode == 0)
            scanner.scan(kName, "/", "/");
        else
            scanner.formattedScan(kName);
        for (const DeletedFilePtr& f : collect.files) {
            const FileBytes bytes = writer.getData0(f, disk, 2, fuzzscan::kReadCap, false);
            if (bytes && bytes->size() > fuzzscan::kReadCap)
                std::abort();
        }
    }
    return 0;
}
