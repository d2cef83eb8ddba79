// The signature modules for video, on streams written by ffmpeg and small fixtures where no tool
// writes the format.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}
void be64(Bytes& b, uint64_t v)
{
    be32(b, static_cast<uint32_t>(v >> 32));
    be32(b, static_cast<uint32_t>(v));
}

// MPEG units. A 64x48 sequence header at 25 frames a second; load bits in byte 11.
Bytes sequenceHeader(int load = 0)
{
    Bytes b = {0, 0, 1, 0xB3, 0x04, 0x00, 0x30, 0x23, 0xFF, 0xFF, 0xE0, static_cast<uint8_t>(0x08 | load)};
    return b;
}
Bytes sequenceExtension() { return {0, 0, 1, 0xB5, 0x14, 0x8A, 0x00, 0x01, 0x00, 0x00}; }
Bytes groupOfPictures(uint8_t byte5 = 0x08) { return {0, 0, 1, 0xB8, 0x00, byte5, 0x00, 0x40}; }
Bytes pictureStart() { return {0, 0, 1, 0x00, 0x00, 0x0F, 0xFF, 0xF8}; }
// Bits written from the most significant end; whole bytes are padded with zero bits.
struct Bits {
    Bytes out;
    int used = 8;
    void put(uint64_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (used == 8) {
                out.push_back(0);
                used = 0;
            }
            if (value >> i & 1)
                out.back() |= static_cast<uint8_t>(0x80 >> used);
            ++used;
        }
    }
};
// A quantiser-matrix extension loading the intra and non-intra matrices.
Bytes quantMatrixExtension()
{
    Bits b;
    b.put(0x000001B5, 32);
    b.put(3, 4);
    for (int matrix = 0; matrix < 2; ++matrix) {
        b.put(1, 1);
        for (int i = 0; i < 64; ++i)
            b.put(16, 8);
    }
    b.put(0, 2);
    return b.out;
}
Bytes copyrightExtension()
{
    Bits b;
    b.put(0x000001B5, 32);
    b.put(4, 4);
    b.put(1, 1);
    b.put(0x22, 8);
    b.put(1, 1);
    b.put(0, 7);
    b.put(1, 1);
    b.put(12345, 20);
    b.put(1, 1);
    b.put(678, 22);
    b.put(1, 1);
    b.put(90, 22);
    return b.out;
}

// An MPEG-1 pack header with the given clock reference byte (0: a zero clock).
Bytes pack1(uint8_t clock = 0)
{
    return {0, 0, 1, 0xBA, 0x21, clock, 0x01, 0x00, 0x01, 0x80, 0x1B, 0x91};
}
Bytes pes(uint8_t code, size_t payload, uint8_t fillByte = 0x55)
{
    Bytes b = {0, 0, 1, code};
    be16(b, static_cast<uint32_t>(payload));
    fill(b, payload, fillByte);
    return b;
}
Bytes programEnd() { return {0, 0, 1, 0xB9}; }
// A program stream: packs of a video packet each, then the end code.
Bytes programStream(int packs, size_t payload = 2000, Bytes tail = programEnd())
{
    Bytes b;
    for (int i = 0; i < packs; ++i) {
        const Bytes p = pack1(static_cast<uint8_t>(i ? 0x10 + i : 0));
        b.insert(b.end(), p.begin(), p.end());
        const Bytes v = pes(0xE0, payload);
        b.insert(b.end(), v.begin(), v.end());
    }
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}

// Transport streams: n packets of 188 bytes, or of 192 with a time stamp before each.
Bytes transportStream(size_t n, size_t badPacket = SIZE_MAX)
{
    Bytes b;
    for (size_t i = 0; i < n; ++i) {
        b.push_back(i == badPacket ? 0x00 : 0x47);
        fill(b, 187, 0xFF);
    }
    return b;
}
Bytes m2tsStream(size_t n, std::string_view at215 = {}, std::string_view at232 = {})
{
    Bytes b;
    for (size_t i = 0; i < n; ++i) {
        fill(b, 4, 0x01);
        b.push_back(0x47);
        fill(b, 187, 0xFF);
    }
    if (!at215.empty())
        at(b, 215, at215);
    if (!at232.empty())
        at(b, 232, at232);
    return b;
}

