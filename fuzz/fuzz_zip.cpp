// The ZIP handler: record walks, the search for the end record and the listings end inside the
// medium.
#include <cstddef>
#include <cstdint>

#include "file_support/file_zip/CFileZipSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"zip", "jar", "docx", "xlsx", "pptx", "odt", "ods", "odp", "epub"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileZipSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    fuzzsupport::previews(handler, data, size, ".zip");
    return 0;
}
