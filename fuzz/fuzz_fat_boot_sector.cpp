// The FAT32 and FAT16 boot sectors: an accepted geometry has a usable cluster size and offsets
// that fit the positional reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FATLib/FATBootSector.h"
#include "FuzzImages.h"

namespace {
void check(const FATBootGeometry& g)
{
    if (g.ClusterSize < 512 || g.ClusterSize > (512u << 10) || g.DataOffset > (uint64_t(1) << 62) ||
        g.FATOffset > g.DataOffset || g.MaxCluster > 0x0FFFFFEF)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"fat32_basic", "fat32_basic_formatted", "fat16_basic", "fat16_basic_formatted"})
            seeds.add(fuzzimages::committed(name), {0, 512});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ByteView boot(data, size);
    FATBootGeometry g;
    if (ParseFAT32BootSector(boot, g))
        check(g);
    if (ParseFAT16BootSector(boot, g))
        check(g);
    return 0;
}
