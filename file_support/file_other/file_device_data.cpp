// Data files of devices and special-purpose programs: DINO tickets, broadcast interface modules,
// DriftBox and FRWD sports computers, Final Cut Pro, iTunes databases, Mensura, sonar data,
// Presto, weecast and Wink.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr carve_signature bin_signatures[] = {
    {.offset = 6,
     .value = "\x07\0\x07\x09TaTickets"sv,
     .tests = {le32(2) >= 65},
     .extension = "Ticket.bin",
     .min_size = 65,
     .size = by_size(le32(2))},
};
constexpr carve_signature bim_signatures[] = {
    {.value = "\0\x1F\x01\x34urn:schemas-professionalDisc"sv},
};

// The "[HEADER]" line starts within the first 512 bytes.
int header_check_dbn(const header_check_input& in, file_recovery&)
{
    for (uint64_t at = 0; at <= 504; ++at)
        if (in.buffer.equals(at, "[HEADER]", 8))
            return 1;
    return 0;
}

constexpr carve_signature dbn_signatures[] = {
    {.value = "File created on "sv, .check = header_check_dbn},
};
constexpr carve_signature fcp_signatures[] = {
    {.value = "\xA2KeyG"sv},
};
constexpr carve_signature fwd_signatures[] = {
    {.value = "FRWD0120"sv},
};
constexpr carve_signature itu_signatures[] = {
    {.value = "mhbd\x68\0\0\0"sv, .tests = {le32(8) >= 12}, .min_size = 104, .size = by_size(le32(8))},
};
constexpr carve_signature msa_signatures[] = {
    {.value = "\xFB\xFF\xFF\xFF"sv, .tests = {u8(19) == '@'}, .size = by_size(le32(4))},
    {.value = "\xFC\xFF\xFF\xFF"sv, .tests = {u8(19) == '@'}, .size = by_size(le32(4))},
};
constexpr carve_signature pds_signatures[] = {
    {.value = "\x0C\0\x08\0\0\0\0\0\0\0\0\0\0\x02\0\0\x04[HEADER]"sv},
};
// Past the offsets the index looks up: a scan never meets it.
constexpr carve_signature pzh_signatures[] = {
    {.offset = 2500, .value = "\0\0\x01" "8.0\0\x02\x05\x03"sv, .min_size = 2510},
};
constexpr carve_signature wee_signatures[] = {
    {.value = "WEEX!\x01\0"sv,
     .tests = {u8(26) == 0x0A, bytes(27, "onMetaData"sv)},
     .file_check = carve_file_check_stored}, // footer "WEEX!" 01 00
};
constexpr carve_signature wnk_signatures[] = {
    {.value = "RPKWI\x02"sv},
};

} // namespace

const format_hint file_hint_bin = {.extension = "bin", .description = "DINO", .signatures = bin_signatures};
const format_hint file_hint_bim = {.extension = "bim", .description = "Broadcast Interface Module", .signatures = bim_signatures};
const format_hint file_hint_dbn = {.extension = "dbn", .description = "DriftBox", .signatures = dbn_signatures};
const format_hint file_hint_fcp = {.extension = "fcp", .description = "Final Cut Pro", .signatures = fcp_signatures};
const format_hint file_hint_fwd = {.extension = "fwd", .description = "FRWD Sports Computer", .signatures = fwd_signatures};
const format_hint file_hint_itu = {.extension = "itu", .description = "iTunes", .signatures = itu_signatures};
const format_hint file_hint_msa = {
    .extension = "msa", .description = "Mensura", .enabled_by_default = 0, .signatures = msa_signatures};
const format_hint file_hint_pds = {.extension = "pds", .description = "Reson - Sonar Data", .signatures = pds_signatures};
const format_hint file_hint_pzh = {.extension = "pzh", .description = "Presto", .signatures = pzh_signatures};
const format_hint file_hint_wee = {.extension = "wee", .description = "weecast", .signatures = wee_signatures};
const format_hint file_hint_wnk = {.extension = "wnk", .description = "Wink", .signatures = wnk_signatures};