// Flash video: the header, then tags of the given data sizes; a stream id ends the file.
Bytes flv(std::initializer_list<uint32_t> sizes, bool wrongPrevious = false, bool streamIdTag = false)
{
    Bytes b = bytesOf("FLV\x01\x01\0\0\0\x09"sv);
    uint32_t previous = 0;
    for (uint32_t size : sizes) {
        be32(b, wrongPrevious && previous ? previous + 1 : previous);
        put(b, {9, int(size >> 16), int(size >> 8 & 0xFF), int(size & 0xFF), 0, 0, 0, 0, 0, 0, 0});
        fill(b, size, 0x17);
        previous = size + 11;
    }
    be32(b, previous);
    if (streamIdTag) {
        put(b, {9, 0, 0, 10, 0, 0, 0, 0, 0, 0, 1});
        fill(b, 10, 0x17);
    }
    return b;
}

// An EBML header of the document type, then a segment of the given size (size bytes: 8-byte
// form) with that many bytes.
Bytes ebml(std::string_view docType, uint64_t segment, bool unknown = false)
{
    Bytes header = {0x42, 0x86, 0x81, 0x01, 0x42, 0x82, static_cast<uint8_t>(0x80 | docType.size())};
    text(header, docType);
    Bytes b = {0x1A, 0x45, 0xDF, 0xA3, static_cast<uint8_t>(0x80 | header.size())};
    b.insert(b.end(), header.begin(), header.end());
    put(b, {0x18, 0x53, 0x80, 0x67, 0x01});
    for (int i = 6; i >= 0; --i)
        b.push_back(unknown ? 0xFF : static_cast<uint8_t>(segment >> (8 * i)));
    fill(b, segment, 0xEC);
    return b;
}

// ASF: a header object of the objects given, then data up to the file size.
constexpr std::string_view kAsfHeader = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv;
Bytes asfObject(std::string_view guid, size_t size, uint64_t field24 = 0, std::string_view at24 = {})
{
    Bytes b = bytesOf(guid);
    le64(b, size);
    padTo(b, size);
    if (!at24.empty())
        at(b, 24, at24);
    if (field24)
        for (int i = 0; i < 8; ++i)
            b[40 + i] = static_cast<uint8_t>(field24 >> (8 * i));
    return b;
}
Bytes asf(uint64_t fileSize, std::initializer_list<Bytes> objects, uint32_t count = 0)
{
    Bytes body;
    for (const Bytes& o : objects)
        body.insert(body.end(), o.begin(), o.end());
    Bytes b = bytesOf(kAsfHeader);
    le64(b, 30 + body.size());
    le32(b, count ? count : static_cast<uint32_t>(objects.size()));
    put(b, {1, 2});
    b.insert(b.end(), body.begin(), body.end());
    padTo(b, fileSize, 0x82);
    return b;
}
constexpr std::string_view kFileProperties = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view kStreamProperties = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view kAudio = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view kVideo = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view kPadding = "\x74\xD4\x06\x18\xDF\xCA\x09\x45\xA4\xBA\x9A\xAB\xCB\x96\xAA\xE8"sv;
Bytes asfVideo(uint64_t fileSize)
{
    return asf(fileSize, {asfObject(kFileProperties, 104, fileSize), asfObject(kStreamProperties, 40, 0, kAudio),
                          asfObject(kStreamProperties, 40, 0, kVideo), asfObject(kPadding, 24)});
}

