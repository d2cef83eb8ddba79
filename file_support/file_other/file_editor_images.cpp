// Documents of picture editors: OpenCanvas, Paint Shop Pro and GIMP (and the Photoshop records,
// which the picture handlers find instead).
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

bool chunkName(platform::ByteView b)
{
    if (b.size() < 4 || b.u8(0) != 'O')
        return false;
    for (int i = 1; i < 4; ++i)
        if (b.u8(i) < 'A' || b.u8(i) > 'Z')
            return false;
    return true;
}

// Chunks of an "O" and three capitals, a 4-byte length and that many bytes, from the start.
int oci_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    while (w.visible(rec.expected_size, 8)) {
        const platform::ByteView unit = w.at(rec.expected_size);
        if (!chunkName(unit))
            return DATA_CHECK_STOP;
        rec.expected_size += uint64_t(unit.le32(4)) + 8;
    }
    return DATA_CHECK_CONTINUE;
}

int header_check_oci(const header_check_input& in, file_recovery&)
{
    const uint64_t chunk = uint64_t(in.buffer.le32(4)) + 8;
    return chunk + 8 > in.buffer_size || chunkName(in.buffer.from(chunk));
}

constexpr carve_signature oci_signatures[] = {
    {.value = "OPIM0\0\0\0"sv,
     .size = expected_const(0),
     .data_check = oci_data_check,
     .file_check = carve_file_check_by_size,
     .check = header_check_oci},
};

constexpr carve_signature wpb_signatures[] = {
    {.value = "WPB2\0\0\0\0"sv},
};

constexpr std::string_view kPspBlock = "\x7E\x42\x4B\x00"sv;

// Blocks of the marker, a 2-byte id and a 4-byte length, after the 36-byte file header.
int psp_data_check(platform::ByteView buffer, file_recovery& rec)
{
    return carve_walk_marked_units(buffer, rec, kPspBlock, le32(6), 10);
}

// Files before major version 4 are not walked.
int header_check_psp(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.le16(32) > 3) {
        rec.expected_size = 36;
        rec.data_check = psp_data_check;
        rec.file_check = carve_file_check_by_size;
    }
    return 1;
}

constexpr carve_signature psp_signatures[] = {
    {.value = "Paint Shop Pro Image File\n\x1A\0\0\0\0\0"sv, .tests = {bytes(36, kPspBlock)}, .check = header_check_psp},
};

constexpr std::array<carve_test, 8> xcf_tests = {u8(13) == 0, le32(14) != 0, le32(18) != 0, be32(22) <= 2};
constexpr carve_signature xcf_signatures[] = {
    {.value = "gimp xcf file"sv, .tests = xcf_tests},
    {.value = "gimp xcf v001"sv, .tests = xcf_tests},
    {.value = "gimp xcf v002"sv, .tests = xcf_tests},
};

} // namespace

const format_hint file_hint_oci = {.extension = "oci", .description = "OpenCanvas Image", .signatures = oci_signatures};
const format_hint file_hint_wpb = {.extension = "wpb", .description = "OpenCanvas", .signatures = wpb_signatures};
const format_hint file_hint_psp = {
    .extension = "psp", .description = "Paint Shop Pro Image File", .signatures = psp_signatures};
const format_hint file_hint_xcf = {
    .extension = "xcf", .description = "Gimp XCF File", .max_size = 1073741824, .signatures = xcf_signatures};

// Carried, never registered.
const format_hint file_hint_psd = {.extension = "psd", .description = "Adobe Photoshop Image"};
const format_hint file_hint_psb = {.extension = "psb", .description = "Adobe Photoshop Image"};
