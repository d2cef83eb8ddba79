// The MP3 handler: tag and frame walks, and the cover picture's frame walk.
#include <cstddef>
#include <cstdint>

#include "file_support/file_media/MediaSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"mp3"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileMP3Support handler;
    (void)fuzzsupport::analyse(handler, data, size);
    fuzzsupport::previews(handler, data, size);
    return 0;
}
