// Video streams and containers: MPEG program and elementary streams, MPEG and Blu-ray transport
// streams, DV, Flash video, Matroska and WebM, ASF, MXF, Windows Media Center and TiVo recordings,
// and the records of QuickTime and ISO base media files (never registered: the media handler
// finds them).
#include "file_support/file_other/carve_module.h"

#include <algorithm>
#include <iterator>

namespace {

using namespace carve;

bool ownFormat(const file_recovery& current, const format_hint& hint)
{
    return current.stat && current.stat->hint == &hint;
}

// Refuses a header inside a file of the module's own format, noting the skipped header.
int refuseInside(const file_recovery& current, const format_hint& hint, file_recovery& rec)
{
    if (!ownFormat(current, hint))
        return 1;
    carve_note_skipped_header(&rec);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// MPEG start-code units.

// The most bytes of a unit that mpg_packet_length reads: the load flags of a quantiser-matrix
// extension with its first three matrices.
constexpr uint64_t kMpgLongestHeader = 197;

// A bit of the unit, counted from the most significant bit of byte 4.
bool bitAfterCode(platform::ByteView p, uint64_t bit) { return p.u8(4 + bit / 8) & (0x80 >> (bit % 8)); }

// Bytes of the quantiser-matrix extension: four load flags, each followed by its 64-byte matrix.
uint64_t quantMatrixExtensionLength(platform::ByteView p)
{
    uint64_t bit = 4;
    for (int matrix = 0; matrix < 4; ++matrix)
        bit += bitAfterCode(p, bit) ? 1 + 512 : 1;
    return 4 + (bit + 7) / 8;
}

// Length of the unit at p, 0 for a unit the walk does not know (or bytes it cannot read).
uint64_t mpg_packet_length(platform::ByteView p)
{
    if (!p.has(0, 14) || p.u8(0) != 0 || p.u8(1) != 0 || p.u8(2) != 1)
        return 0;
    const uint8_t code = p.u8(3);
    if (code == 0xB3) {
        if (!(p.u8(10) & 0x20))
            return 0;
        // The intra matrix follows the load bit at the end of byte 11; the non-intra load bit then
        // ends the matrix's last byte.
        if (p.u8(11) & 0x02)
            return p.has(0, 76) ? (p.u8(75) & 0x01 ? 140 : 76) : 0;
        return p.u8(11) & 0x01 ? 76 : 12;
    }
    if (code == 0xB5) {
        const uint8_t id = p.u8(4);
        if ((id & 0xF0) == 0x10 && (p.u8(7) & 0x01))
            return 10;
        if ((id & 0xF1) == 0x21 && (p.u8(9) & 0x02))
            return 12;
        if ((id & 0xF1) == 0x20 && (p.u8(6) & 0x02))
            return 9;
        if ((id & 0xF0) == 0x30) // quantiser-matrix extension
            return p.has(0, kMpgLongestHeader) ? quantMatrixExtensionLength(p) : 0;
        if ((id & 0xF0) == 0x40) // copyright extension: 88 bits with three marker bits
            return p.has(0, 15) && bitAfterCode(p, 21) && bitAfterCode(p, 42) && bitAfterCode(p, 65) ? 15 : 0;
        return 0;
    }
    if (code == 0xB8) // group of pictures: its marker bit follows the hours and minutes
        return p.u8(5) & 0x08 ? 8 : 0;
    if (code == 0xB9)
        return 4;
    if (code == 0xBA) {
        if ((p.u8(4) & 0xC4) == 0x44 && (p.u8(6) & 0x04) && (p.u8(8) & 0x04) && (p.u8(9) & 0x01) &&
            (p.u8(12) & 0x03) == 0x03)
            return 14 + (p.u8(13) & 0x07);
        if ((p.u8(4) & 0xF1) == 0x21 && (p.u8(6) & 0x01) && (p.u8(8) & 0x01) && (p.u8(9) & 0x80) && (p.u8(11) & 0x01))
            return 12;
        return 0;
    }
    if (code == 0xBB || code == 0xBD || code == 0xBE || code == 0xBF || (code >= 0xC0 && code <= 0xEF))
        return uint64_t(p.be16(4)) + 6;
    return 0;
}

bool isPictureStart(platform::ByteView p) { return p.equals(0, "\0\0\x01\0", 4); }

constexpr data_check_t mpg_data_check = carve_record_walk<kMpgLongestHeader, mpg_packet_length>;

// The units in the first bytes must all be known; an elementary stream's run ends at its first
// picture, where its walk ends too.
bool mpgUnitRun(const header_check_input& in)
{
    for (uint64_t at = 0; at < in.buffer_size && at + 14 <= 511;) {
        const platform::ByteView unit = in.buffer.from(at);
        const uint64_t length = mpg_packet_length(unit);
        if (length == 0)
            return at > 0 && isPictureStart(unit);
        at += length;
    }
    return true;
}

int acceptMpg(file_recovery& rec)
{
    rec.data_check = mpg_data_check;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

int header_check_mpg_sequence(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView p = in.buffer;
    const unsigned width = unsigned(p.u8(4)) << 4 | p.u8(5) >> 4;
    const unsigned height = unsigned(p.u8(5) & 0x0F) << 8 | p.u8(6);
    const unsigned aspect = p.u8(7) >> 4, rate = p.u8(7) & 0x0F;
    const bool noBitRate = p.u8(8) == 0 && p.u8(9) == 0 && p.u8(10) < 0x40;
    if (width == 0 || height == 0 || aspect == 0 || aspect == 0xF || rate == 0 || rate == 0xF || noBitRate ||
        !(p.u8(10) & 0x20) || !mpgUnitRun(in))
        return 0;
    return refuseInside(in.current, file_hint_mpg, rec) && acceptMpg(rec);
}

int header_check_mpg_extension(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView p = in.buffer;
    const uint8_t id = p.u8(4);
    if ((id & 0xF0) != 0x80 || !(id & 0x08) || !(id & 0x07) || p.u8(5) >> 4 == 0 || p.u8(5) >> 4 == 0xF ||
        !mpgUnitRun(in))
        return 0;
    return refuseInside(in.current, file_hint_mpg, rec) && acceptMpg(rec);
}

int header_check_mpg_pack(const header_check_input& in, file_recovery& rec)
{
    if (!mpgUnitRun(in))
        return 0;
    const platform::ByteView p = in.buffer;
    const bool mpeg2 = (p.u8(4) & 0xC4) == 0x44 && (p.u8(6) & 0x04) && (p.u8(8) & 0x04) && (p.u8(9) & 0x01) &&
                       (p.u8(12) & 0x03) == 0x03;
    const bool mpeg1 =
        (p.u8(4) & 0xF1) == 0x21 && (p.u8(6) & 0x01) && (p.u8(8) & 0x01) && (p.u8(9) & 0x80) && (p.u8(11) & 0x01);
    if (!mpeg1 && !mpeg2)
        return 0;
    // A pack with a zero clock reference starts a stream, even right after another.
    const bool zeroClock = mpeg1 ? p.equals(5, "\0\x01\0\x01", 4)
                                 : p.u8(4) == 0x44 && p.u8(5) == 0 && p.u8(6) == 0x04 && p.u8(7) == 0 &&
                                       (p.u8(8) & 0xFC) == 0x04;
    if (!zeroClock && !refuseInside(in.current, file_hint_mpg, rec))
        return 0;
    return acceptMpg(rec);
}

int header_check_mpg_system(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView p = in.buffer;
    if (!(p.u8(6) & 0x80) || !(p.u8(8) & 0x01) || p.u8(11) != 0xFF || !mpgUnitRun(in))
        return 0;
    return refuseInside(in.current, file_hint_mpg, rec) && acceptMpg(rec);
}

constexpr carve_signature mpg_signatures[] = {
    {.value = "\0\0\x01\xB3"sv, .check = header_check_mpg_sequence},
    {.value = "\0\0\x01\xB5"sv, .check = header_check_mpg_extension},
    {.value = "\0\0\x01\xBA"sv, .check = header_check_mpg_pack},
    {.value = "\0\0\x01\xBB"sv, .check = header_check_mpg_system},
};

// ---------------------------------------------------------------------------------------------
// Transport streams: 188-byte packets, or 192 with a 4-byte time stamp before each.

constexpr uint64_t kTsPacket = 188;
constexpr uint64_t kM2tsPacket = 192;

// A packet begins with its sync byte, after the time stamp in the 192-byte form.
uint64_t tsPacket(platform::ByteView p) { return p.u8(0) == 0x47 ? kTsPacket : 0; }
uint64_t m2tsPacket(platform::ByteView p) { return p.u8(4) == 0x47 ? kM2tsPacket : 0; }
constexpr data_check_t ts_data_check = carve_record_walk<1, tsPacket>;
constexpr data_check_t m2ts_data_check = carve_record_walk<5, m2tsPacket>;

// A packet boundary inside a stream the last hit walked belongs to that stream.
int header_check_ts(const header_check_input& in, file_recovery& rec)
{
    if (in.current.stat && in.current.data_check == ts_data_check)
        return 0;
    for (uint64_t at = 0; at < in.buffer_size; at += kTsPacket)
        if (in.buffer.u8(at) != 0x47)
            return 0;
    carve_clear_record(rec);
    rec.extension = in.buffer.equals(395, "TSHV", 4) ? "m2t" : "ts";
    rec.min_size = kTsPacket;
    rec.data_check = ts_data_check;
    rec.file_check = carve_file_check_max_size;
    return 1;
}

int header_check_m2ts(const header_check_input& in, file_recovery& rec)
{
    for (uint64_t at = 4; at < in.buffer_size; at += kM2tsPacket)
        if (in.buffer.u8(at) != 0x47)
            return 0;
    if (in.current.stat && in.current.data_check == m2ts_data_check) {
        carve_note_skipped_header(&rec);
        return 0;
    }
    carve_clear_record(rec);
    rec.extension = "ts";
    const platform::ByteView b = in.buffer;
    if (b.has(215, 4) && b.equals(232, b.data() + 215, 4)) {
        if (b.equals(215, "HDMV", 4) || b.equals(215, "HDPR", 4))
            rec.extension = "m2t";
        else if (b.equals(215, "SDVS", 4))
            rec.extension = "tod";
    }
    rec.min_size = kM2tsPacket;
    rec.data_check = m2ts_data_check;
    rec.file_check = carve_file_check_max_size;
    return 1;
}

constexpr carve_signature m2ts_signatures[] = {
    {.offset = 215, .value = "HDMV"sv, .check = header_check_m2ts},
    {.offset = 215, .value = "HDPR"sv, .check = header_check_m2ts},
    {.offset = 215, .value = "SDVS"sv, .check = header_check_m2ts},
    {.offset = 395, .value = "TSHV"sv, .check = header_check_ts},
};
constexpr carve_signature ts_signatures[] = {
    {.value = "G"sv, .check = header_check_ts},
    {.offset = 4, .value = "G"sv, .check = header_check_m2ts},
};

// ---------------------------------------------------------------------------------------------
// DV: whole frames of 10 (525-line) or 12 (625-line) DIF sequences.

constexpr uint64_t kDvFrame525 = 10 * 150 * 80;
constexpr uint64_t kDvFrame625 = 12 * 150 * 80;

template <uint64_t Frame>
uint64_t dvFrame(platform::ByteView f)
{
    return f.equals(0, "\x1F\x07\0", 3) && f.equals(5, "\x78\x78\x78", 3) ? Frame : 0;
}
template <uint64_t Frame>
constexpr data_check_t dv_data_check = carve_record_walk<8, dvFrame<Frame>>;

int header_check_dv(const header_check_input& in, file_recovery& rec)
{
    if (!refuseInside(in.current, file_hint_dv, rec))
        return 0;
    rec.data_check = in.buffer.u8(3) & 0x80 ? dv_data_check<kDvFrame625> : dv_data_check<kDvFrame525>;
    return 1;
}

constexpr carve_signature dv_signatures[] = {
    {.value = "\x1F\x07\0"sv, .tests = {bytes(5, "\x78\x78\x78"sv)}, .file_check = carve_file_check_stored,
     .check = header_check_dv},
};

// ---------------------------------------------------------------------------------------------
// Flash video: tags, each followed by the size of the tag before it.

// The data size of the last tag read is kept in the record's scratch value.
int flv_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    while (w.visible(pos, 15)) {
        const platform::ByteView tag = w.at(pos);
        const uint32_t previous = tag.be32(0);
        if (!(pos < w.H && previous == 0) && previous != uint64_t(rec.check_scratch) + 11)
            return DATA_CHECK_ERROR;
        const uint32_t size = uint32_t(tag.u8(5)) << 16 | uint32_t(tag.u8(6)) << 8 | tag.u8(7);
        rec.check_scratch = size;
        if (tag.u8(4) >= 64 || size == 0 || tag.u8(12) || tag.u8(13) || tag.u8(14)) {
            pos += 4;
            return DATA_CHECK_STOP;
        }
        pos += uint64_t(size) + 15;
    }
    return DATA_CHECK_CONTINUE;
}

// The tags start after the header, whose size the header gives.
int header_check_flv(const header_check_input& in, file_recovery& rec)
{
    rec.check_scratch = 0;
    return (in.buffer.u8(4) & 0xFA) == 0;
}

constexpr carve_signature flv_signatures[] = {
    {.value = "FLV\x01"sv,
     .tests = {be32(5) >= 9},
     .size = expected(be32(5)),
     .data_check = flv_data_check,
     .file_check = carve_file_check_by_size,
     .check = header_check_flv},
};

// ---------------------------------------------------------------------------------------------
// Matroska and other EBML files.

// An EBML number at b: its length (1 plus the leading zero bits of its first byte) and value;
// false when the first byte is 0 or the bytes are too few.
bool ebmlNumber(platform::ByteView b, uint64_t& length, uint64_t& value)
{
    const uint8_t first = b.u8(0);
    if (b.empty() || first == 0)
        return false;
    length = static_cast<uint64_t>(__builtin_clz(first) - 24) + 1;
    if (!b.has(0, length))
        return false;
    value = first & (0xFF >> length);
    for (uint64_t i = 1; i < length; ++i)
        value = value << 8 | b.u8(i);
    return true;
}

int header_check_mkv(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer.sub(0, std::min<uint64_t>(in.buffer.size(), in.buffer_size));
    uint64_t a, s;
    if (!ebmlNumber(b.from(4), a, s) || 4 + a >= in.buffer_size)
        return 0;
    const uint64_t c = 4 + a + s;
    if (c + 4 >= in.buffer_size || !b.equals(c, "\x18\x53\x80\x67", 4))
        return 0;
    uint64_t d, e;
    if (!ebmlNumber(b.from(c + 4), d, e))
        return 0;
    if (e == (uint64_t(1) << (7 * d)) - 1) // all bits set: the size is not known
        e = 0;
    if (s < 2)
        return 0;
    const platform::ByteView body = b.sub(4 + a, s);
    std::string_view docType;
    bool found = false;
    for (uint64_t p = 0; p + 2 <= s && !found; ++p) {
        if (body.u8(p) != 0x42 || body.u8(p + 1) != 0x82)
            continue;
        uint64_t l, n;
        if (!ebmlNumber(body.from(p + 2), l, n) || !body.has(p + 2 + l, n))
            return 0;
        docType = std::string_view(reinterpret_cast<const char*>(body.data() + p + 2 + l), static_cast<size_t>(n));
        found = true;
    }
    if (!found)
        return 0;
    carve_clear_record(rec);
    rec.extension = docType == "matroska" ? "mkv" : docType == "webm" ? "webm" : "ebml";
    if (e != 0) {
        rec.expected_size = c + 4 + d + e;
        rec.data_check = carve_data_check_by_size;
        rec.file_check = carve_file_check_by_size;
    }
    return 1;
}

constexpr carve_signature mkv_signatures[] = {{.value = "\x1A\x45\xDF\xA3"sv, .check = header_check_mkv}};

// ---------------------------------------------------------------------------------------------
// ASF: the header object and the objects inside it.

constexpr std::string_view kAsfFileProperties = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view kAsfStreamProperties = "\x91\x07\xDC\xB7\xB7\xA9\xCF\x11\x8E\xE6\x00\xC0\x0C\x20\x53\x65"sv;
constexpr std::string_view kAsfAudioMedia = "\x40\x9E\x69\xF8\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;
constexpr std::string_view kAsfVideoMedia = "\xC0\xEF\x19\xBC\x4D\x5B\xCF\x11\xA8\xFD\x00\x80\x5F\x5C\x44\x2B"sv;

int header_check_asf(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const uint64_t headerSize = b.le64(16);
    const uint32_t objects = b.le32(24);
    if (headerSize < 30 || headerSize > in.buffer_size || objects < 4 || !b.has(0, 30))
        return 0;
    const char* extension = "asf";
    uint64_t fileSize = 0;
    int64_t time = 0;
    uint64_t at = 30;
    for (uint32_t n = 0; n < objects && at + 40 < in.buffer_size; ++n) {
        const platform::ByteView o = b.from(at);
        const uint64_t size = o.le64(16);
        if (size < 24) {
            carve_log_printf(8, "header_check_asf object_size too small %llu\n", static_cast<unsigned long long>(size));
            return 0;
        }
        if (o.equals(0, kAsfFileProperties.data(), 16)) {
            if (size < 40 || o.le64(40) < 86)
                return 0;
            fileSize = o.le64(40);
            time = carve_ntfs_time_to_unix(o.le64(48));
        } else if (o.equals(0, kAsfStreamProperties.data(), 16)) {
            if (size < 40)
                return 0;
            if (o.equals(24, kAsfAudioMedia.data(), 16))
                extension = "wma";
            else if (o.equals(24, kAsfVideoMedia.data(), 16))
                extension = "wmv";
        }
        if (size > in.buffer_size)
            break;
        at += size;
    }
    carve_clear_record(rec);
    rec.extension = extension;
    rec.file_time = time;
    if (fileSize) {
        rec.expected_size = fileSize;
        rec.data_check = carve_data_check_by_size;
        rec.file_check = carve_file_check_by_size;
    }
    return 1;
}

constexpr carve_signature asf_signatures[] = {
    {.value = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"sv, .check = header_check_asf},
};

// ---------------------------------------------------------------------------------------------
// MXF: the header partition names the footer partition; the file ends after the KLV packets that
// follow it.

// A BER length at b: 1 to 8 following bytes after 81 to 88, else the byte itself (below 80).
bool berLength(platform::ByteView b, uint64_t& fieldSize, uint64_t& length)
{
    const uint8_t first = b.u8(0);
    if (first < 0x80) {
        fieldSize = 1;
        length = first;
        return true;
    }
    const unsigned n = first & 0x7F;
    if (n == 0 || n > 8 || !b.has(1, n))
        return false;
    fieldSize = 1 + n;
    length = 0;
    for (unsigned i = 0; i < n; ++i)
        length = length << 8 | b.u8(1 + i);
    return true;
}

// A KLV packet: its 16-byte key and BER length, then the value.
uint64_t klvPacket(platform::ByteView klv)
{
    uint64_t field, length;
    if (!klv.equals(0, "\x06\x0E\x2B\x34", 4) || !berLength(klv.from(16), field, length))
        return 0;
    uint64_t size;
    return __builtin_add_overflow(16 + field, length, &size) ? UINT64_MAX : size;
}
constexpr data_check_t mxf_data_check = carve_record_walk<16 + 9, klvPacket>;

int header_check_mxf(const header_check_input& in, file_recovery& rec)
{
    uint64_t field, length;
    if (!berLength(in.buffer.from(16), field, length))
        return 0;
    // No medium reaches a footer offset of 2^62; past it the walk's positions would wrap.
    uint64_t footer;
    if (!in.buffer.readBe64(16 + field + 24, footer) || footer >= uint64_t(1) << 62)
        return 0;
    rec.expected_size = footer;
    return 1;
}

constexpr carve_signature mxf_signatures[] = {
    {.value = "\x06\x0E\x2B\x34\x02\x05\x01\x01\x0D\x01\x02"sv,
     .tests = {u8(13) == 0x02, u8(14) == 0x04},
     .data_check = mxf_data_check,
     .file_check = carve_file_check_by_size,
     .check = header_check_mxf},
};

// ---------------------------------------------------------------------------------------------
// Windows Media Center recordings (a size in 4 KiB pages) and TiVo recordings.

int header_check_wtv(const header_check_input& in, file_recovery& rec)
{
    if (ownFormat(in.current, file_hint_wtv) && in.current.file_size <= 12288 && header_ignored_adv(in.current, rec) == 0)
        return 0;
    return 1;
}

constexpr carve_signature wtv_signatures[] = {
    {.value = "\xB7\xD8\x00\x20\x37\x49\xDA\x11\xA6\x4E\x00\x07\xE9\x5E\xAD\x8D"sv,
     .tests = {le32(92) != 0},
     .size = by_size(le32(92), 0, 4096),
     .check = header_check_wtv},
};

constexpr carve_signature TiVo_signatures[] = {
    {.value = "TiVo\0\x04\0"sv, .tests = {bytes(28, "<?xml "sv)}, .extension = "TiVo",
     .file_check = carve_file_check_stored},
};

// ---------------------------------------------------------------------------------------------
// QuickTime and ISO base media files: a chain of top-level atoms (boxes), each a big-endian
// 4-byte size and a type, the size 1 announcing an 8-byte size after the type.

// The types a file's top level holds.
constexpr std::string_view kTopLevelAtoms[] = {
    "ftyp"sv, "moov"sv, "mdat"sv, "free"sv, "skip"sv, "wide"sv, "pnot"sv, "PICT"sv, "uuid"sv, "meta"sv, "moof"sv,
    "mfra"sv, "styp"sv, "sidx"sv, "ssix"sv, "prft"sv, "emsg"sv, "pdin"sv, "jP  "sv, "jp2h"sv, "jp2c"sv, "jp2i"sv,
    "xml "sv, "uinf"sv,
};

// Bytes of the top-level atom at the start of b; 0 when it is not one.
uint64_t movAtom(platform::ByteView b)
{
    const platform::ByteView type = b.sub(4, 4);
    if (type.empty() ||
        std::none_of(std::begin(kTopLevelAtoms), std::end(kTopLevelAtoms),
                     [&](std::string_view t) { return type.equals(0, t.data(), 4); }))
        return 0;
    const uint64_t size = b.be32(0);
    if (size == 1) {
        uint64_t large;
        return b.readBe64(8, large) && large >= 16 ? large : 0;
    }
    return size >= 8 ? size : 0;
}

constexpr data_check_t mov_data_check = carve_record_walk<16, movAtom>;

// A major brand names the kind of file.
const char* movExtension(platform::ByteView brand)
{
    if (brand.equals(0, "qt  ", 4))
        return "mov";
    if (brand.equals(0, "3gp", 3))
        return "3gp";
    if (brand.equals(0, "3g2", 3))
        return "3g2";
    if (brand.equals(0, "jp2 ", 4))
        return "jp2";
    return "mp4";
}

// The first atom must be one; a file type atom holds its major brand, minor version and whole
// compatible brands, and the fixed atoms have their fixed sizes.
int header_check_mov(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const uint64_t size = movAtom(b);
    if (size == 0)
        return 0;
    if (b.equals(4, "ftyp", 4)) {
        if (size < 16 || size % 4 != 0 || b.be32(0) == 1)
            return 0;
        rec.extension = movExtension(b.sub(8, 4));
    }
    if ((b.equals(4, "wide", 4) && size != 8) || (b.equals(4, "pnot", 4) && size != 20) ||
        (b.equals(4, "jP  ", 4) && size != 12))
        return 0;
    return 1;
}

constexpr carve_signature mov_signatures[] = {
    {.offset = 4, .value = "ftyp"sv, .tests = {printable(8, 11)}, .data_check = mov_data_check, .check = header_check_mov},
    {.offset = 4, .value = "moov"sv, .data_check = mov_data_check, .check = header_check_mov},
    {.offset = 4, .value = "mdat"sv, .data_check = mov_data_check, .check = header_check_mov},
    {.offset = 4, .value = "wide"sv, .data_check = mov_data_check, .check = header_check_mov},
    {.offset = 4, .value = "free"sv, .data_check = mov_data_check, .check = header_check_mov},
    {.offset = 4, .value = "skip"sv, .data_check = mov_data_check, .check = header_check_mov},
    {.offset = 4, .value = "pnot"sv, .data_check = mov_data_check, .check = header_check_mov},
    // A JPEG 2000 file begins with its signature box.
    {.offset = 4, .value = "jP  \r\n\x87\n"sv, .extension = "jp2", .data_check = mov_data_check,
     .check = header_check_mov},
};

// A media data atom alone: sized by its own size field.
int header_check_mdat(const header_check_input& in, file_recovery& rec)
{
    rec.expected_size = movAtom(in.buffer);
    return rec.expected_size != 0;
}

constexpr carve_signature mov_mdat_signatures[] = {
    {.offset = 4, .value = "mdat"sv, .extension = "mdat", .size = by_size_const(0), .check = header_check_mdat},
};

} // namespace

const format_hint file_hint_mpg = {
    .extension = "mpg", .description = "Moving Picture Experts Group video", .signatures = mpg_signatures};
const format_hint file_hint_m2ts = {.extension = "m2ts", .description = "Blu-ray MPEG-2", .signatures = m2ts_signatures};
const format_hint file_hint_ts = {.extension = "ts",
                                  .description = "MPEG transport stream (TS)",
                                  .enabled_by_default = 0,
                                  .signatures = ts_signatures};
const format_hint file_hint_dv = {.extension = "dv", .description = "DIF Digital Video", .signatures = dv_signatures};
const format_hint file_hint_flv = {.extension = "flv", .description = "Macromedia", .signatures = flv_signatures};
const format_hint file_hint_mkv = {.extension = "mkv", .description = "Matroska", .signatures = mkv_signatures};
const format_hint file_hint_asf = {.extension = "asf",
                                   .description = "ASF, WMA, WMV: Advanced Streaming Format used for Audio/Video",
                                   .signatures = asf_signatures};
const format_hint file_hint_mxf = {
    .extension = "mxf", .description = "Material Exchange Format", .signatures = mxf_signatures};
const format_hint file_hint_wtv = {
    .extension = "wtv", .description = "Windows Media Center TV", .signatures = wtv_signatures};
const format_hint file_hint_TiVo = {
    .extension = "TiVo", .description = "TiVo video record", .signatures = TiVo_signatures};

// Carried, never registered.
const format_hint file_hint_mov = {
    .extension = "mov", .description = "mov/mp4/3gp/3g2/jp2", .signatures = mov_signatures};
const format_hint file_hint_mov_mdat = {.extension = "mov/mdat",
                                        .description = "Recover mdat atom as a separate file",
                                        .enabled_by_default = 0,
                                        .signatures = mov_mdat_signatures};
