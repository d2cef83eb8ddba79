#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/file_picture/PictureSupport.h"
#include "platform/RawDevice.h"
#include "testsupport/HandlerFixture.h"
#include "testsupport/TestImages.h"

namespace {

using namespace testsupport;

// A small JPEG: JFIF header, quantisation table, baseline (or progressive) frame of w x h, one
// Huffman table, a scan of filler bytes; then the end-of-image marker.
struct Jpeg {
    int width = 64, height = 64;
    bool progressive = false;
    bool jfif = true;
    Bytes b;

    Jpeg& head()
    {
        put(b, {0xFF, 0xD8});
        if (jfif) {
            put(b, {0xFF, 0xE0, 0x00, 0x10});
            text(b, "JFIF");
            put(b, {0x00, 0x01, 0x01, 0x00, 0x00, 0x48, 0x00, 0x48, 0x00, 0x00});
        }
        put(b, {0xFF, 0xDB});
        be16(b, 67);
        b.push_back(0);
        b.insert(b.end(), 64, 1);
        put(b, {0xFF, progressive ? 0xC2 : 0xC0});
        be16(b, 11);
        b.push_back(8);
        be16(b, static_cast<uint32_t>(height));
        be16(b, static_cast<uint32_t>(width));
        put(b, {1, 1, 0x11, 0});
        dht();
        sos();
        return *this;
    }
    void dht()
    {
        put(b, {0xFF, 0xC4});
        be16(b, 2 + 17 + 1);
        b.push_back(0x00);
        b.push_back(0);
        b.push_back(1);
        b.insert(b.end(), 14, 0);
        b.push_back(0x05);
    }
    void sos()
    {
        put(b, {0xFF, 0xDA});
        be16(b, 8);
        put(b, {1, 1, 0x00, 0, 63, 0});
    }
    Jpeg& data(size_t n)
    {
        b.insert(b.end(), n, 0x55);
        return *this;
    }
    Jpeg& end()
    {
        put(b, {0xFF, 0xD9});
        return *this;
    }
    // Pads the entropy data so that the file (through its end marker) is exactly size bytes.
    Bytes sized(size_t size)
    {
        head();
        data(size - b.size() - 2);
        end();
        return b;
    }
};


TEST(PictureConstants, TypeNamesSignaturesAndTraits)
{
    struct Case {
        std::unique_ptr<CFileSupport> h;
        const char* type;
        Bytes sig;
        bool headerSize;
    };
    Case cases[] = {
        {std::make_unique<CFileJpgSupport>(), "FILE_TYPE_JPG", {0xFF, 0xD8, 0xFF}, false},
        {std::make_unique<CFilePngSupport>(), "FILE_TYPE_PNG", {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}, false},
        {std::make_unique<CFileGifSupport>(), "FILE_TYPE_GIF", {}, false},
        {std::make_unique<CFileBmpSupport>(), "FILE_TYPE_BMP", {'B', 'M'}, true},
        {std::make_unique<CFileICOSupport>(), "FILE_TYPE_ICON", {0, 0, 1, 0}, false},
        {std::make_unique<CFilePsdSupport>(), "FILE_TYPE_PSD", {'8', 'B', 'P', 'S'}, false},
    };
    for (auto& c : cases) {
        char name[21];
        std::memset(name, 'x', sizeof name);
        c.h->GetTypeName(name);
        EXPECT_STREQ(name, c.type);
        EXPECT_EQ(name[20], 0) << c.type;
        SignatureData s{};
        EXPECT_EQ(c.h->HasSignature(), !c.sig.empty()) << c.type;
        EXPECT_EQ(c.h->GetSignature(s), !c.sig.empty()) << c.type;
        if (!c.sig.empty()) {
            ASSERT_EQ(s.Length, static_cast<int32_t>(c.sig.size()));
            EXPECT_EQ(Bytes(s.Signature, s.Signature + s.Length), c.sig);
        }
        EXPECT_EQ(c.h->HasHeaderSize(), c.headerSize) << c.type;
        EXPECT_FALSE(c.h->QueryFlagA());
        EXPECT_TRUE(c.h->QueryFlagB());
        EXPECT_FALSE(c.h->AnalyseAtOnce());
    }
}

TEST(PictureConstants, GifHeaderTest)
{
    CFileGifSupport gif;
    struct {
        const char* bytes;
        bool ok;
    } cases[] = {{"GIF87a..", true}, {"GIF89a..", true}, {"GIF88a..", false}, {"GIF8", false}, {"gif89a..", false}};
    for (auto& c : cases)
        EXPECT_EQ(gif.CheckHeader(platform::ByteView(c.bytes, std::strlen(c.bytes))), c.ok) << c.bytes;
    CFileJpgSupport jpg;
    EXPECT_FALSE(jpg.CheckHeader(platform::ByteView("GIF89a", 6)));
}

using JpegTest = HandlerFixture;

TEST_F(JpegTest, LeastReportedSize)
{
    CFileJpgSupport h;
    EXPECT_EQ(reported(h, Jpeg().sized(2048)), -1);
    EXPECT_EQ(reported(h, Jpeg().sized(2049)), 2049);
    EXPECT_EQ(reported(h, Jpeg().sized(70000)), 70000);
}

TEST_F(JpegTest, EndMarkerWithDataAfterItInItsSectorIsPassed)
{
    CFileJpgSupport h;
    Jpeg j;
    j.head().data(3000).end();
    const size_t firstEnd = j.b.size();
    j.b.push_back(0x77); // not zero: the file goes on
    j.data(2000).end();
    EXPECT_EQ(reported(h, j.b), static_cast<int64_t>(j.b.size()));
    EXPECT_GT(j.b.size(), firstEnd + 2000);
    // An end marker in the last two bytes of a sector ends the file whatever follows.
    Jpeg k;
    k.head();
    k.data(4096 - 2 - k.b.size()).end();
    ASSERT_EQ(k.b.size() % 512, 0u);
    k.b.push_back(0x77);
    k.data(600);
    EXPECT_EQ(reported(h, k.b), 4096);
}

TEST_F(JpegTest, ProgressiveScansAreFollowedToTheEnd)
{
    CFileJpgSupport h;
    Jpeg j;
    j.progressive = true;
    j.head().data(3000);
    j.dht(); // tables and another scan between the scans
    j.sos();
    j.data(3000);
    j.dht();
    j.sos();
    j.data(100).end();
    EXPECT_EQ(reported(h, j.b), static_cast<int64_t>(j.b.size()));
}

TEST_F(JpegTest, UnknownMarkerInTheDataEndsTheFile)
{
    CFileJpgSupport h;
    Jpeg j;
    j.head().data(3000);
    const size_t at = j.b.size();
    put(j.b, {0xFF, 0xC1});
    j.data(3000).end();
    EXPECT_EQ(reported(h, j.b), static_cast<int64_t>(at + 2));
}

TEST_F(JpegTest, SmallJfifPicturesAreNotReported)
{
    CFileJpgSupport h;
    struct {
        int w, h;
        bool jfif;
        bool reportedOk;
    } cases[] = {{32, 32, true, false}, {47, 47, true, false}, {48, 32, true, true}, {32, 48, true, true},
                 {32, 32, false, true}};
    for (auto& c : cases) {
        Jpeg j;
        j.width = c.w;
        j.height = c.h;
        j.jfif = c.jfif;
        EXPECT_EQ(reported(h, j.sized(5000)) == 5000, c.reportedOk) << c.w << "x" << c.h << " jfif " << c.jfif;
    }
}

TEST_F(JpegTest, HeaderChecks)
{
    CFileJpgSupport h;
    // Motion-JPEG frame and the bare JFIF header are refused outright.
    Bytes avi = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'A', 'V', 'I', '1', 0, 0};
    avi.resize(5000, 0x55);
    EXPECT_EQ(reported(h, avi), -1);
    Bytes bare = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 1, 0, 0, 0, 0, 0, 0};
    Jpeg rest;
    rest.jfif = false;
    Bytes tail = rest.sized(5000);
    bare.insert(bare.end(), tail.begin() + 2, tail.end());
    EXPECT_EQ(reported(h, bare), -1);
    // A Huffman segment whose tables overrun it, and a forbidden marker before the scan.
    Jpeg bad;
    Bytes b = bad.sized(5000);
    for (size_t i = 0; i + 1 < b.size(); ++i)
        if (b[i] == 0xFF && b[i + 1] == 0xC4) {
            b[i + 3] = 18; // shorter than its tables
            break;
        }
    EXPECT_EQ(reported(h, b), -1);
    Jpeg lossless;
    Bytes l = lossless.sized(5000);
    for (size_t i = 0; i + 1 < l.size(); ++i)
        if (l[i] == 0xFF && l[i + 1] == 0xC0) {
            l[i + 1] = 0xC3;
            break;
        }
    EXPECT_EQ(reported(h, l), -1);
}

