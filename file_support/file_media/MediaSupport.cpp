// MP3 tags and frames, AMR frames, Ogg pages, RIFF chunks, ISO base media boxes and Flash movie
// headers.
#include "file_support/file_media/MediaSupport.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "file_support/common/ReaderCursor.h"

namespace {

using platform::ByteView;

constexpr int64_t kLargestReported = 10737418240;

uint32_t synchsafe(ByteView v, uint64_t o)
{
    return (uint32_t(v.u8(o) & 0x7F) << 21) | (uint32_t(v.u8(o + 1) & 0x7F) << 14) |
           (uint32_t(v.u8(o + 2) & 0x7F) << 7) | (v.u8(o + 3) & 0x7F);
}

// The length of the MPEG audio Layer III frame whose header is h, or 0. MPEG-1 frames take 144 x
// bitrate / sample rate bytes, MPEG-2 and MPEG-2.5 frames (half as many samples) 72 x.
int64_t layer3FrameLength(ByteView h)
{
    static const int kMpeg1Rates[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    static const int kMpeg2Rates[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    static const int kSampleRates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    const uint8_t b1 = h.u8(1), b2 = h.u8(2);
    if (h.u8(0) != 0xFF || (b1 & 0xE0) != 0xE0 || ((b1 >> 1) & 3) != 1)
        return 0;
    const int version = (b1 >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int sampleIndex = (b2 >> 2) & 3;
    if (version == 1 || sampleIndex == 3)
        return 0;
    const int bitrate = (version == 3 ? kMpeg1Rates : kMpeg2Rates)[b2 >> 4];
    const int rate = kSampleRates[version][sampleIndex];
    if (bitrate == 0)
        return 0;
    return int64_t(version == 3 ? 144000 : 72000) * bitrate / rate + ((b2 >> 1) & 1);
}

// The JPEG bytes of the first picture frame of the ID3v2 tag that v begins with.
bool mp3Cover(ByteView v, std::vector<uint8_t>& out)
{
    out.clear();
    const bool synchsafeFrames = v.u8(3) == 4;
    const uint64_t length = v.size();
    for (uint64_t at = 10; v.has(at, 10);) {
        const uint64_t frame = uint64_t(synchsafeFrames ? synchsafe(v, at + 4) : v.be32(at + 4)) + 10;
        if (frame > length || length < 8 || at + frame >= length - 8)
            return false;
        if (v.equals(at, "APIC", 4) && v.equals(at + 11, "image/", 6)) {
            const ByteView body = v.sub(at + 17, frame - 17);
            for (uint64_t i = 0; i + 1 < body.size(); ++i)
                if (body.u8(i) == 0xFF && body.u8(i + 1) == 0xD8) {
                    out.assign(body.data() + i, body.data() + body.size());
                    return true;
                }
            return false;
        }
        at += frame;
    }
    return false;
}

bool isType(ByteView box, const char* type) { return box.equals(4, type, 4); }

} // namespace

// MP3

bool CFileMP3Support::GetSignature(SignatureData& out)
{
    return signature(out, "ID3", 3);
}

bool CFileMP3Support::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    info.uFlags = 0;
    info.bValid = false;
    ReaderCursor cur(reader);
    const ByteView tag = cur.view(0, 10);
    // ID3v2.3 and ID3v2.4 tags; a 2.4 tag may end in a 10-byte footer.
    const uint8_t version = tag.u8(3);
    if (tag.empty() || (version != 3 && version != 4))
        return false;
    int64_t total = 10 + int64_t(synchsafe(tag, 6)) + ((version == 4 && (tag.u8(5) & 0x10)) ? 10 : 0);
    const char* ext = "mp3";
    for (int64_t at = total; total <= kLargestReported;) {
        const ByteView v = cur.view(at, 4);
        if (v.empty())
            break;
        int64_t step = 0;
        if (v.equals(0, "TAG", 3) || v.equals(0, "tag", 3)) {
            total += 128;
            break;
        }
        if (v.equals(0, "MAC ", 4)) {
            const ByteView d = cur.view(at, 68);
            if (d.empty())
                break;
            const uint32_t low = d.le32(20) + d.le32(24) + d.le32(32) + 4 * d.le32(64) + 15;
            const uint64_t length = (uint64_t(d.le32(28)) << 32) + low;
            // Past the largest size reported the file cannot be one.
            if (length > uint64_t(kLargestReported))
                return false;
            step = 76 + static_cast<int64_t>(length);
            ext = "ape";
        } else if (v.equals(0, "APET", 4)) {
            const ByteView d = cur.view(at, 16);
            if (d.empty())
                break;
            step = int64_t(d.le32(12)) + 32;
        } else if (v.equals(0, "QMCI", 4)) {
            step = 133;
        } else {
            step = layer3FrameLength(v);
            if (step < 5)
                break;
        }
        total += step;
        at += step;
    }
    return accept(info, total, ext);
}

bool CFileMP3Support::GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out)
{
    const ByteView v = viewedBytes(reader);
    return mp3Cover(v.sub(0, std::min<uint64_t>(v.size(), fileSize)), out);
}

bool CFileMP3Support::GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out)
{
    return mp3Cover(file, out);
}