// MXF: a header partition pack whose length is written with the given BER form, pointing at a
// footer partition, then KLV fill packets to the footer and a last packet.
Bytes mxf(int lengthBytes, uint64_t footerPackets)
{
    const std::string_view partition = "\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01\x02\x04\x00"sv;
    auto klv = [&](Bytes& b, std::string_view key, uint64_t length, int form) {
        text(b, key);
        if (form == 0) {
            b.push_back(static_cast<uint8_t>(length));
        } else {
            b.push_back(static_cast<uint8_t>(0x80 | form));
            for (int i = form - 1; i >= 0; --i)
                b.push_back(static_cast<uint8_t>(length >> (8 * i)));
        }
    };
    const std::string_view fillKey = "\x06\x0E\x2B\x34\x01\x01\x01\x02\x03\x01\x02\x10\x01\x00\x00\x00"sv;
    Bytes b;
    klv(b, partition, 88, lengthBytes);
    const size_t value = b.size();
    fill(b, 88, 0);
    const uint64_t footer = 6000;
    for (int i = 0; i < 8; ++i)
        b[value + 24 + i] = static_cast<uint8_t>(footer >> (56 - 8 * i));
    klv(b, fillKey, footer - b.size() - 20, 3);
    padTo(b, footer, 0);
    for (uint64_t i = 0; i < footerPackets; ++i) {
        klv(b, "\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02\x01\x01\x04\x04\x00"sv, 3000, 8);
        fill(b, 3000, 0x11);
    }
    return b;
}

Bytes dvFrames(const Bytes& sample, int apt)
{
    Bytes b = sample;
    const size_t frame = 120000;
    for (size_t f = 0; f + frame <= b.size(); f += frame)
        for (int i = 5; i <= 7; ++i)
            b[f + i] = static_cast<uint8_t>(apt);
    return b;
}

Bytes wtv(uint32_t pages)
{
    Bytes b = bytesOf("\xB7\xD8\x00\x20\x37\x49\xDA\x11\xA6\x4E\x00\x07\xE9\x5E\xAD\x8D"sv);
    atLe32(b, 92, pages);
    padTo(b, uint64_t(pages) * 4096, 0x3C);
    return b;
}

// Magic Lantern: the header block (size 52), then blocks of the given sizes.
Bytes mlv(uint16_t number, uint16_t count, std::initializer_list<uint32_t> blocks)
{
    Bytes b = bytesOf("MLVI"sv);
    le32(b, 52);
    padTo(b, 24, 0x20);
    le16(b, number);
    le16(b, count);
    padTo(b, 52, 0);
    for (uint32_t size : blocks) {
        text(b, "VIDF");
        le32(b, size);
        fill(b, size - 8, 0x66);
    }
    return b;
}

// RED: a header block, then blocks, the last of which is the end block.
Bytes r3d(std::initializer_list<uint32_t> blocks)
{
    Bytes b;
    be32(b, 64);
    text(b, "RED1");
    put(b, {0, 0});
    text(b, "R1");
    padTo(b, 64, 0x10);
    size_t i = 0;
    for (uint32_t size : blocks) {
        be32(b, size);
        text(b, ++i == blocks.size() ? "REOB" : "REDV");
        fill(b, size - 8, 0x23);
    }
    return b;
}

Bytes bvr(std::initializer_list<uint32_t> blocks)
{
    Bytes b;
    for (uint32_t size : blocks) {
        text(b, "BLUE \0\x10\0"sv);
        fill(b, 4, 0);
        le32(b, size);
        fill(b, 16 + size, 0x7A);
    }
    return b;
}

Bytes dhav(std::initializer_list<uint32_t> blocks)
{
    Bytes b;
    for (uint32_t size : blocks) {
        text(b, "DHAV");
        fill(b, 8, 0xFD);
        le32(b, size);
        fill(b, size < 16 ? 100 : size - 16, 0x3E);
    }
    return b;
}

Bytes withField(Bytes b, size_t offset, uint32_t v, bool big)
{
    big ? atBe32(b, offset, v) : atLe32(b, offset, v);
    return b;
}

// The Pinnacle Studio project: its XML in UTF-16LE up to the closing tag and its line end.
Bytes axp(size_t bodyChars)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<VFNGDocument>";
    xml += std::string(bodyChars, 'x');
    xml += "</VFNGDocument>\r\n";
    Bytes b = {0xFF, 0xFE};
    for (char c : xml)
        put(b, {c, 0});
    return b;
}