TEST_F(JpegTest, EndlessStreamStopsAtTheCap)
{
    CFileJpgSupport h;
    Jpeg j;
    j.head();
    j.data(static_cast<size_t>(CFileJpgSupport::kScanCap) + 4096);
    EXPECT_EQ(reported(h, j.b), CFileJpgSupport::kScanCap + 2);
}

TEST_F(JpegTest, ZerosPastEightMebibytesEndTheFile)
{
    CFileJpgSupport h;
    Jpeg j;
    j.head();
    j.data(9000000 - j.b.size());
    j.b.resize(9100000, 0);
    // The first check point past 8 MiB whose four bytes are zero: a multiple of 508 in its stretch.
    int64_t expect = 9000000;
    while ((expect % CFileJpgSupport::kStretch) % 508 != 0)
        ++expect;
    EXPECT_EQ(reported(h, j.b), expect + 2);
}

using PngTest = HandlerFixture;

Bytes png(std::initializer_list<const char*> chunks, uint32_t dataLen = 100)
{
    Bytes b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (const char* type : chunks) {
        const uint32_t len = std::strcmp(type, "IEND") == 0 ? 0 : dataLen;
        be32(b, len);
        text(b, type);
        b.insert(b.end(), len, 0x42);
        be32(b, 0xDEADBEEF);
    }
    return b;
}

