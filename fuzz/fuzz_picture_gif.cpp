// The GIF handler: a size never runs past a window and its last block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "file_support/file_picture/PictureSupport.h"
#include "HandlerFuzz.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const std::vector<uint8_t>& image = fuzzimages::committed("deepscan");
        for (const fuzzimages::Range& f : fuzzimages::deepscanFiles("gif"))
            seeds.add(image, {f.offset, std::min<uint64_t>(f.length, 256 << 10)});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileGifSupport handler;
    const int64_t s = fuzzsupport::analyse(handler, data, size);
    if (s != -1 && s > fuzzsupport::kWindow + 256 + 256)
        std::abort();
    return 0;
}