TEST(VideoModules, CaseTable)
{
    const Bytes pal = sample("video/pal.dv.gz");
    const Bytes ntsc = sample("video/ntsc.dv.gz");
    const Bytes seqMatrices = [] {
        Bytes b = sequenceHeader(0x02);
        fill(b, 63, 0x10);
        b.push_back(0x11); // the intra matrix's last byte ends with the non-intra load bit
        fill(b, 64, 0x10);
        return b;
    }();
    runCases({
        // MPEG program and elementary streams.
        {"ffmpeg MPEG-1 program stream", sample("video/program1.mpg"), &file_hint_mpg, "mpg", 0, 12288},
        {"ffmpeg MPEG-2 program stream", sample("video/program2.mpg"), &file_hint_mpg, "mpg", 0, 8192},
        {"ffmpeg elementary stream ends at its first picture", sample("video/elementary.m2v"), &file_hint_mpg, "mpg",
         0, 30},
        {"ffmpeg elementary stream with both quantiser matrices", sample("video/matrices.m2v"), &file_hint_mpg, "mpg",
         0, 158},
        {"sequence header with both matrices",
         join({seqMatrices, sequenceExtension(), groupOfPictures(), pictureStart()}), &file_hint_mpg, "mpg", 0, 158},
        {"sequence header with the intra matrix only",
         join({sequenceHeader(0x02), Bytes(64, 0x10), sequenceExtension(), pictureStart()}), &file_hint_mpg, "mpg", 0,
         86},
        {"a quantiser-matrix extension with two matrices",
         join({sequenceHeader(), sequenceExtension(), quantMatrixExtension(), groupOfPictures(), pictureStart()}),
         &file_hint_mpg, "mpg", 0, 12 + 10 + 133 + 8},
        {"a copyright extension",
         join({sequenceHeader(), sequenceExtension(), copyrightExtension(), groupOfPictures(), pictureStart()}),
         &file_hint_mpg, "mpg", 0, 12 + 10 + 15 + 8},
        {"group of pictures at a time code of zero",
         join({sequenceHeader(), sequenceExtension(), groupOfPictures(0x08), pictureStart()}), &file_hint_mpg, "mpg",
         0, 30},
        {"group of pictures without its marker bit is unknown",
         join({sequenceHeader(), sequenceExtension(), groupOfPictures(0x00), pictureStart()}), nullptr},
        {"sequence header of width 0",
         join({Bytes{0, 0, 1, 0xB3, 0, 0x00, 0x30, 0x23, 0xFF, 0xFF, 0xE0, 0x08}, sequenceExtension(),
               pictureStart()}),
         nullptr},
        {"sequence header of aspect code 15",
         join({Bytes{0, 0, 1, 0xB3, 4, 0x00, 0x30, 0xF3, 0xFF, 0xFF, 0xE0, 0x08}, sequenceExtension(),
               pictureStart()}),
         nullptr},
        {"sequence header without a bit rate",
         join({Bytes{0, 0, 1, 0xB3, 4, 0x00, 0x30, 0x23, 0x00, 0x00, 0x20, 0x08}, sequenceExtension(),
               pictureStart()}),
         nullptr},
        {"a picture coding extension never starts a stream", join({Bytes{0, 0, 1, 0xB5, 0x8F, 0xFF, 0xF3, 0x41}, pes(0xE0, 300)}),
         nullptr},
        {"program stream across steps", programStream(5), &file_hint_mpg, "mpg", 0, 5 * (12 + 2006) + 4},
        {"a program stream map ends the walk", programStream(3, 2000, pes(0xBC, 20)), &file_hint_mpg, "mpg", 0,
         3 * (12 + 2006)},
        {"a sequence end code ends the walk", programStream(3, 2000, Bytes{0, 0, 1, 0xB7}), &file_hint_mpg, "mpg", 0,
         3 * (12 + 2006)},
        {"an unknown unit in the first bytes refuses", join({pack1(), pes(0xE0, 40), Bytes{0, 0, 1, 0xBC, 0, 4}}),
         nullptr},
        {"a stream from its system header",
         join({Bytes{0, 0, 1, 0xBB, 0, 6, 0x80, 0x01, 0x01, 0x04, 0xE1, 0xFF}, pes(0xE0, 3000), programEnd()}),
         &file_hint_mpg, "mpg", 0, 12 + 3006 + 4},
        {"a system header whose reserved byte is not FF",
         join({Bytes{0, 0, 1, 0xBB, 0, 6, 0x80, 0x01, 0x01, 0x04, 0xE1, 0x7F}, pes(0xE0, 3000), programEnd()}),
         nullptr},
        // Transport streams.
        {"ffmpeg transport stream", sample("video/stream.ts"), &file_hint_ts, "ts", 0, 11092},
        {"ffmpeg Blu-ray stream (through the sync byte at 4)", sample("video/bluray.m2ts"), &file_hint_ts, "ts", 0,
         12288},
        {"the 1000th packet without its sync byte", transportStream(1200, 999), &file_hint_ts, "ts", 0, 999 * 188},
        {"a second sync byte missing", [] {
             Bytes b = transportStream(4);
             b[188] = 0;
             return b;
         }(), nullptr},
        {"a TSHV descriptor at 395 names it m2t", [] {
             Bytes b = transportStream(30);
             at(b, 395, "TSHV");
             return b;
         }(), &file_hint_ts, "m2t", 0, 30 * 188},
        {"HDMV at 215 and 232", m2tsStream(40, "HDMV", "HDMV"), &file_hint_ts, "m2t", 0, 40 * 192},
        {"HDPR at 215 and 232", m2tsStream(40, "HDPR", "HDPR"), &file_hint_ts, "m2t", 0, 40 * 192},
        {"SDVS at 215 and 232", m2tsStream(40, "SDVS", "SDVS"), &file_hint_ts, "tod", 0, 40 * 192},
        {"HDMV at 215 only", m2tsStream(40, "HDMV"), &file_hint_ts, "ts", 0, 40 * 192},
        // DV.
        {"ffmpeg DV of two 625-line frames", pal, &file_hint_dv, "dv", 0, 288000},
        {"525-line frames", dvFrames(ntsc, 0x78), &file_hint_dv, "dv", 0, 240000},
        {"ffmpeg 525-line DV of another application id", ntsc, nullptr},
        // Flash video.
        {"ffmpeg Flash video", sample("video/movie.flv"), &file_hint_flv, "flv", 9, 6321},
        {"tags across steps", flv({3000, 3000, 100}), &file_hint_flv, "flv", 9, 9 + 2 * 3015 + 115 + 4},
        {"a tag of a stream id ends the file", flv({100, 100}, false, true), &file_hint_flv, "flv", 9,
         9 + 2 * 115 + 4},
        {"a wrong size of the tag before ends the walk there", flv({100, 100, 100}, true), &file_hint_flv, "flv", 9,
         9 + 115},
        {"a header size below 9", withField(flv({100}), 5, 8, true), nullptr},
        {"reserved flags set", [] {
             Bytes b = flv({100});
             b[4] = 0x09;
             return b;
         }(), nullptr},
        // Matroska and other EBML files.
        {"ffmpeg Matroska", sample("video/movie.mkv"), &file_hint_mkv, "mkv", 6871, 6871},
        {"ffmpeg WebM", sample("video/movie.webm"), &file_hint_mkv, "webm", 4414, 4414},
        {"another document type", ebml("tracks", 5000), &file_hint_mkv, "ebml", 18 + 12 + 5000, 18 + 12 + 5000},
        {"a segment of unknown size", ebml("matroska", 5000, true), &file_hint_mkv, "mkv", 0, 0},
        {"no document type", [] {
             Bytes b = ebml("webm", 100);
             b[9] = 0x43;
             return b;
         }(), nullptr},
        {"no segment after the header", [] {
             Bytes b = ebml("webm", 100);
             b[16] = 0x19;
             return b;
         }(), nullptr},
        // ASF.
        {"ffmpeg ASF: its header object is longer than 256 bytes", sample("video/movie.wmv"), nullptr},
        {"a video stream after an audio stream", asfVideo(9000), &file_hint_asf, "wmv", 9000, 9000},
        {"only an audio stream",
         asf(5000, {asfObject(kFileProperties, 104, 5000), asfObject(kStreamProperties, 40, 0, kAudio),
                    asfObject(kPadding, 24), asfObject(kPadding, 24)}),
         &file_hint_asf, "wma", 5000, 5000},
        {"no file properties", asf(5000, {asfObject(kPadding, 30), asfObject(kPadding, 30), asfObject(kPadding, 30),
                                          asfObject(kPadding, 30)}),
         &file_hint_asf, "asf", 0, 0},
        {"an object shorter than 24 bytes",
         asf(5000, {asfObject(kFileProperties, 104, 5000), asfObject(kPadding, 20), asfObject(kPadding, 24),
                    asfObject(kPadding, 24)}),
         nullptr},
        {"a file size below 86", asf(5000, {asfObject(kFileProperties, 104, 80), asfObject(kPadding, 24),
                                            asfObject(kPadding, 24), asfObject(kPadding, 24)}),
         nullptr},
        {"fewer than four header objects", asf(5000, {asfObject(kFileProperties, 104, 5000)}, 3), nullptr},
        // MXF.
        {"ffmpeg MXF", sample("video/clip.mxf"), &file_hint_mxf, "mxf", 17408, 18489},
        {"a one-byte partition length", mxf(0, 1), &file_hint_mxf, "mxf", 6000, 6000 + 25 + 3000},
        {"an eight-byte partition length", mxf(8, 2), &file_hint_mxf, "mxf", 6000, 6000 + 2 * (25 + 3000)},
        {"a footer offset past 2^62", [] {
             Bytes b = mxf(0, 1);
             b[41] = 0x40;
             return b;
         }(), nullptr},
        {"a body partition", [] {
             Bytes b = mxf(3, 1);
             b[13] = 0x03;
             return b;
         }(), nullptr},
        // Recordings and project files.
        {"Windows Media Center recording", wtv(3), &file_hint_wtv, "wtv", 3 * 4096, 3 * 4096},
        {"Media Center recording of no pages", wtv(0), nullptr},
        {"TiVo recording", [] {
             Bytes b = bytesOf("TiVo\0\x04\0"sv);
             at(b, 28, "<?xml version");
             padTo(b, 4000, 0x20);
             return b;
         }(), &file_hint_TiVo, "TiVo", 0, 0},
        {"Magic Lantern recording", mlv(0, 0, {3000, 3000, 500}), &file_hint_mlv, "mlv", 0, 52 + 6500},
        {"Magic Lantern file 1 of 2", mlv(1, 2, {4000, 2000}), &file_hint_mlv, "mlv", 0, 52 + 6000},
        {"Magic Lantern file 2 of 2", mlv(2, 2, {4000}), nullptr},
        {"Magic Lantern continuation file", mlv(3, 0, {4000, 2000}), &file_hint_mlv, "mlv", 52, 52 + 6000},
        {"RED clip up to its end block", r3d({3000, 3000, 4000, 100}), &file_hint_r3d, "r3d", 0, 64 + 10100},
        {"RED clip whose end block runs past the step", r3d({3000, 7000}), &file_hint_r3d, "r3d", 0, 64 + 10000},
        {"RED second form", [] {
             Bytes b;
             be32(b, 64);
             text(b, "RED2\0\0R2"sv);
             padTo(b, 600, 1);
             return b;
         }(), &file_hint_r3d, "r3d", 0, 0},
        {"ARRI raw", [] {
             Bytes b = bytesOf("ARRI\x12\x34\x56\x78\0\x10\0\0"sv);
             for (size_t o : {12, 20, 24})
                 atLe32(b, o, 7);
             padTo(b, 5000, 2);
             return b;
         }(), &file_hint_ari, "ari", 0, 0},
        {"ARRI raw without its sizes", [] {
             Bytes b = bytesOf("ARRI\x12\x34\x56\x78\0\x10\0\0"sv);
             padTo(b, 5000, 0);
             return b;
         }(), nullptr},
        {"Blue Iris blocks", bvr({2000, 3000, 0}), &file_hint_bvr, "bvr", 0, 2032 + 3032 + 32},
        {"Dahua blocks", dhav({3000, 2000, 16}), &file_hint_dad, "dad", 0, 5016},
        {"Dahua block below 16 bytes", dhav({15}), nullptr},
        {"RT60 recording", [] {
             Bytes b = bytesOf("RT60\0\0\0\0XVID"sv);
             padTo(b, 900, 3);
             return b;
         }(), &file_hint_dvr, "dvr", 0, 0},
        {"DVD video manager", [] {
             Bytes b = bytesOf("DVDVIDEO-VMG"sv);
             atBe32(b, 28, 2);
             padTo(b, 6144, 0);
             return b;
         }(), &file_hint_ifo, "ifo", 6144, 6144},
        {"Roxio Creator", [] {
             Bytes b = bytesOf("\xDA\xDA\xFE\xFE\0\x06\x1C\x04\0\x04\0\0"sv);
             le64(b, 5000);
             padTo(b, 5020, 9);
             return b;
         }(), &file_hint_gi, "gi", 5020, 5020},
        {"Vegas project", [] {
             Bytes b = bytesOf("riff.\x2C\xF2\x11"sv);
             atLe32(b, 16, 7000);
             padTo(b, 7000, 1);
             return b;
         }(), &file_hint_veg, "veg", 7000, 7000},
        {"Vegas project of 19 bytes", withField(bytesOf("riff.\x2C\xF2\x11\0\0\0\0\0\0\0\0\0\0\0\0"sv), 16, 19, false),
         nullptr},
        {"Pinnacle Studio project across a step", axp(3000), &file_hint_axp, "axp", 0, 2 + 2 * (55 + 3000 + 17)},
        {"AVCHD index", join({bytesOf("INDX0100"sv), Bytes(100, 0)}), &file_hint_bdm, "bdm", 0, 0},
        {"AVCHD movie object", join({bytesOf("MOBJ0100"sv), Bytes(100, 0)}), &file_hint_bdm, "bdm", 0, 0},
        {"AVCHD clip information", join({bytesOf("HDMV0100"sv), Bytes(100, 0)}), &file_hint_cpi, "cpi", 0, 0},
        {"AVCHD playlist", join({bytesOf("MPLS0100"sv), Bytes(100, 0)}), &file_hint_mpl, "mpl", 0, 0},
    });
}

