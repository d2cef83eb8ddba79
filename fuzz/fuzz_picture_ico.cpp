// The icon handler: every image of the directory counts, at most 1 MiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_support/file_picture/PictureSupport.h"
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileICOSupport handler;
    const int64_t s = fuzzsupport::analyse(handler, data, size);
    if (s != -1 && s > CFileICOSupport::kMaxSize)
        std::abort();
    return 0;
}
