#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "file_support/file_media/MediaSupport.h"
#include "testsupport/HandlerFixture.h"

namespace {

using namespace testsupport;

void synchsafe(Bytes& b, uint32_t v) { put(b, {int(v >> 21 & 0x7F), int(v >> 14 & 0x7F), int(v >> 7 & 0x7F), int(v & 0x7F)}); }

// An ID3v2 tag of `size` bytes (after its 10-byte header) holding the given frames, padded with
// zeros.
Bytes id3(int version, uint32_t size, const Bytes& frames = {})
{
    Bytes b = {'I', 'D', '3', static_cast<uint8_t>(version), 0, 0};
    synchsafe(b, size);
    b.insert(b.end(), frames.begin(), frames.end());
    b.resize(10 + size, 0);
    return b;
}
// MPEG audio Layer III frames: header bytes 1 and 2, then zeros to the frame's length.
void frames(Bytes& b, uint8_t b1, uint8_t b2, size_t length, int count)
{
    for (int i = 0; i < count; ++i) {
        put(b, {0xFF, b1, b2, 0xC4});
        b.insert(b.end(), length - 4, 0x11);
    }
}
Bytes picture(int version, const Bytes& jpeg, const char* mime = "image/jpeg")
{
    Bytes f = {'A', 'P', 'I', 'C'};
    const uint32_t size = static_cast<uint32_t>(1 + std::strlen(mime) + 1 + 1 + 1 + jpeg.size());
    version == 4 ? synchsafe(f, size) : be32(f, size);
    put(f, {0, 0, 0});
    text(f, mime);
    put(f, {0, 3, 0});
    f.insert(f.end(), jpeg.begin(), jpeg.end());
    return f;
}

using MediaTest = HandlerFixture;

TEST_F(MediaTest, Mp3TagsAndFrames)
{
    CFileMP3Support h;
    // A 4,096-byte tag, 100 frames of 128 kbit/s at 44,100 Hz (417 bytes) and an ID3v1 tag.
    Bytes mp3 = id3(3, 4096);
    frames(mp3, 0xFB, 0x90, 417, 100);
    text(mp3, "TAG");
    mp3.resize(mp3.size() + 125, ' ');
    EXPECT_EQ(reported(h, mp3), 45934);
    EXPECT_EQ(m_ext, "mp3");
    // An ID3v2.4 tag (with a footer) and MPEG-2 and MPEG-2.5 frames: 64 kbit/s at 22,050 Hz take
    // 208 bytes, 24 kbit/s at 8,000 Hz 216.
    struct {
        int version;
        uint8_t flags, b1, b2;
        size_t length;
        int64_t size;
    } cases[] = {
        {4, 0x00, 0xFB, 0x90, 417, 10 + 300 + 10 * 417},
        {4, 0x10, 0xFB, 0x90, 417, 10 + 300 + 10 + 10 * 417},
        {3, 0x00, 0xF3, 0x80, 208, 10 + 300 + 10 * 208},
        {3, 0x00, 0xE3, 0x38, 216, 10 + 300 + 10 * 216},
        {3, 0x00, 0xE3, 0x3C, 216, 10 + 300},  // no sample rate of index 3
        {3, 0x00, 0xEB, 0x38, 216, 10 + 300},  // reserved version
        {2, 0x00, 0xFB, 0x90, 417, -1},        // ID3v2.2
    };
    for (auto& c : cases) {
        Bytes b = id3(c.version, 300);
        b[5] = c.flags;
        if (c.flags & 0x10)
            b.insert(b.end(), {'3', 'D', 'I', 4, 0, 0x10, 0, 0, 2, 0x2C});
        frames(b, c.b1, c.b2, c.length, 10);
        EXPECT_EQ(reported(h, b), c.size) << int(c.b1) << " " << int(c.b2);
    }
    // Monkey's Audio behind the tag.
    Bytes ape = id3(3, 100);
    Bytes mac = {'M', 'A', 'C', ' '};
    mac.resize(76, 0);
    setLe(mac, 20, 1000, 4); // header data
    setLe(mac, 24, 50000, 4); // frame data
    setLe(mac, 32, 10, 4);   // terminating data
    setLe(mac, 64, 5, 4);    // frames
    ape.insert(ape.end(), mac.begin(), mac.end());
    ape.resize(ape.size() + 1000 + 50000 + 10 + 20 + 15, 0x22);
    EXPECT_EQ(reported(h, ape), 110 + 76 + 1000 + 50000 + 10 + 20 + 15);
    EXPECT_EQ(m_ext, "ape");
}

TEST_F(MediaTest, Mp3CoverPicture)
{
    CFileMP3Support h;
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 0xFF, 0xD9};
    for (int version : {3, 4}) {
        Bytes other = {'T', 'I', 'T', '2'};
        version == 4 ? synchsafe(other, 200) : be32(other, 200);
        put(other, {0, 0});
        other.resize(10 + 200, 'x');
        Bytes tagFrames = other;
        const Bytes png = picture(version, {0x89, 'P', 'N', 'G'}, "text/plain");
        tagFrames.insert(tagFrames.end(), png.begin(), png.end());
        const Bytes apic = picture(version, jpeg);
        tagFrames.insert(tagFrames.end(), apic.begin(), apic.end());
        const Bytes b = id3(version, 1000, tagFrames);
        Bytes cover;
        ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(b.data(), b.size()), cover)) << version;
        EXPECT_EQ(cover, jpeg);
        image(b);
        ASSERT_TRUE(diskPreview(h, b.size(), cover));
        EXPECT_EQ(cover, jpeg);
    }
    const Bytes none = id3(3, 500);
    Bytes cover;
    EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(none.data(), none.size()), cover));
}

