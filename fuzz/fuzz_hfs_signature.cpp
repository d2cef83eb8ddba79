// The volume-header signature that tells HFS+ from HFSX during disk detection.
#include <cstddef>
#include <cstdint>

#include "DiskLib/HFSType.h"
#include "FuzzHFSVolume.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        seeds.add(fuzzhfs::volume().builder.image, {1024, 512});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string kind = hfsKindOfHeader(platform::ByteView(data, size));
    if (!kind.empty() && (size != 512 || data[0] != 'H'))
        __builtin_trap();
    return 0;
}