// AMR

bool CFileAmrSupport::GetSignature(SignatureData& out)
{
    return signature(out, "#!AMR\n", 6);
}

bool CFileAmrSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    // By frame type: the eight speech modes, comfort noise (type 8) and no data (15), each with
    // its header byte; the reserved types 9 to 14 end the file.
    static const int kFrameBytes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    ReaderCursor cur(reader);
    const ByteView first = cur.view(6, 4);
    if (first.empty() || (first.u8(0) & 0x83) || first.le32(0) == 0)
        return false;
    int64_t total = 6;
    for (int64_t at = 6; at <= cur.end() && total <= kLargestReported;) {
        const ByteView f = cur.view(at, 4);
        if (f.empty())
            break;
        const uint8_t header = f.u8(0);
        if ((header & 0x83) || (header == 0 && f.le32(0) == 0))
            break;
        const int length = kFrameBytes[(header >> 3) & 15];
        if (length == 0)
            break;
        total += length;
        at += length;
    }
    if (total < 39)
        return false;
    return accept(info, total, "amr");
}

// Ogg

bool CFileOGGSupport::GetSignature(SignatureData& out)
{
    return signature(out, "OggS\0", 5);
}

bool CFileOGGSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    const int64_t w = cur.windowSize();
    const ByteView first = cur.view(0, 128);
    if (w < kLeastWindow || first.empty() || !(first.u8(5) & 0x02))
        return false;
    static const uint8_t kTheora[] = {0x80, 0x74, 0x68, 0x65, 0x6F, 0x72, 0x61};
    const char* ext = first.equals(28, kTheora, sizeof kTheora)    ? "ogm"
                      : first.equals(120, kTheora, sizeof kTheora) ? "ogv"
                                                                   : "ogg";
    int64_t at = 0;
    while (at < w) {
        const ByteView head = cur.view(at, 27);
        if (!head.equals(0, "OggS\0", 5))
            break;
        const uint8_t segments = head.u8(26);
        const ByteView table = cur.view(at + 27, segments);
        if (table.empty() && segments)
            break;
        int64_t payload = segments;
        for (uint8_t i = 0; i < segments; ++i)
            payload += table.u8(i);
        if (payload >= 65281)
            break;
        at += 27 + payload;
    }
    if (at < 281)
        return false;
    return accept(info, at, ext);
}

// RIFF

bool CFileRiffSupport::GetSignature(SignatureData& out)
{
    return signature(out, "RIFF", 4);
}

bool CFileRiffSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    const ByteView h = viewedBytes(reader, 12);
    if (!h.has(0, 12))
        return false;
    const char* ext = h.equals(8, "WAVE", 4) ? "wav" : h.equals(8, "AVI ", 4) ? "avi" : h.equals(8, "WEBP", 4) ? "webp" : "riff";
    return accept(info, 8 + int64_t(h.le32(4)), ext);
}

// ISO base media and QuickTime

bool CFileMovSupport::CheckHeader(platform::ByteView header)
{
    const uint32_t size = header.be32(0);
    return (size > 7 || (size == 1 && header.be64(8) > 15)) && isType(header, "ftyp");
}

