// Sound files: AIFF, AMR, Sun audio, Core Audio, FLAC, GSM 06.10, RealAudio, ReCycle loops,
// WavPack, Monkey's Audio, Digital Speech Standard and Shorten.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

// Sound ("AIFF", "AIFC") and ILBM pictures share one IFF form.
int header_check_aif(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.equals(8, "AIF", 3) && (in.buffer.u8(11) == 'F' || in.buffer.u8(11) == 'C'))
        rec.extension = "aif";
    else if (in.buffer.equals(8, "ILBMBMHD", 8))
        rec.extension = "iff";
    else
        return 0;
    return 1;
}

constexpr carve_signature aif_signatures[] = {
    {.value = "FORM"sv, .tests = {be32(4) >= 4}, .size = by_size(be32(4), 8), .check = header_check_aif},
};

// Frame sizes with their header byte, by frame type (bits 6-3 of the header): speech modes 0-7,
// comfort noise 8, no data 15; 0 for the types no file holds.
constexpr uint8_t kAmrFrameSize[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};

uint64_t amr_frame_length(platform::ByteView f)
{
    const uint8_t b = f.u8(0);
    if ((b & 0x83) != 0 || (b == 0 && f.u8(1) == 0 && f.u8(2) == 0 && f.u8(3) == 0))
        return 0;
    return kAmrFrameSize[(b >> 3) & 15];
}

int header_check_amr(const header_check_input& in, file_recovery&)
{
    uint32_t first;
    return in.buffer.readBe32(6, first) && (in.buffer.u8(6) & 0x83) == 0 && first != 0;
}

constexpr carve_signature amr_signatures[] = {
    {.value = "#!AMR\n"sv,
     .size = expected_const(6),
     .data_check = carve_record_walk<4, amr_frame_length>,
     .file_check = carve_file_check_by_size,
     .check = header_check_amr},
};

// Header size, data size (all ones: unknown, so no size) and the encoding and channels.
int header_check_au(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.equals(8, "\xFF\xFF\xFF\xFF", 4))
        return 1;
    const uint64_t size = uint64_t(in.buffer.be32(4)) + in.buffer.be32(8);
    if (size < 111)
        return 0;
    rec.expected_size = size;
    rec.data_check = carve_data_check_by_size;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature au_signatures[] = {
    {.value = ".snd"sv,
     .tests = {be32(4) >= 24, be32(12) >= 1, be32(12) <= 27, be32(20) >= 1, be32(20) <= 256},
     .min_size = 111,
     .check = header_check_au},
};

// Chunks of a type, a big-endian 8-byte size and the data, from the description chunk at 8. A
// type that is not four printable characters (zeros, other data), or a chunk that would take the
// file past the format's largest size (text read as a chunk), is past the file's last chunk; a
// size of -1 (data up to the end of the file) leaves no size.
int caf_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    while (w.visible(pos, 12)) {
        const platform::ByteView chunk = w.at(pos);
        for (size_t i = 0; i < 4; ++i)
            if (chunk.u8(i) < 0x20 || chunk.u8(i) > 0x7E)
                return DATA_CHECK_STOP;
        const int64_t size = static_cast<int64_t>(chunk.be64(4));
        if (size < 0) {
            rec.data_check = nullptr;
            rec.file_check = nullptr;
            return DATA_CHECK_STOP;
        }
        if (static_cast<uint64_t>(size) + 12 > file_hint_caf.max_size - std::min(pos, file_hint_caf.max_size))
            return DATA_CHECK_STOP;
        pos += static_cast<uint64_t>(size) + 12;
    }
    return DATA_CHECK_CONTINUE;
}

constexpr carve_signature caf_signatures[] = {
    {.value = "caff\0\x01\0\0desc"sv,
     .tests = {u8(12) < 0x80},
     .min_size = 20,
     .size = expected_const(8),
     .data_check = caf_data_check,
     .file_check = carve_file_check_by_size},
};

// The stream-info block's header and length; nothing gives the file's end.
int header_check_flac(const header_check_input& in, file_recovery& rec)
{
    if (!in.buffer.has(5, 3))
        return 0;
    rec.min_size = 4 + (uint64_t(in.buffer.be16(5)) << 8 | in.buffer.u8(7));
    return 1;
}

