// 3D models and printing: LightWave, Maya, Blender, Cinema 4D, Binvox, STL, ZBrush, HyperMesh,
// SketchUp and Zortrax.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// "LWO" models and "LXO" scenes share one IFF form.
int header_check_lxo(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.equals(9, "WO", 2))
        rec.extension = "lwo";
    else if (in.buffer.equals(9, "XO", 2))
        rec.extension = "lxo";
    else
        return 0;
    return 1;
}

constexpr carve_signature lxo_signatures[] = {
    {.value = "FORM"sv, .tests = {be32(4) >= 3, u8(8) == 'L'}, .size = by_size(be32(4), 8), .check = header_check_lxo},
};

constexpr carve_signature mb_signatures[] = {
    {.offset = 8,
     .value = "MayaFOR4"sv,
     .tests = {bytes(0, "FOR4"sv), be32(4) >= 8},
     .min_size = 16,
     .size = by_size(be32(4), 8)},
    {.offset = 8,
     .value = "MAYAFOR4"sv,
     .tests = {bytes(0, "FOR4"sv), be32(4) >= 8},
     .min_size = 16,
     .size = by_size(be32(4), 8)},
    {.offset = 8, .value = "MPLEFOR4"sv, .tests = {bytes(0, "FOR4"sv)}, .extension = "mp", .min_size = 16},
};

// Blocks of a 4-byte code, a length in the file's byte order, the old pointer and two 4-byte
// fields, up to and including the block "ENDB"; one walk per pointer size and byte order.
template <uint64_t kHeader, bool kBigEndian>
int blend_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    while (w.visible(rec.expected_size, kHeader)) {
        const platform::ByteView unit = w.at(rec.expected_size);
        if (unit.equals(0, "ENDB", 4)) {
            rec.expected_size += kHeader;
            return DATA_CHECK_STOP;
        }
        rec.expected_size += uint64_t(kBigEndian ? unit.be32(4) : unit.le32(4)) + kHeader;
    }
    return DATA_CHECK_CONTINUE;
}

// Byte 7 gives the pointer size ("_" 4 bytes, "-" 8), byte 8 the byte order ("v" little-endian).
int header_check_blend(const header_check_input& in, file_recovery& rec)
{
    const bool wide = in.buffer.u8(7) == '-';
    const bool little = in.buffer.u8(8) == 'v';
    rec.data_check = wide ? (little ? blend_data_check<24, false> : blend_data_check<24, true>)
                          : (little ? blend_data_check<20, false> : blend_data_check<20, true>);
    return 1;
}

constexpr carve_signature blend_signatures[] = {
    {.value = "BLENDER"sv,
     .tests = {one_of(u8(7), {'_', '-'})},
     .size = expected_const(12),
     .file_check = carve_file_check_by_size,
     .check = header_check_blend},
};

constexpr carve_signature c4d_signatures[] = {
    {.value = "QC4DC4D6"sv},
};
constexpr carve_signature binvox_signatures[] = {
    {.value = "#binvox 1\ndim "sv},
};

// A binary model: its 80-byte title ends in a zero byte at 64 or before, then blanks only.
int header_check_stl(const header_check_input& in, file_recovery&)
{
    const platform::ByteView title = in.buffer.sub(0, 80);
    if (title.size() != 80)
        return 0;
    size_t zero = 0;
    while (zero < 80 && title.u8(zero) != 0)
        ++zero;
    if (zero > 64)
        return 0;
    for (size_t i = zero + 1; i < 80; ++i)
        if (title.u8(i) != ' ')
            return 0;
    return 1;
}

// 50 bytes per triangle after the title and the triangle count.
constexpr carve_signature stl_signatures[] = {
    {.value = "solid "sv, .size = by_size(le32(80), 84, 50), .check = header_check_stl},
};

constexpr carve_signature zpr_signatures[] = {
    {.value = "ZBrush File."sv, .tests = {bytes(76, "RPZ"sv)}},
};
constexpr carve_signature hm_signatures[] = {
    {.value = "\0\0\0\0\0\0\0\0\0\0\x14\x40\x1F\x8B\x08\0\0\0\0\0\0\x0B\xED"sv},
};
// "SketchUp Model" in UTF-16LE after its marker.
constexpr carve_signature skp_signatures[] = {
    {.value = "\xFF\xFE\xFF\x0ES\0k\0e\0t\0c\0h\0U\0p\0 \0M\0o\0d\0e\0l\0"sv},
};
constexpr carve_signature zcode_signatures[] = {
    {.value = "ZCode\0\0\0"sv},
};

} // namespace

const format_hint file_hint_lxo = {.extension = "lxo", .description = "lxo/lwo 3d model", .signatures = lxo_signatures};
const format_hint file_hint_mb = {.extension = "mb", .description = "Maya", .signatures = mb_signatures};
const format_hint file_hint_blend = {.extension = "blend", .description = "blender", .signatures = blend_signatures};
const format_hint file_hint_c4d = {.extension = "c4d", .description = "Cinema 4d", .signatures = c4d_signatures};
const format_hint file_hint_binvox = {
    .extension = "binvox", .description = "Binvox Voxel File", .signatures = binvox_signatures};
const format_hint file_hint_stl = {
    .extension = "stl", .description = "Stereolithography CAD (Binary format)", .signatures = stl_signatures};
const format_hint file_hint_zpr = {.extension = "zpr", .description = "ZBrush", .signatures = zpr_signatures};
const format_hint file_hint_hm = {
    .extension = "hm", .description = "HyperMesh, structural analysis software", .signatures = hm_signatures};
const format_hint file_hint_skp = {
    .extension = "skp", .description = "SketchUp", .max_size = 10485760, .signatures = skp_signatures};
const format_hint file_hint_zcode = {
    .extension = "zcode", .description = "Zortrax 3D printing", .signatures = zcode_signatures};
