// The exFAT boot sector: every accepted geometry must give sizes that do not overflow.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ExFATLib/ExFATBootSector.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"exfat_basic", "exfat_basic_formatted"})
            seeds.add(fuzzimages::committed(name), {0, 12 * 512});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ExFATBootSector boot;
    if (ParseExFATBootSector(platform::ByteView(data, size), boot) &&
        (boot.clusterSize() == 0 || boot.clusterSize() > (32u << 20)))
        std::abort();
    (void)ExFATBootChecksum(platform::ByteView(data, size), 512);
    return 0;
}
