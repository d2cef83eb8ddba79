// Bitmap and scanned-page pictures: BPG, Netpbm, XV thumbnails, PCX, PICT, WinSpec, Mikron,
// ZoomBrowser thumbnails, PaperPort, GraphPrism and DjVu.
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

// Signatures beyond the looked-up offsets: registered, never found.
constexpr carve_signature pct_signatures[] = {
    {.offset = 522, .value = "\x00\x11\x02\xFF\x0C\x00"sv},
};
constexpr carve_signature spe_signatures[] = {
    {.offset = 2996, .value = "\x67\x45\x23\x01"sv},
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
