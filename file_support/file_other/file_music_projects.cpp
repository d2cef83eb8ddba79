// Music programs' songs, sessions and scores, MIDI files and tracker modules: Cubase, Ableton
// Live, Logic, FL Studio, Guitar Pro, Impulse Tracker, Finale, PowerTab, Pro Tools, Reason, Cool
// Edit, Sibelius, TuxGuitar, VirtualDJ, Yamaha and FastTracker II.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr carve_signature all_signatures[] = {
    {.value = "\x00\x00\x00\x48\x00\x00\x06\x04"sv, .min_size = 122},
};
constexpr carve_signature als_signatures[] = {
    {.value = "\xAB\x1E\x56\x78\x03"sv,
     .tests = {bytes(11, "\x0CLiveDocument"sv)},
     .file_check = carve_file_check_stored},
};
constexpr carve_signature exs_signatures[] = {
    {.value = "\x01\x01\x00\x00\x28\x00\x00\x00"sv, .tests = {bytes(16, "TBOS"sv)}},
};
// A header chunk of 6 bytes, then the data chunk and its length.
constexpr carve_signature flp_signatures[] = {
    {.value = "FLhd\x06\0\0\0"sv, .tests = {bytes(14, "FLdt"sv), le32(18) != 0}, .size = by_size(le32(18), 22)},
};

// Versions 4 and 5 ("v4.", "v5.").
int header_check_gp5(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.u8(22) != '.')
        return 0;
    if (in.buffer.u8(21) == '5') {
        rec.file_check = carve_file_check_stored;
        return 1;
    }
    if (in.buffer.u8(21) == '4') {
        rec.extension = "gp4";
        return 1;
    }
    return 0;
}

constexpr carve_signature gp5_signatures[] = {
    {.value = "\x18" "FICHIER GUITAR PRO v"sv, .check = header_check_gp5},
};
constexpr carve_signature gpx_signatures[] = {
    {.value = "BCFZ"sv, .tests = {bytes(8, "\x68\x48\x68\xCD\x4C\x00\x01\x80"sv)}},
};
constexpr carve_signature it_signatures[] = {
    {.value = "IMPM"sv, .tests = {le32(58) == 0}},
};
constexpr carve_signature logic_signatures[] = {
    {.value = "\xAB\xC0\x47\x13\x05\x17\x00\x15\x00\x04\x00\x24"sv},
};
constexpr carve_signature lso_signatures[] = {
    {.value = "\x13\x47\xC0\xAB\x17\x05\x15\x00\x03\x00\x24\x00\x24\x00"sv, .file_check = carve_file_check_stored},
};

// Track chunks ("MTrk" and a big-endian length) after the 14-byte header chunk.
int mid_data_check(platform::ByteView buffer, file_recovery& rec)
{
    return carve_walk_marked_units(buffer, rec, "MTrk", be32(4), 8);
}

constexpr carve_signature mid_signatures[] = {
    {.value = "MThd\0\0\0\x06"sv,
     .tests = {be16(8) <= 2, be16(10) != 0},
     .size = expected_const(14),
     .data_check = mid_data_check,
     .file_check = carve_file_check_stored},
};
constexpr carve_signature mus_signatures[] = {
    {.value = "ENIGMA BINARY FILE"sv, .min_size = 18, .file_check = carve_file_check_stored},
};
constexpr carve_signature ptb_signatures[] = {
    {.value = "ptab"sv, .tests = {le16(4) >= 1, le16(4) <= 4}},
};
// Byte 18 tells Pro Tools 5 sessions from later ones.
constexpr carve_signature ptf_signatures[] = {
    {.value = "\x03" "0010111100101011\0"sv,
     .tests = {u8(18) == 5, bytes(45, "Pro Tools"sv)},
     .extension = "ptx"},
    {.value = "\x03" "0010111100101011\0"sv, .tests = {u8(18) == 1}},
};
constexpr carve_signature rns_signatures[] = {
    {.value = "Propellerheads Reason Song File"sv},
};
constexpr carve_signature ses_signatures[] = {
    {.value = "COOLNESS"sv},
};
constexpr carve_signature sib_signatures[] = {
    {.value = "\x0FSIBELIUS"sv},
};
// The title's length (27) and the title in UTF-16LE.
constexpr carve_signature tg_signatures[] = {
    {.value = utf16le<"\x1BTuxGuitar File Format - 1.2">()},
};
constexpr carve_signature vdj_signatures[] = {
    {.value = "VDJ\0\0\0\0\0\x24\0\0\0"sv},
};

