// The JPEG handler: an accepted file ends by the end scan's cap.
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
        for (const fuzzimages::Range& f : fuzzimages::deepscanFiles("jpg"))
            seeds.add(image, {f.offset, std::min<uint64_t>(f.length, 256 << 10)});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFileJpgSupport handler;
    const int64_t s = fuzzsupport::analyse(handler, data, size);
    if (s != -1 && s > CFileJpgSupport::kScanCap + 2)
        std::abort();
    return 0;
}
