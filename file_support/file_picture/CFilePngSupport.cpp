// PNG: the chunks are followed from the signature to "IEND"; every chunk before it must be of a
// known type.
#include <cstring>

#include "file_support/common/ReaderCursor.h"
#include "file_support/file_picture/PictureSupport.h"

namespace {

const char kKnownChunks[][5] = {"IHDR", "cHRM", "gAMA", "sBIT", "PLTE", "bKGD", "hIST", "tRNS",
                                "oFFs", "pHYs", "sCAL", "IDAT", "tIME", "tEXt", "zTXt", "fRAc",
                                "gIFg", "gIFt", "gIFx", "IEND", "iCCP", "sRGB", "iTXt", "sPLT"};

bool knownChunk(platform::ByteView type)
{
    for (const char* k : kKnownChunks)
        if (type.equals(0, k, 4))
            return true;
    return false;
}

// Past this the driver would drop the hit anyway, so the walk need not go on.
constexpr int64_t kLargestReported = 10737418240;

} // namespace

bool CFilePngSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    return signature(out, sig, sizeof sig);
}

bool CFilePngSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    info.uFlags = 0;
    info.bValid = false;
    ReaderCursor cur(reader);
    int64_t chunk = 8;
    if (!cur.ensure(chunk, 8))
        return false;
    int64_t length = cur.at(chunk).be32(0);
    int64_t size = 8 + 12 + length;
    while (!cur.at(chunk).equals(4, "IEND", 4)) {
        if (!knownChunk(cur.at(chunk).sub(4, 4)) || size > kLargestReported)
            return false;
        chunk += length + 12;
        if (!cur.ensure(chunk, 8))
            return false;
        length = cur.at(chunk).be32(0);
        size += length + 12;
    }
    return accept(info, size, "png");
}
