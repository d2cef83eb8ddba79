// Cutting-machine and embroidery designs: Silhouette Studio and Tajima.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr carve_signature studio_signatures[] = {
    {.value = "silhouette04;"sv, .min_size = 65, .size = by_size(le32(14), 77)},
};

// Three bytes per stitch after the 512-byte header; the stitch count is the header's "ST:" field.
int header_check_dst(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    size_t i = 23;
    while (i < b.size() && (b.u8(i) == ' ' || (b.u8(i) >= '\t' && b.u8(i) <= '\r')))
        ++i;
    uint64_t count = 0;
    // The field is seven characters; more digits than any count has cannot be a count.
    for (int digits = 0; i < b.size() && b.u8(i) >= '0' && b.u8(i) <= '9' && digits < 18; ++i, ++digits)
        count = count * 10 + (b.u8(i) - '0');
    rec.expected_size = count * 3 + 512;
    return 1;
}

constexpr carve_signature dst_signatures[] = {
    {.offset = 19,
     .value = "\rST:"sv,
     .tests = {bytes(0, "LA:"sv), bytes(30, "\rCO:"sv)},
     .size = by_size_const(0),
     .check = header_check_dst},
};

} // namespace

const format_hint file_hint_studio = {
    .extension = "studio", .description = "Silhouette Cameo cutting machine", .signatures = studio_signatures};
const format_hint file_hint_dst = {.extension = "dst", .description = "Tajima", .signatures = dst_signatures};
