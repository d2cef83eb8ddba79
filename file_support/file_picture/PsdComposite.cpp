#include "file_support/file_picture/PsdComposite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum Mode : uint16_t { Bitmap = 0, Grey = 1, Indexed = 2, RGB = 3, CMYK = 4, Multichannel = 7, Duotone = 8, Lab = 9 };

int planesOf(uint16_t mode)
{
    switch (mode) {
    case Bitmap:
    case Grey:
    case Indexed:
    case Multichannel:
    case Duotone: return 1;
    case RGB:
    case Lab: return 3;
    case CMYK: return 4;
    default: return 0;
    }
}

// Where each needed plane row starts in the bytes, and how many bytes it takes there.
struct RowSource {
    uint64_t at = 0;
    uint64_t length = 0;
};

// PackBits: a count n below 128 copies n + 1 bytes, above 128 repeats the next byte 257 - n
// times, 128 is skipped. The row ends when it is full; a row short of bytes stays zero-padded.
void unpackBits(platform::ByteView in, uint8_t* row, size_t rowBytes)
{
    size_t out = 0;
    uint64_t at = 0;
    while (out < rowBytes && at < in.size()) {
        const uint8_t n = in.u8(at++);
        if (n < 128) {
            const size_t count = std::min<size_t>(size_t(n) + 1, rowBytes - out);
            if (!in.copyTo(at, row + out, count))
                return;
            at += size_t(n) + 1;
            out += count;
        } else if (n > 128) {
            if (!in.has(at, 1))
                return;
            const size_t count = std::min<size_t>(257 - size_t(n), rowBytes - out);
            std::memset(row + out, in.u8(at++), count);
            out += count;
        }
    }
}

