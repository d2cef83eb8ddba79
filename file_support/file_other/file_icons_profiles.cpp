// Apple icon images and colour profiles (and the Windows icon record, which the picture handlers
// find instead).
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

// The element types an icon file may begin with.
constexpr std::string_view kIconTypes[] = {
    "ICON"sv, "ICN#"sv, "icm#"sv, "icm4"sv, "icm8"sv, "ics#"sv, "ics4"sv, "ics8"sv, "is32"sv,
    "s8mk"sv, "icl4"sv, "icl8"sv, "il32"sv, "l8mk"sv, "ich#"sv, "ich4"sv, "ich8"sv, "ih32"sv,
    "h8mk"sv, "it32"sv, "t8mk"sv, "icp4"sv, "icp5"sv, "icp6"sv, "ic07"sv, "ic08"sv, "ic09"sv,
    "ic10"sv, "ic11"sv, "ic12"sv, "ic13"sv, "ic14"sv, "TOC "sv, "icnV"sv,
};

// The first element fits the file and is of a known type.
int header_check_icns(const header_check_input& in, file_recovery&)
{
    const platform::ByteView b = in.buffer;
    if (uint64_t(b.be32(4)) < uint64_t(b.be32(12)) + 8)
        return 0;
    const platform::ByteView type = b.sub(8, 4);
    return std::any_of(std::begin(kIconTypes), std::end(kIconTypes),
                       [&](std::string_view t) { return type.equals(0, t.data(), t.size()); });
}

constexpr carve_signature icns_signatures[] = {
    {.value = "icns"sv, .tests = {be32(4) >= 8, be32(12) >= 8}, .size = by_size(be32(4)), .check = header_check_icns},
};

constexpr carve_signature icc_signatures[] = {
    {.offset = 36,
     .value = "acsp"sv,
     .tests = {be32(0) >= 128, zeros(10, 11), zeros(100, 127)},
     .size = by_size(be32(0))},
};

} // namespace

const format_hint file_hint_icns = {
    .extension = "icns", .description = "Apple Icon Image", .signatures = icns_signatures};
const format_hint file_hint_icc = {.extension = "icc", .description = "Color profiles", .signatures = icc_signatures};

// Carried, never registered.
const format_hint file_hint_ico = {.extension = "ico", .description = "Windows Icon"};