// The kind of data at 6 gives the extension: all, song, pattern or arpeggio.
int header_check_x4a(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (b.equals(6, "SONG", 4))
        rec.extension = "x4s";
    else if (b.equals(6, "PATT", 4) && b.equals(9, "TERN", 4))
        rec.extension = "x4p";
    else if (b.equals(6, "ARPEGGIO", 8))
        rec.extension = "x4g";
    return 1;
}

constexpr carve_signature x4a_signatures[] = {
    {.offset = 48,
     .value = "YSFC\xFF\xFF\xFF\xFF"sv,
     .tests = {bytes(16, "Ver 01.0"sv)},
     .min_size = 512,
     .file_check = carve_file_check_stored,
     .check = header_check_x4a},
};
constexpr carve_signature xm_signatures[] = {
    {.value = "Extended Module: "sv, .min_size = 365, .file_check = carve_file_check_stored},
};

} // namespace

const format_hint file_hint_all = {
    .extension = "all", .description = "Cubase Song file: .all", .max_size = 52428800, .signatures = all_signatures};
const format_hint file_hint_als = {
    .extension = "als", .description = "Ableton Live Sets", .max_size = 104857600, .signatures = als_signatures};
const format_hint file_hint_exs = {
    .extension = "exs", .description = "Apple Logic", .max_size = 1048576, .signatures = exs_signatures};
const format_hint file_hint_flp = {.extension = "flp", .description = "Fruity Loop", .signatures = flp_signatures};
const format_hint file_hint_gp5 = {.extension = "gp5", .description = "Guitar Pro 4 & 5", .signatures = gp5_signatures};
const format_hint file_hint_gpx = {.extension = "gpx", .description = "Guitar Pro 6", .signatures = gpx_signatures};
const format_hint file_hint_it = {.extension = "it", .description = "Impulse Tracker", .signatures = it_signatures};
const format_hint file_hint_logic = {
    .extension = "logic", .description = "Apple Logic Studio", .signatures = logic_signatures};
const format_hint file_hint_lso = {
    .extension = "lso", .description = "Logic Platinum File", .signatures = lso_signatures};
const format_hint file_hint_mid = {.extension = "mid",
                                   .description = "MIDI Musical Instrument Digital Interface",
                                   .max_size = 52428800,
                                   .signatures = mid_signatures};
const format_hint file_hint_mus = {
    .extension = "mus", .description = "Finale Music Score", .signatures = mus_signatures};
const format_hint file_hint_ptb = {
    .extension = "ptb", .description = "PowerTab", .max_size = 10485760, .signatures = ptb_signatures};
const format_hint file_hint_ptf = {
    .extension = "ptf", .description = "Pro Tools session File", .signatures = ptf_signatures};
const format_hint file_hint_rns = {
    .extension = "rns", .description = "Reason Audio File", .signatures = rns_signatures};
const format_hint file_hint_ses = {
    .extension = "ses", .description = "Cool Edit/Adobe Audition session", .signatures = ses_signatures};
const format_hint file_hint_sib = {.extension = "sib", .description = "Sibelius", .signatures = sib_signatures};
const format_hint file_hint_tg = {.extension = "tg", .description = "Tux Guitar 1.2", .signatures = tg_signatures};
const format_hint file_hint_vdj = {.extension = "vdj", .description = "VirtualDJ", .signatures = vdj_signatures};
const format_hint file_hint_x4a = {.extension = "x4a", .description = "Yamaha-YSFC", .signatures = x4a_signatures};
const format_hint file_hint_xm = {
    .extension = "xm", .description = "FastTrackerII Extended Module", .signatures = xm_signatures};
