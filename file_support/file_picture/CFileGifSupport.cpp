// GIF: the blocks after the colour table are followed to the trailer.
#include "file_support/common/ReaderCursor.h"
#include "file_support/file_picture/PictureSupport.h"

namespace {

int64_t colourTableBytes(uint8_t flags) { return 3 * (int64_t(1) << ((flags & 7) + 1)); }

} // namespace

bool CFileGifSupport::CheckHeader(platform::ByteView header)
{
    return header.equals(0, "GIF87a", 6) || header.equals(0, "GIF89a", 6);
}

bool CFileGifSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    const int64_t w = cur.windowSize();
    uint8_t flags = 0, c = 0, b1 = 0, b2 = 0;
    if (!cur.u8(10, flags))
        return false;
    int64_t p = 13;
    if (flags & 0x80)
        p += colourTableBytes(flags);
    if (!cur.u8(p, c) || (c != ',' && c != '!'))
        return false;
    if (!cur.u8(p - 2, b1) || !cur.u8(p - 1, b2))
        return false;
    // After a trailer and a zero the walk counts from the block (the handler's long-standing rule).
    const int64_t base = b1 == 0x00 && b2 == 0x3B ? p : 0;
    auto byteAt = [&](int64_t x, uint8_t& v) { return cur.u8(x - base, v); };

    int64_t x = p;
    bool walking = true;
    while (walking && x <= w) {
        if (!byteAt(x, c))
            return false;
        bool subBlocks = false;
        if (c == ';') {
            x += 1;
            walking = false;
        } else if (c == ',') {
            if (x + 20 >= w / 2 + base)
                break;
            uint8_t f = 0;
            if (!byteAt(x + 9, f))
                return false;
            x += 11;
            if (f & 0x80)
                x += colourTableBytes(f);
            subBlocks = true;
        } else if (c == '!') {
            x += 2;
            subBlocks = true;
        } else {
            walking = false;
        }
        while (subBlocks) {
            if (x > w) {
                walking = false;
                break;
            }
            uint8_t n = 0;
            if (!byteAt(x, n))
                return false;
            x += n + 1;
            if (n == 0)
                break;
        }
    }
    const int64_t size = static_cast<uint32_t>(x);
    if (size < 43)
        return false;
    return accept(info, size, "gif");
}