TEST_F(PngTest, ChunksAreFollowedToIend)
{
    CFilePngSupport h;
    const Bytes ok = png({"IHDR", "gAMA", "IDAT", "IDAT", "tEXt", "IEND"});
    EXPECT_EQ(reported(h, ok), static_cast<int64_t>(ok.size()));
    EXPECT_EQ(reported(h, png({"IHDR", "acTL", "IDAT", "IEND"})), -1);
    EXPECT_EQ(reported(h, png({"IHDR", "eXIf", "IEND"})), -1);
    // Chunks across several windows of a small reader.
    const Bytes big = png({"IHDR", "IDAT", "IDAT", "IDAT", "IEND"}, 700000);
    EXPECT_EQ(reported(h, big), static_cast<int64_t>(big.size()));
}

TEST_F(PngTest, ChunkPastTheEndOfTheMediumRejects)
{
    CFilePngSupport h;
    Bytes b = png({"IHDR"});
    be32(b, 0x7FFFFFF0);
    text(b, "IDAT");
    EXPECT_EQ(reported(h, b, 0), -1);
}

using GifTest = HandlerFixture;

Bytes gif(bool colourTable, int blockCount, uint8_t first = ',')
{
    Bytes b;
    text(b, "GIF89a");
    le16(b, 16);
    le16(b, 16);
    b.push_back(colourTable ? 0x81 : 0x00); // 4 colours
    put(b, {0, 0});
    if (colourTable)
        b.insert(b.end(), 12, 0x10);
    for (int i = 0; i < blockCount; ++i) {
        b.push_back(i == 0 ? first : ',');
        b.insert(b.end(), 8, 0);
        b.push_back(0); // no local table
        b.push_back(2); // code size
        for (int s = 0; s < 3; ++s) {
            b.push_back(20);
            b.insert(b.end(), 20, 0x33);
        }
        b.push_back(0);
    }
    b.push_back(';');
    return b;
}