bool CFileMovSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    const ByteView f = cur.view(0, 20);
    const uint32_t first = f.be32(0);
    if (f.empty() || first < 20 || first > 256 || first % 4 != 0 || !isType(f, "ftyp"))
        return false;

    const ByteView brand = f.sub(8, 4);
    const char* ext = nullptr;
    for (const char* b : {"isom", "mp41", "mp42", "mmp4", "MSNV"})
        if (brand.equals(0, b, 4))
            ext = "mp4";
    if (brand.equals(0, "M4B", 3) || brand.equals(0, "M4P", 3))
        ext = "mp4";
    else if (brand.equals(0, "M4A ", 4))
        ext = f.equals(16, "M4A ", 4) ? "m4p" : "m4a";
    else if (brand.equals(0, "3gp", 3))
        ext = "3gp";
    else if (brand.equals(0, "3g2", 3))
        ext = "3g2";
    else if (brand.equals(0, "jp2 ", 4))
        ext = "jp2";
    else if (brand.equals(0, "qt  ", 4))
        ext = "mov";
    info.uFlags |= SUPERREC_FILEINFO::FlagExtName;

    static const uint8_t kMarkup[] = {0x64, 0x65, 0x72, 0x2E, 0x6D, 0x64, 0x61, 0x74,
                                      0x22, 0x20, 0x61, 0x6E, 0x69, 0x6D, 0x3D, 0x22};
    int64_t total = first;
    for (int64_t at = first; at <= cur.end() && total <= kLargestReported;) {
        const ByteView box = cur.view(at, 16);
        if (box.empty())
            break;
        int64_t h = box.be32(0);
        if (h == 1) {
            const uint64_t large = box.be64(8);
            if (large <= 15 || large > uint64_t(kLargestReported))
                break;
            h = static_cast<int64_t>(large);
        } else if (h < 8) {
            break;
        }
        bool walkOn = false;
        for (const char* t : {"PICT", "cmov", "cmvd", "dcom", "ftyp", "frea", "free", "jp2h", "mdia", "stbl", "skip",
                              "trak", "uuid"})
            walkOn = walkOn || isType(box, t);
        walkOn = walkOn || (isType(box, "mdat") && !box.equals(0, kMarkup, sizeof kMarkup)) ||
                 (isType(box, "moov") && h <= kLargestMovie) || (isType(box, "pnot") && h == 20) ||
                 (isType(box, "wide") && h == 8);
        if (!walkOn)
            break;
        total += h;
        at += h;
    }
    if (!ext)
        return false;
    return accept(info, total, ext);
}

// Flash

bool CFileSwfSupport::CheckHeader(platform::ByteView header)
{
    return header.equals(0, "FWS", 3) || header.equals(0, "CWS", 3);
}

bool CFileSwfSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    const ByteView h = viewedBytes(reader, 8 + 504); // the header and what the rectangle needs of the body
    if (!h.has(0, 9) || h.le32(4) <= 8)
        return false;
    const uint8_t version = h.u8(3);
    // The frame rectangle, from the movie's body (inflated when it is compressed).
    uint8_t inflated[511];
    ByteView rect;
    if (h.u8(0) == 'C') {
        if (version < 6 || version > 20 || (h.u8(8) & 0x0F) != 8)
            return false;
        // A few hundred bytes of the body are enough for the rectangle.
        z_stream zs{};
        if (inflateInit(&zs) != Z_OK)
            return false;
        const ByteView body = h.from(8);
        zs.next_in = const_cast<Bytef*>(body.data());
        zs.avail_in = static_cast<uInt>(std::min<size_t>(body.size(), 504));
        zs.next_out = inflated;
        zs.avail_out = sizeof inflated;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const size_t out = sizeof inflated - zs.avail_out;
        if (inflateEnd(&zs) != Z_OK || (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) || out < 16)
            return false;
        rect = ByteView(inflated, out);
    } else {
        if (version < 3 || version > 20)
            return false;
        rect = h.from(8);
    }
    const uint8_t lead = rect.u8(0);
    if (lead < 16)
        return false;
    const unsigned nbits = lead >> 3;
    uint64_t bit = 5;
    auto field = [&]() {
        int64_t v = 0;
        for (unsigned i = 0; i < nbits; ++i, ++bit)
            v = (v << 1) | ((rect.u8(bit / 8) >> (7 - bit % 8)) & 1);
        if (v & (int64_t(1) << (nbits - 1))) // signed
            v -= int64_t(1) << nbits;
        return v;
    };
    const int64_t xmin = field(), xmax = field(), ymin = field(), ymax = field();
    if (xmin != 0 || ymin != 0 || xmax <= 0 || ymax <= 0)
        return false;
    return accept(info, h.le32(4), "swf");
}
