// The icon handler: every image of the directory counts, at most 1 MiB.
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
        for (const fuzzimages::Range& f : fuzzimages::deepscanFiles("ico"))
            seeds.add(image, {f.offset, std::min<uint64_t>(f.length, 256 << 10)});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileICOSupport handler;
    const int64_t s = fuzzsupport::analyse(handler, data, size);
    if (s != -1 && s > CFileICOSupport::kMaxSize)
        std::abort();
    return 0;
}
