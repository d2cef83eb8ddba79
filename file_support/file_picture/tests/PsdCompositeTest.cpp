#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "file_support/file_picture/PsdComposite.h"
#include "testsupport/TestImages.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes load(const std::string& name)
{
    std::ifstream in(testsupport::testdataDir() + "/preview/psd/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The largest difference of one colour component between the decoded picture and the reference.
int largestDifference(const PsdComposite& got, const Bytes& rgb)
{
    int worst = 0;
    for (size_t i = 0; i < rgb.size() / 3; ++i)
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, std::abs(int(got.rgba[i * 4 + c]) - int(rgb[i * 3 + c])));
    return worst;
}

TEST(PsdComposite, DocumentsOfImageMagickDecodeAsItReadsThem)
{
    const struct {
        const char* name;
        int tolerance; // 16-bit samples are cut, ImageMagick rounds; CMYK converts its own way
    } cases[] = {{"rgb8-raw", 0}, {"rgb8-rle", 0}, {"gray8", 0}, {"indexed", 0},
                 {"rgb16", 1},    {"gray16", 1},   {"cmyk8", 2}};
    for (const auto& c : cases) {
        const Bytes psd = load(std::string(c.name) + ".psd");
        const Bytes reference = load(std::string(c.name) + ".rgb");
        ASSERT_EQ(reference.size(), 48u * 32 * 3) << c.name;
        PsdComposite out;
        ASSERT_TRUE(decodePsdComposite(platform::ByteView(psd.data(), psd.size()), out)) << c.name;
        EXPECT_EQ(out.width, 48u);
        EXPECT_EQ(out.height, 32u);
        ASSERT_EQ(out.rgba.size(), 48u * 32 * 4);
        EXPECT_LE(largestDifference(out, reference), c.tolerance) << c.name;
        EXPECT_EQ(out.rgba[3], 255);
    }
}

void be16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}
void be32(Bytes& b, size_t at, uint32_t v)
{
    be16(b, at, uint16_t(v >> 16));
    be16(b, at + 2, uint16_t(v));
}

// A document of the given mode with empty sections and raw planes of one value each.
Bytes document(uint16_t mode, uint16_t channels, uint16_t depth, uint32_t w, uint32_t h, const Bytes& planes)
{
    Bytes b(26 + 12 + 2 + planes.size());
    std::copy_n("8BPS", 4, b.begin());
    be16(b, 4, 1);
    be16(b, 12, channels);
    be32(b, 14, h);
    be32(b, 18, w);
    be16(b, 22, depth);
    be16(b, 24, mode);
    std::copy(planes.begin(), planes.end(), b.begin() + 40);
    return b;
}

bool decodes(const Bytes& b, PsdComposite* out = nullptr)
{
    PsdComposite scratch;
    return decodePsdComposite(platform::ByteView(b.data(), b.size()), out ? *out : scratch);
}

TEST(PsdComposite, BitmapAndLabDocuments)
{
    PsdComposite out;
    // 1-bit: a set bit is black; 10 pixels take two bytes a row.
    ASSERT_TRUE(decodes(document(0, 1, 1, 10, 1, {0x80, 0x40}), &out));
    EXPECT_EQ(out.rgba[0], 0);
    EXPECT_EQ(out.rgba[4], 255);
    EXPECT_EQ(out.rgba[9 * 4], 0);
    // L* 100, a* 0, b* 0 is white; L* 0 is black.
    ASSERT_TRUE(decodes(document(9, 3, 8, 2, 1, {255, 0, 128, 128, 128, 128}), &out));
    EXPECT_GE(out.rgba[0], 253);
    EXPECT_LE(out.rgba[4], 2);
}

TEST(PsdComposite, WhatDoesNotFitIsRefusedBeforeAnythingIsAllocated)
{
    const Bytes good = document(3, 3, 8, 2, 2, Bytes(12, 7));
    ASSERT_TRUE(decodes(good));

    Bytes shortPlanes = good;
    shortPlanes.pop_back();
    EXPECT_FALSE(decodes(shortPlanes));

    // 8192 x 8192 claimed by a few bytes: refused by the planes' size, not by an allocation.
    EXPECT_FALSE(decodes(document(3, 3, 8, 8192, 8192, Bytes(12, 7))));
    EXPECT_FALSE(decodes(document(3, 3, 8, 30000, 30000, Bytes(12, 7)))) << "beyond the largest picture";

    Bytes zip = good;
    be16(zip, 38, 2);
    EXPECT_FALSE(decodes(zip)) << "ZIP planes are not read";

    Bytes section = good;
    be32(section, 26, 0xFFFFFFF0);
    EXPECT_FALSE(decodes(section)) << "a section past the end";

    EXPECT_FALSE(decodes(document(3, 2, 8, 2, 2, Bytes(8, 7)))) << "too few planes for RGB";
    EXPECT_FALSE(decodes(document(2, 1, 8, 2, 2, Bytes(4, 7)))) << "indexed without its colour table";
    EXPECT_FALSE(decodes(document(5, 1, 8, 2, 2, Bytes(4, 7)))) << "an unknown mode";

    // Packed rows: each row count must be at least what a row of that width takes.
    Bytes rle = document(1, 1, 8, 300, 1, {});
    be16(rle, 38, 1);
    rle.insert(rle.end(), {0, 2, 0x81, 9}); // one count of 2 bytes for a 300-byte row
    EXPECT_FALSE(decodes(rle));
    Bytes rleOk = document(1, 1, 8, 300, 1, {});
    be16(rleOk, 38, 1);
    rleOk.insert(rleOk.end(), {0, 6, 0x81, 9, 0x81, 9, 0xD5, 9}); // 128 + 128 + 44 nines
    PsdComposite out;
    ASSERT_TRUE(decodes(rleOk, &out));
    EXPECT_EQ(out.rgba[299 * 4], 9);
}

} // namespace
