// The drawing handler: the zero-padding scan and the preview bitmap's directory.
#include <cstddef>
#include <cstdint>

#include "file_support/file_document/DocumentSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"dwg"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileCADSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    fuzzsupport::previews(handler, data, size);
    return 0;
}
