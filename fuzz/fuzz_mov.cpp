// The ISO base media handler: brands and the box walk, with 4- and 8-byte sizes.
#include <cstddef>
#include <cstdint>

#include "file_support/file_media/MediaSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"mp4", "mov", "3gp"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileMovSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
