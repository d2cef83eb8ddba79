// JPEG: the header's segments up to the first scan are checked, then the file is followed to its
// end-of-image marker.
#include <algorithm>
#include <cstring>

#include "file_support/common/ReaderCursor.h"
#include "file_support/file_picture/PictureSupport.h"

namespace {

using platform::ByteView;

constexpr int64_t kZeroCheckFrom = 8388609; // past 8 MiB, four zeros at a check point end the scan
constexpr int64_t kZeroCheckStep = 508;
constexpr int64_t kSector = 512;
constexpr int64_t kSegmentReach = 2 + 65535 + 16; // marker, the longest segment, a little after

// The first check point at or after x: offsets whose place in their stretch is a non-zero
// multiple of 508.
int64_t nextZeroCheck(int64_t x)
{
    x = std::max(x, kZeroCheckFrom);
    const int64_t base = x - x % CFileJpgSupport::kStretch;
    int64_t k = (x % CFileJpgSupport::kStretch + kZeroCheckStep - 1) / kZeroCheckStep * kZeroCheckStep;
    if (k == 0)
        k = kZeroCheckStep;
    if (k >= CFileJpgSupport::kStretch)
        return base + CFileJpgSupport::kStretch + kZeroCheckStep;
    return base + k;
}

// Marker codes the header walk skips by their segment length.
bool skippedInHeader(uint8_t c)
{
    if (c >= 0x02 && c <= 0xBF)
        return true;
    switch (c) {
    case 0xC0: case 0xC2: case 0xC8: case 0xCC: case 0xCF:
        return true;
    default:
        break;
    }
    return (c >= 0xD0 && c <= 0xD7) || (c >= 0xDB && c <= 0xDE) || (c >= 0xE0 && c <= 0xFE);
}

// Segments that may stand between the scans of a progressive or multi-scan file: tables,
// restart interval, line count, comments, application data and the next scan's header.
bool betweenScans(uint8_t c)
{
    return c == 0xC4 || c == 0xCC || c == 0xDA || c == 0xDB || c == 0xDC || c == 0xDD || c == 0xFE ||
           (c >= 0xE0 && c <= 0xEF);
}

// The Huffman-table segment at p: whole tables that end exactly at the segment's end.
bool huffmanTablesFit(ByteView v, int64_t p)
{
    const int64_t len = int64_t(v.be16(p + 2)) + 2;
    if (len < 18)
        return false;
    int64_t q = p + 4;
    while (q < p + len) {
        if (v.u8(q) & 0xEC)
            return false;
        int64_t sum = 0;
        for (int i = 1; i <= 16; ++i)
            sum += v.u8(q + i);
        if (sum > 255)
            return false;
        q += 17 + sum;
    }
    return q == p + len;
}

const uint8_t kAvi1[12] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x41, 0x56, 0x49, 0x31, 0x00, 0x00};
const uint8_t kBareJfif[20] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46,
                               0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Follows the data from offset s (the start-of-scan code) to the end of the file; answers the
// offset of the marker or check point where the file ends.
int64_t endScan(ReaderCursor& cur, int64_t s)
{
    int64_t o = s;
    for (;;) {
        if (o >= CFileJpgSupport::kScanCap)
            return CFileJpgSupport::kScanCap;
        if (!cur.ensure(o, kSector))
            return o; // the view would lie past the end of the medium
        const ByteView v = cur.at(o);
        const uint8_t* d = v.data();
        // Positions whose whole look-ahead (the rest of a sector) is viewed.
        const int64_t stop = std::min<int64_t>(static_cast<int64_t>(v.size()) - (kSector - 1), CFileJpgSupport::kScanCap - o);
        int64_t check = nextZeroCheck(o);
        int64_t i = 0;
        bool moved = false;
        while (i < stop && !moved) {
            const int64_t limit = std::min(stop, check - o);
            const void* hit = limit > i ? std::memchr(d + i, 0xFF, static_cast<size_t>(limit - i)) : nullptr;
            if (!hit) {
                i = limit;
                if (i == check - o && i < stop) {
                    if (v.le32(static_cast<uint64_t>(i)) == 0)
                        return o + i;
                    check = nextZeroCheck(check + 1); // the byte there is still examined below
                }
                continue;
            }
            const int64_t k = static_cast<const uint8_t*>(hit) - d;
            const int64_t at = o + k;
            const uint8_t code = v.u8(static_cast<uint64_t>(k + 1));
            if (code == 0xD9) {
                const int64_t rest = kSector - at % kSector;
                if (rest < 3)
                    return at;
                bool zeros = true;
                for (int64_t z = k + 2; z < k + rest && zeros; ++z)
                    zeros = v.u8(static_cast<uint64_t>(z)) == 0;
                if (zeros)
                    return at;
                i = k + 1;
            } else if (code == 0x00 || (code >= 0xD0 && code <= 0xD7)) {
                i = k + 1;
            } else if (betweenScans(code)) {
                const int64_t len = v.be16(static_cast<uint64_t>(k + 2));
                if (len < 2)
                    return at;
                o = std::min(at + 2 + len, CFileJpgSupport::kScanCap);
                moved = true;
            } else {
                return at;
            }
        }
        if (!moved)
            o += stop;
    }
}

} // namespace

bool CFileJpgSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0xFF, 0xD8, 0xFF};
    return signature(out, sig, sizeof sig);
}

bool CFileJpgSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    // The header's bytes up to a segment at p and all it may hold (a length field reaches 65,535
    // bytes on); what lies past the reader's guarantee reads as zeros.
    const auto upTo = [&](int64_t p) { return viewedBytes(reader, p + kSegmentReach); };
    // A motion-JPEG frame, or a bare JFIF 1.01 header with no density: not a picture of its own.
    if (upTo(0).equals(0, kAvi1, sizeof kAvi1) || upTo(0).equals(0, kBareJfif, sizeof kBareJfif))
        return false;

    // The baseline frame's size: small JFIF pictures are embedded thumbnails.
    int64_t height = 0, width = 0;
    for (int64_t p = 2; upTo(p).u8(p) == 0xFF && p + 8 < kHeaderCap;) {
        const ByteView v = upTo(p);
        const uint8_t m = v.u8(p + 1);
        if (m == 0xFF) {
            p += 1;
        } else if (m == 0xC0) {
            height = v.be16(p + 5);
            width = v.be16(p + 7);
            break;
        } else {
            p += 2 + int64_t(v.be16(p + 2));
        }
    }
    if (upTo(0).u8(3) == 0xE0 && height >= 1 && height <= 47 && width >= 1 && width <= 47)
        return false;

    // Every segment before the first scan must be one a picture carries.
    int64_t p = 2;
    while (upTo(p).u8(p) == 0xFF) {
        if (p + 4 >= kHeaderCap)
            break;
        const ByteView v = upTo(p);
        const uint8_t c = v.u8(p + 1);
        if (c == 0xFF) {
            p += 1;
            continue;
        }
        if (c == 0xDA)
            break;
        if (c == 0xC4 && !huffmanTablesFit(v, p))
            return false;
        if (c != 0xC4 && !skippedInHeader(c))
            return false;
        p += 2 + int64_t(v.be16(p + 2));
    }
    if (upTo(p).u8(p + 1) != 0xDA)
        return false;

    ReaderCursor cur(reader);
    const int64_t size = endScan(cur, p + 1) + 2;
    if (size < kMinSize)
        return false;
    return accept(info, size, "jpg");
}
