// The 7z handler: the start header's sizes.
#include <cstddef>
#include <cstdint>

#include "file_support/file_archive/ArchiveSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"7z"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFile7zSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