TEST_F(GifTest, BlocksAreFollowedToTheTrailer)
{
    CFileGifSupport h;
    for (bool table : {false, true})
        for (int blocks : {1, 3}) {
            const Bytes g = gif(table, blocks);
            EXPECT_EQ(reported(h, g), static_cast<int64_t>(g.size())) << table << blocks;
        }
    EXPECT_EQ(reported(h, gif(true, 1, 'x')), -1);
}

TEST_F(GifTest, FortyTwoBytesAreTooFew)
{
    CFileGifSupport h;
    Bytes g;
    text(g, "GIF89a");
    le16(g, 1);
    le16(g, 1);
    put(g, {0, 0, 0});
    // Extension of 27 data bytes: 13 + 2 + 1 + 24 + 1 + 1 trailer = 42.
    put(g, {'!', 0xFE, 24});
    g.insert(g.end(), 24, 'a');
    put(g, {0, ';'});
    ASSERT_EQ(g.size(), 42u);
    EXPECT_EQ(reported(h, g), -1);
    g.insert(g.end() - 2, 1, 'a');
    g[15] = 25;
    EXPECT_EQ(reported(h, g), 43);
}

using BmpTest = HandlerFixture;

Bytes bmp(uint32_t fileSize, uint32_t headerSize = 40, uint32_t pixelOffset = 54)
{
    Bytes b = {'B', 'M'};
    le32(b, fileSize);
    le32(b, 0);
    le32(b, pixelOffset);
    le32(b, headerSize);
    b.resize(std::max<size_t>(fileSize, 64), 0x11);
    return b;
}

TEST_F(BmpTest, HeaderTestAndSize)
{
    CFileBmpSupport h;
    struct {
        Bytes b;
        int64_t size;
    } cases[] = {{bmp(1000), 1000},        {bmp(1000, 12), 1000}, {bmp(1000, 124), 1000},
                 {bmp(1000, 41), 512},     {bmp(64), 512},        {bmp(1000, 40, 1000), 512},
                 {bmp(100000, 108), 100000}};
    for (auto& c : cases)
        EXPECT_EQ(h.GetSizeFromHeader(platform::ByteView(c.b.data(), c.b.size())), c.size);
    Bytes reservedSet = bmp(1000);
    reservedSet[6] = 1;
    EXPECT_EQ(h.GetSizeFromHeader(platform::ByteView(reservedSet.data(), reservedSet.size())), 512);
}

TEST_F(BmpTest, AnalysisWithholdsValidityFromABadHeader)
{
    CFileBmpSupport h;
    SUPERREC_FILEINFO info;
    image(bmp(1000, 41));
    EXPECT_TRUE(analyse(h, info));
    EXPECT_EQ(info.uFlags, SUPERREC_FILEINFO::FlagExtName);
    EXPECT_STREQ(info.szExtName, "bmp");
    EXPECT_FALSE(info.bValid);
    image(bmp(1000));
    EXPECT_TRUE(analyse(h, info));
    EXPECT_EQ(info.uFlags, SUPERREC_FILEINFO::FlagExtName | SUPERREC_FILEINFO::FlagValid);
    EXPECT_TRUE(info.bValid);
}

using IcoTest = HandlerFixture;

// An icon with one directory entry per image size, images laid out one after another.
Bytes icon(std::vector<std::pair<int, uint32_t>> images, uint16_t depth = 32)
{
    Bytes b;
    le16(b, 0);
    le16(b, 1);
    le16(b, static_cast<uint32_t>(images.size()));
    uint32_t at = 6 + 16 * static_cast<uint32_t>(images.size());
    for (auto [edge, size] : images) {
        put(b, {edge & 0xFF, edge & 0xFF, 0, 0});
        le16(b, 1);
        le16(b, depth);
        le32(b, size);
        le32(b, at);
        at += size;
    }
    b.resize(at, 0x21);
    return b;
}

