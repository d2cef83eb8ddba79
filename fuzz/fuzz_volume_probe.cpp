// The volume-kind probe over arbitrary first sectors.
#include <cstddef>
#include <cstdint>

#include "ScanLib/VolumeProbe.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"deepscan", "exfat_basic", "exfat_basic_formatted", "fat16_basic", "fat16_basic_formatted",
                                 "fat32_basic", "fat32_basic_formatted", "ntfs_basic", "ntfs_basic_formatted"})
            seeds.add(fuzzimages::committed(name), {0, kVolumeProbeBytes});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    probeVolume(data, size);
    return 0;
}
