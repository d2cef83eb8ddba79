// The bitmap handler: the header test, the size from the header and the analysis agree.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "file_support/file_picture/PictureSupport.h"
#include "HandlerFuzz.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const std::vector<uint8_t>& image = fuzzimages::committed("deepscan");
        for (const fuzzimages::Range& f : fuzzimages::deepscanFiles("bmp"))
            seeds.add(image, {f.offset, std::min<uint64_t>(f.length, 256 << 10)});
    });
}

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
