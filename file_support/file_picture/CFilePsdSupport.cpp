// Photoshop document: the header, the three length-prefixed sections and the pixel data that a
// raw composite image would take.
#include "file_support/common/ReaderCursor.h"
#include "file_support/file_picture/PictureSupport.h"

bool CFilePsdSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {'8', 'B', 'P', 'S'};
    return signature(out, sig, sizeof sig);
}

bool CFilePsdSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    info.uFlags = 0;
    info.bValid = false;
    const platform::ByteView h = viewedBytes(reader, 26);
    if (!h.has(0, 26))
        return false;
    const char* ext = nullptr;
    switch (h.be16(4)) {
    case 1: ext = "psd"; break;
    case 2: ext = "psb"; break;
    default: return false;
    }
    if (h.be32(6) != 0)
        return false;
    const int64_t channels = h.be16(12);
    const int64_t height = h.be32(14);
    const int64_t width = h.be32(18);
    const int64_t depth = h.be16(22);
    if (channels < 1 || channels > 56 || height < 1 || height > 30000 || width < 1 || width > 30000)
        return false;
    if (depth == 0 || (depth != 1 && depth % 8 != 0))
        return false;

    ReaderCursor cur(reader);
    const int64_t w = cur.windowSize();
    int64_t at = 26;
    int64_t total = 38;
    for (int section = 0; section < 3; ++section) {
        uint32_t len = 0;
        if (!cur.be32(at, len))
            return false;
        at += 4;
        if (len != 0 && int64_t(len) > w)
            return false;
        at += len;
        total += len;
    }
    uint16_t compression = 0;
    if (!cur.be16(at, compression) || compression > 1)
        return false;
    const int64_t size = total + 2 + height * width * channels * (depth / 8);
    if (size >= 4294967296LL)
        return false;
    return accept(info, size, ext);
}