TEST_F(MediaTest, AmrFrames)
{
    CFileAmrSupport h;
    auto amr = [](int frames) {
        Bytes b;
        text(b, "#!AMR\n");
        for (int i = 0; i < frames; ++i) {
            b.push_back(0x3C); // mode 7, 32 bytes
            b.insert(b.end(), 31, 0x55);
        }
        return b;
    };
    EXPECT_EQ(reported(h, amr(2)), 70);
    EXPECT_EQ(reported(h, amr(1)), -1);
    EXPECT_EQ(reported(h, amr(100)), 6 + 3200);
    Bytes bad = amr(5);
    bad[6] = 0x3D; // padding bits set in the first header
    EXPECT_EQ(reported(h, bad), -1);

    // Pauses: comfort-noise frames (type 8, 6 bytes) and no-data frames (type 15, 1 byte) carry
    // the file on; a reserved type ends it.
    Bytes pause = amr(2);
    pause.push_back(0x44);
    pause.insert(pause.end(), 5, 0x55);
    pause.push_back(0x7C);
    pause.push_back(0x7C);
    const Bytes tail = amr(2);
    pause.insert(pause.end(), tail.begin() + 6, tail.end());
    EXPECT_EQ(reported(h, pause), 6 + 64 + 6 + 2 + 64);
    pause[6 + 64] = 0x4C; // type 9
    EXPECT_EQ(reported(h, pause), 70);
    // sox writes comfort-noise and no-data frames in a recording with silence.
    const Bytes speech = testsupport::readTestFile(testsupport::testdataDir() + "/signature_samples/speech.amr");
    EXPECT_EQ(reported(h, speech), static_cast<int64_t>(speech.size()));
}

