// The bitmap handler: the header test, the size from the header and the analysis agree.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "file_support/file_picture/PictureSupport.h"
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileBmpSupport handler;
    const int64_t s = fuzzsupport::analyse(handler, data, size);
    // The reader sees zeros past the input's end.
    std::vector<uint8_t> head(data, data + size);
    head.resize(std::max<size_t>(size, 64), 0);
    const bool passes = CFileBmpSupport::headerPasses(platform::ByteView(head.data(), head.size()));
    if ((s != -1) != passes)
        std::abort();
    return 0;
}
