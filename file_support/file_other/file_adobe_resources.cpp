// Resources of Adobe's picture editors: colour books, duotone options, layer styles, brushes,
// custom shapes and tool presets.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr carve_signature acb_signatures[] = {
    {.value = "8BCB\0\x01\x0B"sv},
};
constexpr carve_signature ado_signatures[] = {
    {.offset = 44, .value = "\x05" "Black\0\0"sv, .tests = {u8(0) == 0, u8(1) == 1}},
};
constexpr carve_signature asl_signatures[] = {
    {.value = "\0\x02" "8BSL\0\x03\0"sv},
};

// A brush file is a series of sections: "8BIM", a 4-byte key, a big-endian length, its bytes.
constexpr std::string_view kSection = "8BIM"sv;

int abr_data_check(platform::ByteView buffer, file_recovery& rec)
{
    return carve_walk_marked_units(buffer, rec, kSection, be32(8), 12);
}

// The sections among the first bytes must all be sections; the file is at least its first one.
int header_check_abr(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (in.buffer_size < 12)
        return 0;
    for (uint64_t at = 4; at < in.buffer_size - 12 && at < 500;) {
        uint32_t length;
        if (!b.equals(at, kSection.data(), kSection.size()) || !b.readBe32(at + 8, length))
            return 0;
        at += 12 + uint64_t(length);
    }
    rec.min_size = rec.expected_size = uint64_t(b.be32(12)) + 16;
    rec.data_check = abr_data_check;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature abr_signatures[] = {
    {.offset = 2, .value = "\0\x02" "8BIMsamp\0"sv, .check = header_check_abr},
};
constexpr carve_signature csh_signatures[] = {
    {.value = "cush\0\0\0\x02\0\0"sv},
};
constexpr carve_signature tpl_signatures[] = {
    {.value = "8BTP\0\0\0"sv},
};

} // namespace

const format_hint file_hint_acb = {
    .extension = "acb", .description = "Adobe Color Book", .max_size = 104857600, .signatures = acb_signatures};
const format_hint file_hint_ado = {
    .extension = "ado", .description = "Adobe Duotone Options", .signatures = ado_signatures};
const format_hint file_hint_asl = {.extension = "asl", .description = "Adobe Layer Style", .signatures = asl_signatures};
const format_hint file_hint_abr = {.extension = "abr", .description = "Adobe Brush", .signatures = abr_signatures};
const format_hint file_hint_csh = {
    .extension = "csh", .description = "Adobe Custom shapes", .signatures = csh_signatures};
const format_hint file_hint_tpl = {.extension = "tpl", .description = "Adobe Tool Preset", .signatures = tpl_signatures};
