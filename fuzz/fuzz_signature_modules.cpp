// The signature modules through their adapter: every header check on the input's first bytes and
// the walk of the accepted record, which end at the latest at the end of the medium.
#include "SignatureFuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return signaturefuzz::initialize(
        format_list, {"rgb-small.fits", "gray.fits", "small.dpx", "srgb.icc", "ps_gray.icc", "small.pcx", "raw.pgm",
                      "plain.ppm", "video/program1.mpg", "video/matrices.m2v", "video/stream.ts", "video/bluray.m2ts",
                      "video/movie.flv", "video/movie.mkv", "video/movie.wmv", "video/clip.mxf",
                      "documents/linearized.pdf", "fonts/mono.ttf", "fonts/mono.woff", "text/page.html",
                      "text/files.csv"});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    signaturefuzz::analyse(data, size);
    return 0;
}
