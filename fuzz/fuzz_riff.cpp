// The RIFF handler: the chunk's length and form type.
#include <cstddef>
#include <cstdint>

#include "file_support/file_media/MediaSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"wav", "avi", "webp"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileRiffSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
