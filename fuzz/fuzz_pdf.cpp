// The PDF handler: the version text, the linearized length and the search for the end marker.
#include <cstddef>
#include <cstdint>

#include "file_support/file_document/DocumentSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"pdf"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFilePDFSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
