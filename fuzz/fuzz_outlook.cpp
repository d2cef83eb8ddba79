// The Outlook handler: folder headers.
#include <cstddef>
#include <cstdint>

#include "file_support/file_document/DocumentSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"pst", "dbx"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileOutlookSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
