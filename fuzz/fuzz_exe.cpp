// The program handler: the DOS and PE headers and the section table.
#include <cstddef>
#include <cstdint>

#include "file_support/file_document/DocumentSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"exe"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileExeSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