Bytes oggPage(uint8_t type, const Bytes& payload)
{
    Bytes b = {'O', 'g', 'g', 'S', 0, type};
    b.resize(26, 0);
    const size_t segments = (payload.size() + 255) / 255;
    b.push_back(static_cast<uint8_t>(segments));
    for (size_t i = 0; i < segments; ++i)
        b.push_back(static_cast<uint8_t>(std::min<size_t>(255, payload.size() - 255 * i)));
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

TEST_F(MediaTest, OggPages)
{
    CFileOGGSupport h;
    Bytes ogg = oggPage(2, Bytes(30, 'v'));
    for (int i = 0; i < 5; ++i) {
        const Bytes p = oggPage(0, Bytes(1000, 'a'));
        ogg.insert(ogg.end(), p.begin(), p.end());
    }
    const int64_t big = 64 << 20;
    EXPECT_EQ(reported(h, ogg, 4096, big), int64_t(ogg.size()));
    EXPECT_EQ(m_ext, "ogg");
    EXPECT_EQ(reported(h, ogg, 4096, (40 << 20) - 512), -1); // windows below 40 MiB
    ogg[5] = 0;                                              // no beginning of stream
    EXPECT_EQ(reported(h, ogg, 4096, big), -1);
    Bytes theora = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    theora.resize(200, 1);
    Bytes video = oggPage(2, theora);
    const Bytes next = oggPage(0, Bytes(500, 'b'));
    video.insert(video.end(), next.begin(), next.end());
    EXPECT_EQ(reported(h, video, 4096, big), int64_t(video.size()));
    EXPECT_EQ(m_ext, "ogm");
}

TEST_F(MediaTest, RiffIsSizedByItsLengthAndNamedByItsForm)
{
    CFileRiffSupport h;
    struct {
        const char* form;
        const char* ext;
    } cases[] = {{"WAVE", "wav"}, {"AVI ", "avi"}, {"WEBP", "webp"}, {"RMID", "riff"}};
    for (auto& c : cases) {
        Bytes b;
        text(b, "RIFF");
        le32(b, 10000);
        text(b, c.form);
        b.resize(10008, 0x33);
        EXPECT_EQ(reported(h, b), 10008) << c.form;
        EXPECT_EQ(m_ext, c.ext);
    }
}

void box(Bytes& b, const char* type, uint32_t size, uint8_t fill = 0x44)
{
    be32(b, size);
    text(b, type);
    b.insert(b.end(), size - 8, fill);
}
Bytes ftyp(const char* brand, const char* compatible = "isom")
{
    Bytes b;
    be32(b, 24);
    text(b, "ftyp");
    text(b, brand);
    be32(b, 0x200);
    text(b, compatible);
    text(b, "mp41");
    return b;
}

TEST_F(MediaTest, MovieBoxes)
{
    CFileMovSupport h;
    struct {
        const char* brand;
        const char* compatible;
        const char* ext;
    } brands[] = {{"isom", "isom", "mp4"}, {"mp42", "isom", "mp4"}, {"M4A ", "M4A ", "m4p"}, {"M4A ", "isom", "m4a"},
                  {"3gp4", "isom", "3gp"}, {"3g2a", "isom", "3g2"}, {"qt  ", "qt  ", "mov"}, {"M4V ", "isom", nullptr}};
    for (auto& c : brands) {
        Bytes b = ftyp(c.brand, c.compatible);
        box(b, "free", 8);
        box(b, "mdat", 5000);
        box(b, "moov", 1000);
        EXPECT_TRUE(h.CheckHeader(platform::ByteView(b.data(), b.size())));
        EXPECT_EQ(reported(h, b), c.ext ? 6032 : -1) << c.brand;
        if (c.ext) {
            EXPECT_EQ(m_ext, c.ext);
        }
    }
    // A "moov" box larger than 16 MiB ends the walk before it; a box of another type too.
    Bytes big = ftyp("isom");
    box(big, "mdat", 5000);
    box(big, "moov", 16777217);
    EXPECT_EQ(reported(h, big), 5024);
    Bytes other = ftyp("isom");
    box(other, "mdat", 5000);
    box(other, "meta", 100);
    EXPECT_EQ(reported(h, other), 5024);
    // A large size in 8 bytes.
    Bytes large = ftyp("isom");
    be32(large, 1);
    text(large, "mdat");
    be64(large, 20000);
    large.resize(24 + 20000, 0x55);
    EXPECT_EQ(reported(h, large), 20024);
}

// A frame rectangle of four signed fields of nbits bits after a 5-bit count.
Bytes rect(unsigned nbits, int xmin, int xmax, int ymin, int ymax)
{
    Bytes b;
    unsigned bit = 0;
    auto push = [&](uint32_t v, unsigned n) {
        for (unsigned i = n; i-- > 0; ++bit) {
            if (bit % 8 == 0)
                b.push_back(0);
            b.back() |= ((v >> i) & 1) << (7 - bit % 8);
        }
    };
    push(nbits, 5);
    for (int v : {xmin, xmax, ymin, ymax})
        push(static_cast<uint32_t>(v) & ((1u << nbits) - 1), nbits);
    return b;
}

Bytes swf(char kind, uint8_t version, uint32_t length, const Bytes& rect)
{
    Bytes body = rect;
    body.resize(600, 0x2F);
    Bytes b = {static_cast<uint8_t>(kind), 'W', 'S', version};
    le32(b, length);
    if (kind == 'C') {
        uLongf n = compressBound(body.size());
        Bytes packed(n);
        compress(packed.data(), &n, body.data(), body.size());
        packed.resize(n);
        b.insert(b.end(), packed.begin(), packed.end());
    } else {
        b.insert(b.end(), body.begin(), body.end());
    }
    return b;
}

TEST_F(MediaTest, FlashMovies)
{
    CFileSwfSupport h;
    const Bytes frame = rect(15, 0, 11000, 0, 8000);
    EXPECT_TRUE(h.CheckHeader(platform::ByteView("FWS", 3)));
    EXPECT_TRUE(h.CheckHeader(platform::ByteView("CWS", 3)));
    EXPECT_FALSE(h.CheckHeader(platform::ByteView("ZWS", 3)));
    EXPECT_EQ(reported(h, swf('F', 9, 600 + 8, frame)), 608);
    EXPECT_EQ(reported(h, swf('C', 10, 700000, frame)), 700000); // the uncompressed length
    EXPECT_EQ(reported(h, swf('C', 5, 700000, frame)), -1);
    EXPECT_EQ(reported(h, swf('F', 2, 608, frame)), -1);
    EXPECT_EQ(reported(h, swf('F', 9, 608, rect(15, 20, 11000, 0, 8000))), -1);
    EXPECT_EQ(reported(h, swf('F', 9, 608, rect(15, 0, -5, 0, 8000))), -1);
    EXPECT_EQ(reported(h, swf('F', 9, 608, rect(1, 0, 0, 0, 0))), -1);
}

} // namespace