// One sample of a plane row as 8 bits.
uint8_t sample8(const uint8_t* row, uint32_t x, uint16_t depth)
{
    switch (depth) {
    case 1: return (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255; // a set bit is black
    case 8: return row[x];
    case 16: return row[size_t(x) * 2]; // the high byte of a big-endian sample
    default: {
        const uint8_t* p = row + size_t(x) * 4;
        const uint32_t bits = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (!(v > 0.0f))
            return 0;
        return v >= 1.0f ? 255 : static_cast<uint8_t>(std::lround(v * 255.0f));
    }
    }
}

uint8_t toByte(double v)
{
    return static_cast<uint8_t>(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

double labInverse(double t)
{
    return t > 6.0 / 29.0 ? t * t * t : 3.0 * (6.0 / 29.0) * (6.0 / 29.0) * (t - 4.0 / 29.0);
}

double srgbGamma(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

// CIE L*a*b* (D65 white) to sRGB.
void labToRgb(uint8_t l8, uint8_t a8, uint8_t b8, uint8_t* rgb)
{
    const double l = l8 * 100.0 / 255.0, a = a8 - 128.0, b = b8 - 128.0;
    const double fy = (l + 16.0) / 116.0, fx = fy + a / 500.0, fz = fy - b / 200.0;
    const double x = 0.95047 * labInverse(fx), y = labInverse(fy), z = 1.08883 * labInverse(fz);
    rgb[0] = toByte(srgbGamma(3.2406 * x - 1.5372 * y - 0.4986 * z));
    rgb[1] = toByte(srgbGamma(-0.9689 * x + 1.8758 * y + 0.0415 * z));
    rgb[2] = toByte(srgbGamma(0.0557 * x - 0.2040 * y + 1.0570 * z));
}

} // namespace

bool decodePsdComposite(platform::ByteView data, PsdComposite& out)
{
    static const uint8_t kSignature[] = {'8', 'B', 'P', 'S'};
    if (!data.equals(0, kSignature, 4) || !data.has(0, 26))
        return false;
    const uint16_t version = data.be16(4);
    const uint16_t channels = data.be16(12);
    const uint32_t height = data.be32(14);
    const uint32_t width = data.be32(18);
    const uint16_t depth = data.be16(22);
    const uint16_t mode = data.be16(24);
    const int planes = planesOf(mode);
    if ((version != 1 && version != 2) || planes == 0 || channels < planes || channels > 56)
        return false;
    if (depth != 1 && depth != 8 && depth != 16 && depth != 32)
        return false;
    if ((depth == 1) != (mode == Bitmap))
        return false;
    if (width == 0 || height == 0 || uint64_t(width) * height > kPsdMaxPixels)
        return false;

    // Colour table, image resources, then layers (an 8-byte length in large documents).
    uint64_t at = 26;
    const uint64_t colourTable = at + 4;
    for (int section = 0; section < 3; ++section) {
        const bool wide = section == 2 && version == 2;
        const uint64_t length = wide ? data.be64(at) : data.be32(at);
        const unsigned field = wide ? 8 : 4;
        if (!data.has(at, field) || !data.has(at + field, length))
            return false;
        at += field + length;
    }
    const uint32_t colourTableLength = data.be32(26);
    if (mode == Indexed && colourTableLength < 768)
        return false;
    uint16_t compression = 0;
    if (!data.readBe16(at, compression) || compression > 1)
        return false;
    at += 2;

    const uint64_t rowBytes = depth == 1 ? (uint64_t(width) + 7) / 8 : uint64_t(width) * (depth / 8);
    const uint64_t rows = uint64_t(planes) * height;
    // Each row takes at least one byte of the data, so this list stays within its size.
    std::vector<RowSource> sources;
    if (compression == 0) {
        if (!data.has(at, rows * rowBytes))
            return false;
        sources.resize(static_cast<size_t>(rows));
        for (uint64_t r = 0; r < rows; ++r)
            sources[r] = {at + r * rowBytes, rowBytes};
    } else {
        // Byte counts of every row of every channel come first; only the needed planes are read.
        const unsigned countBytes = version == 2 ? 4 : 2;
        const uint64_t allRows = uint64_t(channels) * height;
        if (!data.has(at, allRows * countBytes))
            return false;
        sources.resize(static_cast<size_t>(rows));
        uint64_t next = at + allRows * countBytes;
        // Every row needs at least two bytes per 128 it unpacks to, so the picture is never much
        // larger than the bytes that are there.
        const uint64_t leastRow = 2 * ((rowBytes + 127) / 128);
        for (uint64_t r = 0; r < rows; ++r) {
            const uint64_t count = countBytes == 4 ? data.be32(at + r * 4) : data.be16(at + r * 2);
            if (count < leastRow || !data.has(next, count))
                return false;
            sources[r] = {next, count};
            next += count;
        }
    }

    out.width = width;
    out.height = height;
    out.rgba.assign(static_cast<size_t>(uint64_t(width) * height * 4), 255);
    std::vector<uint8_t> rowBuffer(static_cast<size_t>(rowBytes * planes));
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* plane[4] = {};
        for (int p = 0; p < planes; ++p) {
            const RowSource& s = sources[uint64_t(p) * height + y];
            uint8_t* row = rowBuffer.data() + rowBytes * p;
            if (compression == 0) {
                data.copyTo(s.at, row, static_cast<size_t>(rowBytes));
            } else {
                std::memset(row, 0, static_cast<size_t>(rowBytes));
                unpackBits(data.sub(s.at, s.length), row, static_cast<size_t>(rowBytes));
            }
            plane[p] = row;
        }
        uint8_t* px = out.rgba.data() + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, px += 4) {
            const uint8_t v0 = sample8(plane[0], x, depth);
            switch (mode) {
            case RGB:
                px[0] = v0;
                px[1] = sample8(plane[1], x, depth);
                px[2] = sample8(plane[2], x, depth);
                break;
            case CMYK: {
                // Stored as 255 minus the ink.
                const unsigned k = sample8(plane[3], x, depth);
                px[0] = static_cast<uint8_t>(v0 * k / 255);
                px[1] = static_cast<uint8_t>(sample8(plane[1], x, depth) * k / 255);
                px[2] = static_cast<uint8_t>(sample8(plane[2], x, depth) * k / 255);
                break;
            }
            case Lab: labToRgb(v0, sample8(plane[1], x, depth), sample8(plane[2], x, depth), px); break;
            case Indexed:
                px[0] = data.u8(colourTable + v0);
                px[1] = data.u8(colourTable + 256 + v0);
                px[2] = data.u8(colourTable + 512 + v0);
                break;
            default: px[0] = px[1] = px[2] = v0; break;
            }
        }
    }
    return true;
}
