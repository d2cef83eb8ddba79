// Windows icon: the directory's first entry is checked, and the file ends where the last of its
// images ends.
#include <algorithm>

#include "file_support/file_picture/PictureSupport.h"

bool CFileICOSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0x00, 0x00, 0x01, 0x00};
    return signature(out, sig, sizeof sig);
}

bool CFileICOSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    const platform::ByteView head = viewedBytes(reader, 22);
    if (!head.has(0, 22) || head.le16(0) != 0 || head.le16(2) != 1)
        return false;
    const int64_t count = head.le16(4);
    const platform::ByteView v = viewedBytes(reader, 6 + 16 * std::max<int64_t>(count, 1));
    const int64_t directoryEnd = 16 * count + 6;
    const uint8_t reserved = v.u8(9);
    if ((reserved != 0 && reserved != 0xFF) || v.le16(10) > 1 || v.u8(6) != v.u8(7))
        return false;
    switch (v.le16(12)) {
    case 1: case 4: case 8: case 16: case 32:
        break;
    default:
        return false;
    }
    // Every image lies after the directory and has bytes; the file ends with the last of them.
    int64_t size = 0;
    for (int64_t i = 0; i < std::max<int64_t>(count, 1); ++i) {
        const uint64_t entry = 6 + 16 * static_cast<uint64_t>(i);
        if (!v.has(entry, 16))
            return false;
        const int64_t imageSize = v.le32(entry + 8);
        const int64_t imageOffset = v.le32(entry + 12);
        if (imageOffset < directoryEnd || imageSize == 0)
            return false;
        size = std::max(size, imageOffset + imageSize);
    }
    if (size > kMaxSize)
        return false;
    return accept(info, size, "ico");
}
