// The compound-document handler: FAT, DIFAT, directory, mini-stream and summary chains end, and
// every sector read stays inside the file.
#include <cstddef>
#include <cstdint>

#include "file_support/file_office/CFileOfficeSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"doc", "xls", "ppt"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileOfficeSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