TEST_F(IcoTest, SizeCoversEveryImage)
{
    CFileICOSupport h;
    const Bytes one = icon({{32, 4264}});
    EXPECT_EQ(reported(h, one), static_cast<int64_t>(one.size()));
    const Bytes several = icon({{64, 16936}, {48, 9640}, {32, 4264}, {16, 1128}});
    EXPECT_EQ(reported(h, several), static_cast<int64_t>(several.size()));
    const Bytes large = icon({{0, 1048576}});
    EXPECT_EQ(reported(h, large), -1);
    EXPECT_EQ(reported(h, icon({{32, 4264}}, 24)), -1);
    Bytes unequal = icon({{32, 4264}});
    unequal[7] = 16;
    EXPECT_EQ(reported(h, unequal), -1);
    Bytes inside = icon({{32, 4264}, {16, 1128}});
    inside[6 + 16 + 12] = 10; // second image inside the directory
    inside[6 + 16 + 13] = 0;
    EXPECT_EQ(reported(h, inside), -1);
}

using PsdTest = HandlerFixture;

Bytes psd(uint16_t version, uint16_t channels, uint32_t h, uint32_t w, uint16_t depth,
          std::initializer_list<uint32_t> sections = {0, 0, 0}, uint16_t compression = 0, size_t keep = 4096)
{
    Bytes b;
    text(b, "8BPS");
    be16(b, version);
    b.insert(b.end(), 6, 0);
    be16(b, channels);
    be32(b, h);
    be32(b, w);
    be16(b, depth);
    be16(b, 3);
    for (uint32_t len : sections) {
        be32(b, len);
        b.insert(b.end(), len, 0x01);
    }
    be16(b, compression);
    b.resize(b.size() + keep, 0x02);
    return b;
}

TEST_F(PsdTest, SizeFromTheHeader)
{
    CFilePsdSupport h;
    EXPECT_EQ(reported(h, psd(1, 3, 1000, 1000, 8), 3000000), 3000040);
    EXPECT_EQ(reported(h, psd(1, 3, 100, 100, 8, {768, 28, 500}, 1)), 38 + 768 + 28 + 500 + 2 + 30000);
    EXPECT_EQ(reported(h, psd(1, 1, 100, 100, 1)), 40);
    EXPECT_EQ(reported(h, psd(1, 4, 100, 100, 16)), 40 + 80000);
    SUPERREC_FILEINFO info;
    image(psd(2, 3, 10, 10, 8));
    ASSERT_TRUE(analyse(h, info));
    EXPECT_STREQ(info.szExtName, "psb");
}

TEST_F(PsdTest, Refusals)
{
    CFilePsdSupport h;
    EXPECT_EQ(reported(h, psd(3, 3, 10, 10, 8)), -1);
    EXPECT_EQ(reported(h, psd(1, 0, 10, 10, 8)), -1);
    EXPECT_EQ(reported(h, psd(1, 57, 10, 10, 8)), -1);
    EXPECT_EQ(reported(h, psd(1, 3, 30001, 10, 8)), -1);
    EXPECT_EQ(reported(h, psd(1, 3, 10, 10, 12)), -1);
    EXPECT_EQ(reported(h, psd(1, 3, 10, 10, 8, {0, 0, 0}, 2)), -1);
    // A section longer than the reader's window.
    Bytes b = psd(1, 3, 10, 10, 8);
    b[26] = 0x00;
    b[27] = 0x20; // 2 MiB
    EXPECT_EQ(reported(h, b), -1);
    // 4 GiB or more of pixels.
    EXPECT_EQ(reported(h, psd(1, 56, 30000, 30000, 8)), -1);
}

} // namespace
