// The cabinet handler: the header and the listing of its file entries.
#include <cstddef>
#include <cstdint>

#include "file_support/file_archive/ArchiveSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"cab"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileCabSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    fuzzsupport::previews(handler, data, size);
    return 0;
}