constexpr carve_signature flac_signatures[] = {
    {.value = "fLaC\0"sv, .extension = "flc", .check = header_check_flac},
    {.value = "fLaC\x80"sv, .extension = "flc", .check = header_check_flac},
};

constexpr uint64_t kGsmFrame = 33;

bool gsm_frame_start(uint8_t b) { return (b & 0xF0) == 0xD0; }
uint64_t gsm_frame_length(platform::ByteView f) { return gsm_frame_start(f.u8(0)) ? kGsmFrame : 0; }

// Raw frames of 33 bytes, each beginning with a byte D0 to DF: every frame start in the first
// block (as far as the bytes reach, at least three) must be one. A header inside a GSM file that
// is being reported is one of its frames.
int header_check_gsm(const header_check_input& in, file_recovery& rec)
{
    const uint64_t block = rec.block_size;
    if (block == 0)
        return 0;
    uint64_t frames = 0;
    for (uint64_t at = 0; at < block && in.buffer.has(at, 1); at += kGsmFrame, ++frames)
        if (!gsm_frame_start(in.buffer.u8(at)))
            return 0;
    if (frames < 3)
        return 0;
    if (in.current.stat && in.current.stat->hint == &file_hint_gsm) {
        carve_note_skipped_header(&rec);
        return 0;
    }
    return 1;
}

// One signature per first byte D0 to DF.
constexpr std::string_view kGsmFrameStarts = "\xD0\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xDA\xDB\xDC\xDD\xDE\xDF"sv;
constexpr auto gsm_signatures = [] {
    std::array<carve_signature, 16> rows{};
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = {.value = kGsmFrameStarts.substr(i, 1),
                   .min_size = kGsmFrame,
                   .data_check = carve_record_walk<kGsmFrame, gsm_frame_length>,
                   .file_check = carve_file_check_by_size,
                   .check = header_check_gsm};
    return rows;
}();

// Versions 3 and 4 keep their header and data lengths in different places.
int header_check_ra(const header_check_input& in, file_recovery& rec)
{
    if (!in.buffer.has(0, 22))
        return 0;
    if (in.buffer.u8(5) == 3)
        rec.expected_size = uint64_t(in.buffer.be16(6)) + in.buffer.be32(18) + 8;
    else if (in.buffer.u8(5) == 4 && in.buffer.equals(8, ".ra4", 4))
        rec.expected_size = uint64_t(in.buffer.be16(18)) + in.buffer.be32(12) + 40;
    else
        return 0;
    return 1;
}

constexpr carve_signature ra_signatures[] = {
    {.value = ".ra\xFD"sv, .tests = {u8(4) == 0}, .size = by_size_const(0), .check = header_check_ra},
};
constexpr carve_signature rx2_signatures[] = {
    {.value = "CAT "sv, .tests = {bytes(8, "REX2HEAD"sv), be32(4) >= 4}, .size = by_size(be32(4), 8)},
};

// Blocks ("wvpk" and the block's length after its first 8 bytes), then an ID3v1 tag ("TAG", 128
// bytes) and an APE tag ("APETAGEX", its length after its 32-byte header) in any order.
int wv_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    while (w.visible(pos, 8)) {
        const platform::ByteView unit = w.at(pos);
        if (unit.equals(0, "wvpk", 4)) {
            pos += uint64_t(unit.le32(4)) + 8;
        } else if (unit.equals(0, "TAG", 3)) {
            pos += 128;
        } else if (unit.equals(0, "APETAGEX", 8)) {
            if (!w.visible(pos, 16))
                return DATA_CHECK_CONTINUE;
            pos += uint64_t(unit.le32(12)) + 32;
        } else {
            return pos > w.F ? DATA_CHECK_CONTINUE : DATA_CHECK_STOP;
        }
    }
    return DATA_CHECK_CONTINUE;
}

// The first block (index 0) is at least a 32-byte header long; the file holds at least that
// block, so a file of one block is found too.
int header_check_wv(const header_check_input& in, file_recovery& rec)
{
    const uint32_t block = in.buffer.le32(4) + 8;
    if (block < 32)
        return 0;
    rec.min_size = block - 1;
    return 1;
}

