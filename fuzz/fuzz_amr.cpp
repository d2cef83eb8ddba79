// The AMR handler: the frame walk ends at the end of the medium at the latest.
#include <cstddef>
#include <cstdint>

#include "file_support/file_media/MediaSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"amr"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileAmrSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
