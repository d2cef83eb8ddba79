// Layout, desktop-publishing and vector-drawing documents: InDesign, QuarkXPress, FreeHand,
// Affinity Designer and ConceptDraw.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr uint64_t kInddPage = 4096;

// Two master pages at 0 and 4096; the one with the larger sequence number describes the file.
int header_check_indd(const header_check_input& in, file_recovery& rec)
{
    if (in.current.stat && in.current.stat->hint == &file_hint_indd && header_ignored_adv(in.current, rec) == 0)
        return 0;
    const platform::ByteView b = in.buffer;
    uint64_t first, second;
    if (!b.readLe64(264, first) || !b.readLe64(kInddPage + 264, second))
        return 0;
    const uint64_t page = first > second ? 0 : kInddPage;
    uint32_t pages;
    if (!b.readLe32(page + 280, pages) || pages == 0)
        return 0;
    const uint8_t order = b.u8(page + 24);
    if (order != 1 && order != 2)
        return 0;
    rec.expected_size = uint64_t(pages) * kInddPage;
    return 1;
}

// Sized only by a page walk over a written file.
constexpr carve_signature indd_signatures[] = {
    {.value = "\x06\x06\xED\xF5\xD8\x1D\x46\xE5\xBD\x31\xEF\xE7\xFE\x74\xB7\x1D" "DOCUMENT"sv,
     .extension = "ind",
     .file_check = carve_file_check_stored,
     .check = header_check_indd},
};

constexpr carve_signature qxd_signatures[] = {
    {.value = "XPR3"sv, .min_size = 4},
    {.offset = 2, .value = "IIXPR3"sv, .extension = "qxp", .min_size = 8},
    {.offset = 2, .value = "MMXPR3"sv, .extension = "qxp", .min_size = 8},
};

constexpr carve_signature fh5_signatures[] = {
    {.value = "AGD1\xBE\xB8\xBB\xCE"sv,
     .tests = {be32(8) >= 12},
     .min_size = 4096,
     .size = expected(be32(8)),
     .file_check = carve_file_check_stored},
};
constexpr carve_signature fh10_signatures[] = {
    {.value = "\x1C\x01\0\0\x02\0\x04\x1C\x01\x14\0\x02\0\x14\x1C\x01\x16\0\x02\0\x08\x1C\x01\x1E\0\x0A" "FreeHand10"sv,
     .extension = "fh1",
     .min_size = 4096},
};

int header_check_afdesign(const header_check_input& in, file_recovery& rec)
{
    return in.buffer.readLe64(32, rec.min_size);
}

constexpr carve_signature afdesign_signatures[] = {
    {.value = "\0\xFFKA"sv, .tests = {bytes(8, "nsrP"sv)}, .check = header_check_afdesign},
};

// The first byte tells the ConceptDraw document kind.
int header_check_cdt(const header_check_input& in, file_recovery& rec)
{
    switch (in.buffer.u8(0)) {
    case 0xEF: rec.extension = "cdd"; break;
    case 0xEE: rec.extension = "cdl"; break;
    default: rec.extension = "cdt"; break;
    }
    return 1;
}

constexpr carve_signature cdt_signatures[] = {
    {.offset = 12, .value = "CONCEPT"sv, .check = header_check_cdt},
};

} // namespace

const format_hint file_hint_indd = {.extension = "indd", .description = "InDesign File", .signatures = indd_signatures};
const format_hint file_hint_qxd = {
    .extension = "qxd", .description = "QuarkXpress Document", .signatures = qxd_signatures};
const format_hint file_hint_fh5 = {
    .extension = "fh5", .description = "Macromedia Freehand 5", .signatures = fh5_signatures};
const format_hint file_hint_fh10 = {
    .extension = "fh10", .description = "Macromedia Freehand 10", .signatures = fh10_signatures};
const format_hint file_hint_afdesign = {
    .extension = "afdesign", .description = "afdesign", .signatures = afdesign_signatures};
const format_hint file_hint_cdt = {
    .extension = "cdt", .description = "cdl/cdt/cdd Concept Draw", .signatures = cdt_signatures};
