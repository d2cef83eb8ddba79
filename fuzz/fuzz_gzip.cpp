// The gzip handler: header fields and the inflation that finds the end.
#include <cstddef>
#include <cstdint>

#include "file_support/file_archive/ArchiveSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"tgz"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileGZipSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