TEST(VideoModules, HeadersInsideTheLastFile)
{
    // A pack header with a clock reference, inside the program stream just walked, belongs to it;
    // one with a zero clock starts a new stream.
    Bytes ps = programStream(6);
    const size_t inside = 2 * (12 + 2006);
    Laid l = lay({ps});
    Medium m(l.image);
    CFileOtherSupport::Init();
    EXPECT_EQ(analyseAt(m, l.at[0]).size, static_cast<int64_t>(ps.size()));
    const Hit clocked = analyseAt(m, l.at[0] + static_cast<int64_t>(inside));
    EXPECT_TRUE(clocked.header);
    EXPECT_FALSE(clocked.reported);

    Bytes restarted = ps;
    restarted[inside + 5] = 0; // the third pack's clock reference
    Laid l2 = lay({restarted});
    Medium m2(l2.image);
    CFileOtherSupport::Init();
    analyseAt(m2, l2.at[0]);
    const Hit zero = analyseAt(m2, l2.at[0] + static_cast<int64_t>(inside));
    EXPECT_TRUE(zero.reported);
    EXPECT_EQ(zero.size, static_cast<int64_t>(ps.size() - inside));

    // A DV frame start inside the walked stream, and a transport packet inside a walked stream.
    const Bytes pal = sample("video/pal.dv.gz");
    Bytes ts = transportStream(300);
    Laid l3 = lay({pal, ts});
    Medium m3(l3.image);
    CFileOtherSupport::Init();
    EXPECT_EQ(analyseAt(m3, l3.at[0]).size, 288000);
    EXPECT_FALSE(analyseAt(m3, l3.at[0] + 144000 + 128 * 0).reported);
    EXPECT_EQ(analyseAt(m3, l3.at[1]).size, 300 * 188);
    EXPECT_FALSE(analyseAt(m3, l3.at[1] + 188 * 128).reported);
    // Outside the last reported file the first frame is a file again.
    EXPECT_TRUE(analyseAt(m3, l3.at[0]).reported);
}

