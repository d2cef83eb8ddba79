// The NTFS boot sector's geometry.
#include <cstddef>
#include <cstdint>

#include "NTFSLib/NTFSVolume.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"ntfs_basic", "ntfs_basic_formatted"})
            seeds.add(fuzzimages::committed(name), {0, 512});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NTFSBootGeometry geometry;
    if (ParseNTFSBootSector(platform::ByteView(data, size), geometry)) {
        if (geometry.ClusterSize == 0 || geometry.FileRecordSize < 512 || geometry.MFTCluster >= geometry.TotalClusters)
            __builtin_trap();
    }
    return 0;
}
