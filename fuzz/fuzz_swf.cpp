// The Flash handler: the inflation of a compressed body and the frame rectangle's bit fields.
#include <cstddef>
#include <cstdint>

#include "file_support/file_media/MediaSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"swf"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileSwfSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
