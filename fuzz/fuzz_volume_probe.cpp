// The volume-kind probe over arbitrary first sectors.
#include <cstddef>
#include <cstdint>

#include "ScanLib/VolumeProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    probeVolume(data, size);
    return 0;
}
