// The Photoshop handler: header and section walk; sizes stay below 4 GiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_support/file_picture/PictureSupport.h"
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFilePsdSupport handler;
    const int64_t s = fuzzsupport::analyse(handler, data, size);
    if (s != -1 && s >= 4294967296LL)
        std::abort();
    return 0;
}
