// The PNG handler: chunk walks end, at the latest at the end of the medium.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_support/file_picture/PictureSupport.h"
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFilePngSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
