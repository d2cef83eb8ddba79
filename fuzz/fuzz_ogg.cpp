// The Ogg handler, with a window large enough for it to walk pages at all.
#include <cstddef>
#include <cstdint>

#include "file_support/file_media/MediaSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"ogg"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileOGGSupport handler;
    (void)fuzzsupport::analyse(handler, data, size, CFileOGGSupport::kLeastWindow);
    return 0;
}
