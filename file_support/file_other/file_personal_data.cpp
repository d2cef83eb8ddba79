// Mail, contacts, messages and genealogy: address books, nickname caches, Incredimail, Messenger
// logs, Nokia text messages, Personal Ancestral File, Ahnenblatt and Heredis.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// Records of "LJ", a type byte, a zero byte and the record's length (big-endian, at least 8); the
// walk starts at the second record.
uint64_t ab_record_length(platform::ByteView r)
{
    if (!r.equals(0, "LJ", 2) || r.u8(3) != 0)
        return 0;
    const uint64_t n = r.be32(4);
    return n >= 8 ? n : 0;
}

constexpr carve_signature ab_signatures[] = {
    {.value = "LJ"sv,
     .tests = {one_of(u8(2), {0x0A, 0x1A}), u8(3) == 0, be32(4) >= 8},
     .size = expected(be32(4)),
     .data_check = carve_record_walk<8, ab_record_length>,
     .file_check = carve_file_check_by_size},
};
constexpr carve_signature nk2_signatures[] = {
    {.value = "\x0D\xF0\xAD\xBA\x0A\x00\x00\x00"sv},
};
constexpr carve_signature imb_signatures[] = {
    {.offset = 1, .value = "\x00\x00\x00Incredimail "sv, .min_size = 16},
};
constexpr carve_signature sqm_signatures[] = {
    {.value = "MSQMx\0"sv},
};
constexpr carve_signature vmg_signatures[] = {
    {.value = utf16le<"BEGIN:VMSG\nVERSION:1">()},
};
constexpr carve_signature paf_signatures[] = {
    {.value = "500\0" "500\0" "PAF"sv},
};
constexpr carve_signature ahn_signatures[] = {
    {.offset = 8, .value = "AHNENBLATT"sv, .tests = {bytes(0, "dbf\0"sv)}},
};
constexpr carve_signature hr9_signatures[] = {
    {.value = "\xC0\xDE\xCA\xFE\x00\x00\x00\x00Heredis\x99\x20"sv},
};

} // namespace

const format_hint file_hint_ab = {.extension = "ab", .description = "MAC Address Book", .signatures = ab_signatures};
const format_hint file_hint_nk2 = {
    .extension = "nk2", .description = "Outlook Nickfile", .max_size = 104857600, .signatures = nk2_signatures};
const format_hint file_hint_imb = {.extension = "imb", .description = "Incredimail", .signatures = imb_signatures};
const format_hint file_hint_sqm = {.extension = "sqm",
                                   .description = "Windows Live Messenger Log File",
                                   .max_size = 104857600,
                                   .signatures = sqm_signatures};
const format_hint file_hint_vmg = {
    .extension = "vmg", .description = "Nokia Text Message", .signatures = vmg_signatures};
const format_hint file_hint_paf = {
    .extension = "paf", .description = "Personal Ancestral File", .signatures = paf_signatures};
const format_hint file_hint_ahn = {.extension = "ahn", .description = "Ahnenblatt", .signatures = ahn_signatures};
const format_hint file_hint_hr9 = {
    .extension = "hr9", .description = "Heredis - Genealogy", .signatures = hr9_signatures};