// An atom: a big-endian size (the 8-byte form when large), its type and its body.
Bytes atom(std::string_view type, size_t body, bool large = false, uint8_t filler = 0x5A)
{
    Bytes b;
    if (large) {
        be32(b, 1);
        text(b, type);
        be64(b, body + 16);
    } else {
        be32(b, static_cast<uint32_t>(body + 8));
        text(b, type);
    }
    fill(b, body, filler);
    return b;
}
Bytes fileType(std::string_view brand, size_t compatible = 2)
{
    Bytes b;
    be32(b, static_cast<uint32_t>(16 + 4 * compatible));
    text(b, "ftyp");
    text(b, brand);
    be32(b, 0x200);
    for (size_t i = 0; i < compatible; ++i)
        text(b, "isom");
    return b;
}

const format_list_entry kQuickTimeList[] = {{0, &file_hint_mov}, {0, nullptr}};
const format_list_entry kMediaDataList[] = {{0, &file_hint_mov_mdat}, {0, nullptr}};

// The QuickTime and ISO base media records are carried, never registered: an index of their own
// runs them.
TEST(VideoModules, QuickTimeRecordsCarriedBesideTheList)
{
    const Bytes jp2 = join({bytesOf("\0\0\0\x0CjP  \r\n\x87\n"sv), fileType("jp2 ", 1), atom("jp2h", 40), atom("jp2c", 900)});
    std::vector<ModuleCase> cases = {
        {"QuickTime movie by ffmpeg", sample("video/movie.mov"), &file_hint_mov, "mov", 0, 6111},
        {"MP4 by ffmpeg", sample("video/movie.mp4"), &file_hint_mov, "mp4", 0, 6160},
        {"3GPP by ffmpeg, across walk steps", sample("video/movie.3gp"), &file_hint_mov, "3gp", 0, 15090},
        {"3GPP2 brand", join({fileType("3g2a"), atom("moov", 300), atom("mdat", 5000)}), &file_hint_mov, "3g2", 0, 5340},
        {"JPEG 2000 signature box", jp2, &file_hint_mov, "jp2", 0, jp2.size()},
        {"movie that begins with its media data, an 8-byte size",
         join({atom("mdat", 9000, true), atom("moov", 200)}), &file_hint_mov, "mov", 0, 9224},
        {"the walk ends at an atom type no file's top level holds",
         join({fileType("qt  "), atom("moov", 100), atom("zzzz", 5000)}), &file_hint_mov, "mov", 0, 132},
        {"file type atom whose size is not whole brands", [] { Bytes b = fileType("qt  "); b[3] = 26; fill(b, 2); return b; }(),
         nullptr},
        {"file type atom with an unprintable brand", fileType("qt\x01 "), nullptr},
        {"wide atom of another size", atom("wide", 8), nullptr},
        {"an 8-byte size below its own header", [] { Bytes b = atom("moov", 100, true); b[15] = 12; return b; }(), nullptr},
    };
    runCases(cases, kQuickTimeList);

    std::vector<ModuleCase> mdat = {
        {"media data atom", atom("mdat", 4088), &file_hint_mov_mdat, "mdat", 4096, 4096},
        {"media data atom of an 8-byte size", atom("mdat", 19984, true), &file_hint_mov_mdat, "mdat", 20000, 20000},
        {"media data atom smaller than its header", [] { Bytes b = atom("mdat", 100); b[3] = 4; return b; }(), nullptr},
    };
    runCases(mdat, kMediaDataList);
}

} // namespace
