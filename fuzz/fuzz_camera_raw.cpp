// The camera raw handler: directory walks stay bounded however the directories nest, chain and fan
// out.
#include <cstddef>
#include <cstdint>

#include "file_support/file_camera/CFileCameraSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"nef", "pef", "cr2", "dng", "sr2"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileCameraSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
