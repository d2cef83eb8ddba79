// Windows bitmap: the file header and the size of the info header that follows it.
#include "file_support/file_picture/PictureSupport.h"

bool CFileBmpSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {'B', 'M'};
    return signature(out, sig, sizeof sig);
}

bool CFileBmpSupport::headerPasses(platform::ByteView h)
{
    if (!h.has(0, 18) || !h.equals(0, "BM", 2) || h.le16(6) != 0 || h.le16(8) != 0)
        return false;
    switch (h.le32(14)) {
    case 12: case 40: case 52: case 56: case 64: case 108: case 124:
        break;
    default:
        return false;
    }
    const uint32_t fileSize = h.le32(2);
    const uint32_t pixelOffset = h.le32(10);
    return pixelOffset < fileSize && fileSize > 64;
}

int64_t CFileBmpSupport::GetSizeFromHeader(platform::ByteView header)
{
    return headerPasses(header) ? int64_t(header.le32(2)) : 512;
}

bool CFileBmpSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    info.uFlags |= SUPERREC_FILEINFO::FlagExtName;
    copyName(info.szExtName, "bmp");
    if (headerPasses(viewedBytes(reader, 18))) {
        info.uFlags |= SUPERREC_FILEINFO::FlagValid;
        info.bValid = true;
    }
    return true;
}
