// The RAR handler: block walks end (also at blocks whose header size is 0), and so do its listings.
#include <cstddef>
#include <cstdint>

#include "file_support/file_archive/ArchiveSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"rar"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileRarSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    fuzzsupport::previews(handler, data, size);
    return 0;
}
