// The Photoshop composite decoder: header, sections, packed rows and colour modes; the picture
// never exceeds the largest size and holds four bytes a pixel.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "file_support/file_picture/PsdComposite.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"rgb8-raw", "rgb8-rle", "rgb16", "gray8", "gray16", "cmyk8", "indexed"}) {
            std::ifstream in(std::string(VELMOR_TESTDATA_DIR) + "/preview/psd/" + name + ".psd", std::ios::binary);
            const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
            seeds.add(bytes);
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PsdComposite out;
    if (decodePsdComposite(platform::ByteView(data, size), out) &&
        (uint64_t(out.width) * out.height > kPsdMaxPixels || out.rgba.size() != size_t(out.width) * out.height * 4))
        std::abort();
    return 0;
}
