// Bitmap and scanned-page pictures: BPG, Netpbm, XV thumbnails, PCX, PICT, WinSpec, Mikron,
// ZoomBrowser thumbnails, PaperPort, GraphPrism and DjVu (and the records of PNG, BMP, GIF and
// JPEG, which the picture handlers find instead).
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// A BPG number: 7-bit groups, most significant first, ended by a byte with its top bit clear,
// after five bytes, or where the bytes end.
uint64_t bpgNumber(platform::ByteView b, size_t limit, size_t& pos)
{
    uint64_t v = 0;
    for (int i = 0; i < 5 && pos < limit; ++i) {
        const uint8_t c = b.u8(pos++);
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80))
            break;
    }
    return v;
}

int header_check_bpg(const header_check_input& in, file_recovery& rec)
{
    const size_t limit = std::min<size_t>(in.buffer_size, in.buffer.size());
    size_t pos = 6;
    const uint64_t width = bpgNumber(in.buffer, limit, pos);
    const uint64_t height = bpgNumber(in.buffer, limit, pos);
    const uint64_t length = bpgNumber(in.buffer, limit, pos);
    if (width == 0 || height == 0)
        return 0;
    // Picture data running to the end of the file: the format's largest size.
    rec.expected_size = length ? pos + length : 8388608;
    return 1;
}

constexpr carve_signature bpg_signatures[] = {
    {.value = "BPG\xFB"sv, .size = by_size_const(0), .check = header_check_bpg},
};

// Only files whose magic is followed by a comment line.
constexpr carve_signature pnm_signatures[] = {
    {.value = "P1\n# "sv, .tests = {printable(5, 7)}, .extension = "pbm"},
    {.value = "P2\n# "sv, .tests = {printable(5, 7)}, .extension = "pgm"},
    {.value = "P3\n# "sv, .tests = {printable(5, 7)}, .extension = "ppm"},
    {.value = "P4\n# "sv, .tests = {printable(5, 7)}, .extension = "pbm"},
    {.value = "P5\n# "sv, .tests = {printable(5, 7)}, .extension = "pgm"},
    {.value = "P6\n# "sv, .tests = {printable(5, 7)}, .extension = "ppm"},
};

constexpr carve_signature xv_signatures[] = {
    {.value = "P7 332\n"sv, .tests = {printable(7, 9)}},
};

// The window's corners in order and the bytes per line even.
int header_check_pcx(const header_check_input& in, file_recovery&)
{
    const platform::ByteView b = in.buffer;
    return b.le16(4) <= b.le16(8) && b.le16(6) <= b.le16(10) && (b.le16(64) & 1) == 0;
}

constexpr carve_signature pcx_signatures[] = {
    {.value = "\x0A"sv,
     .tests = {u8(1) <= 5, u8(1) != 1, one_of(u8(2), {0, 1}), one_of(u8(3), {1, 4, 8, 24}), u8(62) == 0,
               le16(64) != 0, zeros(72, 73), zeros(126, 127)},
     .check = header_check_pcx},
};

// A version-2 picture after its 512-byte file header: its frame (top, left, bottom, right) must
// enclose an area and the header opcode's data begin with version -1 (or -2, extended). The
// picture's size field keeps only the low 16 bits of its size, so it gives a least size.
int header_check_pct(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(512, 18))
        return 0;
    const auto coordinate = [&](uint64_t at) { return static_cast<int16_t>(b.be16(at)); };
    if (coordinate(518) <= coordinate(514) || coordinate(520) <= coordinate(516))
        return 0;
    if (b.be16(528) != 0xFFFF && b.be16(528) != 0xFFFE)
        return 0;
    rec.min_size = b.be16(512);
    return 1;
}