constexpr carve_signature wv_signatures[] = {
    {.value = "wvpk"sv,
     .tests = {le32(16) == 0},
     .data_check = wv_data_check,
     .file_check = carve_file_check_by_size,
     .check = header_check_wv},
};

// Before version 3.98 the header follows the signature; later a descriptor of length D comes
// first and the header after it, both within the bytes given.
int header_check_ape(const header_check_input& in, file_recovery&)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(0, 28))
        return 0;
    if (b.le16(4) < 3980) {
        const uint16_t channels = b.le16(10);
        return (channels == 1 || channels == 2) && b.le32(12) != 0 && b.le32(24) != 0;
    }
    const uint64_t descriptor = b.le32(8);
    const uint32_t headerData = b.le32(20);
    if (descriptor < 52 || descriptor >= in.buffer_size || (headerData >= 1 && headerData <= 23) ||
        descriptor + 24 >= in.buffer_size || !b.has(descriptor + 18, 2))
        return 0;
    const uint16_t channels = b.le16(descriptor + 18);
    return channels == 1 || channels == 2;
}

constexpr carve_signature ape_signatures[] = {
    {.value = "MAC "sv, .check = header_check_ape},
};

// Dictation files carry their recording time as twelve digits at 38.
int header_check_dss(const header_check_input& in, file_recovery& rec)
{
    for (uint64_t at = 38; at <= 61; ++at)
        if (!in.buffer.has(at, 1) || in.buffer.u8(at) < '0' || in.buffer.u8(at) > '9')
            return 0;
    rec.file_time = carve_parse_date_short(in.buffer.from(38));
    return 1;
}

constexpr carve_signature ds2_signatures[] = {
    {.value = "\x03" "ds2"sv, .min_size = 512, .check = header_check_dss},
};
constexpr carve_signature dss_signatures[] = {
    {.value = "\x02" "dss"sv, .min_size = 898, .check = header_check_dss},
};
constexpr carve_signature shn_signatures[] = {
    {.value = "ajkg\x02"sv},
};
constexpr carve_signature rm_signatures[] = {
    {.value = ".RMF\0\0\0\x12\0"sv, .tests = {be32(14) >= 3}},
};

} // namespace

const format_hint file_hint_aif = {
    .extension = "aif", .description = "Audio Interchange File Format", .signatures = aif_signatures};
const format_hint file_hint_amr = {
    .extension = "amr", .description = "Adaptive Multi-Rate", .signatures = amr_signatures};
const format_hint file_hint_au = {.extension = "au", .description = "Sun/NeXT audio data", .signatures = au_signatures};
const format_hint file_hint_caf = {
    .extension = "caf", .description = "Core Audio Format", .signatures = caf_signatures};
const format_hint file_hint_flac = {
    .extension = "flac", .description = "FLAC audio", .max_size = 1572864000, .signatures = flac_signatures};
const format_hint file_hint_gsm = {.extension = "gsm",
                                   .description = "Group Speciale Mobile GSM 06.10",
                                   .enabled_by_default = 0,
                                   .signatures = gsm_signatures};
const format_hint file_hint_ra = {.extension = "ra", .description = "Real Audio", .signatures = ra_signatures};
const format_hint file_hint_rx2 = {
    .extension = "rx2", .description = "Zotope RX 2, Audio Repair Software file", .signatures = rx2_signatures};
const format_hint file_hint_wv = {.extension = "wv",
                                  .description = "WavPack, Hybrid Lossless Wavefile Compressor",
                                  .max_size = 104857600,
                                  .signatures = wv_signatures};
const format_hint file_hint_ape = {
    .extension = "ape", .description = "Monkey's Audio compressed format", .signatures = ape_signatures};
const format_hint file_hint_ds2 = {
    .extension = "ds2", .description = "Digital Speech Standard v2", .signatures = ds2_signatures};
const format_hint file_hint_dss = {
    .extension = "dss", .description = "Digital Speech Standard", .signatures = dss_signatures};
const format_hint file_hint_shn = {
    .extension = "shn", .description = "Shorten audio file", .signatures = shn_signatures};
const format_hint file_hint_rm = {.extension = "rm", .description = "Real Audio", .signatures = rm_signatures};
