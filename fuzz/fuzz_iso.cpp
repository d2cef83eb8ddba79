// The ISO 9660 handler: the volume descriptor (32,768 bytes into the input, which is the image) and
// the listing of the root directory.
#include <cstddef>
#include <cstdint>

#include "file_support/file_archive/ArchiveSupport.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzsupport::offerSamples({"iso"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileISOSupport handler;
    (void)fuzzsupport::analyse(handler, data, size, fuzzsupport::kWindow, CFileISOSupport::kLeadIn);
    fuzzsupport::previews(handler, data, size);
    return 0;
}