// A WinSpec file: a 4100-byte header whose last word is 0x5555, then frames of x by y values of
// the header's data type.
int header_check_spe(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(4098, 2) || b.le16(4098) != 0x5555)
        return 0;
    uint64_t valueBytes;
    switch (b.le16(108)) {
    case 0: // 32-bit float
    case 1: // 32-bit integer
    case 8: // 32-bit unsigned
        valueBytes = 4;
        break;
    case 2: // 16-bit integer
    case 3: // 16-bit unsigned
        valueBytes = 2;
        break;
    case 5: // 64-bit float
        valueBytes = 8;
        break;
    case 6: // 8-bit unsigned
        valueBytes = 1;
        break;
    default:
        return 0;
    }
    const uint64_t x = b.le16(42), y = b.le16(656);
    const int32_t frames = static_cast<int32_t>(b.le32(1446));
    if (x == 0 || y == 0 || frames < 1)
        return 0;
    uint64_t data;
    if (__builtin_mul_overflow(x * y * valueBytes, uint64_t(frames), &data) || __builtin_add_overflow(data, 4100, &data))
        data = UINT64_MAX;
    rec.expected_size = data;
    return 1;
}

// Signatures beyond the looked-up offsets: registered, never found.
constexpr carve_signature pct_signatures[] = {
    {.offset = 522, .value = "\x00\x11\x02\xFF\x0C\x00"sv, .file_check = carve_file_check_stored,
     .check = header_check_pct},
};
constexpr carve_signature spe_signatures[] = {
    {.offset = 2996, .value = "\x67\x45\x23\x01"sv, .size = by_size_const(0), .check = header_check_spe},
};

constexpr carve_signature sit_signatures[] = {
    {.value = "7100 3.3D 7100"sv},
};
constexpr carve_signature info_signatures[] = {
    {.value = "\x7A\x62\x65\x78\x04\x00\x00\x4C\x00\x00\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00"sv},
};
constexpr carve_signature max_signatures[] = {
    {.value = "ViGFk"sv},
};
constexpr carve_signature pzf_signatures[] = {
    {.value = "PCFFGRA4"sv, .file_check = carve_file_check_stored},
};

// The announced length must leave the file within the format's largest size.
int header_check_djv(const header_check_input&, file_recovery& rec)
{
    return rec.expected_size <= file_hint_djv.max_size;
}

constexpr carve_signature djv_signatures[] = {
    {.value = "AT&TFORM"sv, .tests = {be32(8) != 0}, .size = by_size(be32(8), 12), .check = header_check_djv},
};

} // namespace

const format_hint file_hint_bpg = {.extension = "bpg",
                                   .description = "Better Portable Graphics image",
                                   .max_size = 8388608,
                                   .signatures = bpg_signatures};
const format_hint file_hint_pnm = {
    .extension = "pnm", .description = "Netpbm (PBM/PGM/PPM)", .signatures = pnm_signatures};
const format_hint file_hint_xv = {.extension = "xv", .description = "XV thumbnail image", .signatures = xv_signatures};
const format_hint file_hint_pcx = {.extension = "pcx", .description = "PCX bitmap image", .signatures = pcx_signatures};
const format_hint file_hint_pct = {.extension = "pct", .description = "Macintosh Picture", .signatures = pct_signatures};
const format_hint file_hint_spe = {
    .extension = "spe", .description = "WinSpec bitmap image", .signatures = spe_signatures};
const format_hint file_hint_sit = {.extension = "sit", .description = "Mikron image", .signatures = sit_signatures};
const format_hint file_hint_info = {
    .extension = "info", .description = "ZoomBrowser Thumbnail info", .signatures = info_signatures};
const format_hint file_hint_max = {.extension = "max", .description = "PaperPort", .signatures = max_signatures};
const format_hint file_hint_pzf = {.extension = "pzf", .description = "GraphPrism 4", .signatures = pzf_signatures};
const format_hint file_hint_djv = {
    .extension = "djv", .description = "DjVu", .max_size = 209715200, .signatures = djv_signatures};

// Carried, never registered.
const format_hint file_hint_png = {
    .extension = "png", .description = "Portable/JPEG/Multiple-Image Network Graphics"};
const format_hint file_hint_bmp = {.extension = "bmp", .description = "BMP bitmap image"};
const format_hint file_hint_gif = {.extension = "gif", .description = "Graphic Interchange Format"};
const format_hint file_hint_jpg = {.extension = "jpg", .description = "JPG picture"};
