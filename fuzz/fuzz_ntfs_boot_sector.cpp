// The NTFS boot sector's geometry.
#include <cstddef>
#include <cstdint>

#include "NTFSLib/NTFSVolume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NTFSBootGeometry geometry;
    if (ParseNTFSBootSector(platform::ByteView(data, size), geometry)) {
        if (geometry.ClusterSize == 0 || geometry.FileRecordSize < 512 || geometry.MFTCluster >= geometry.TotalClusters)
            __builtin_trap();
    }
    return 0;
}
