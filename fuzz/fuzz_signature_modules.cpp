// The signature modules through their adapter: every header check on the input's first bytes and
// the walk of the accepted record, which end at the latest at the end of the medium.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "file_support/file_other/CFileOtherSupport.h"
#include "FuzzImages.h"
#include "HandlerFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    CFileOtherSupport::Init();
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"rgb-small.fits", "gray.fits", "small.dpx", "srgb.icc", "ps_gray.icc", "small.pcx",
                                 "raw.pgm", "plain.ppm", "video/program1.mpg", "video/matrices.m2v", "video/stream.ts",
                                 "video/bluray.m2ts", "video/movie.flv", "video/movie.mkv", "video/movie.wmv",
                                 "video/clip.mxf", "documents/linearized.pdf", "fonts/mono.ttf", "fonts/mono.woff",
                                 "text/page.html", "text/files.csv"}) {
            std::ifstream in(std::string(VELMOR_TESTDATA_DIR) + "/signature_samples/" + name, std::ios::binary);
            seeds.add(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both readers from the same engine state: the adapter carries the last reported file to the
    // next analysis, inside which a module may refuse its own header.
    CFileOtherSupport handler;
    const int fd = fuzzsupport::medium(data, size);
    CFileOtherSupport::ForgetLastFile();
    const int64_t whole = fuzzsupport::analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::Window,
                                                   fuzzsupport::kWindow, 0);
    CFileOtherSupport::ForgetLastFile();
    if (fuzzsupport::analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::OnDemand,
                                 fuzzsupport::kWindow, 0) != whole)
        std::abort();
    return 0;
}
