// Game saves, game projects and console ROM images: Diablo II, Skyrim, Fallout 4, Assassin's
// Creed II, GTA San Andreas, Terraria, The Games Factory, Multimedia Fusion, Game Maker, and
// Famicom Disk System, NES and Nintendo DS images.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr carve_signature d2s_signatures[] = {
    {.value = "\x55\xAA\x55\xAA\x60\0\0\0"sv, .tests = {le32(8) >= 20}, .size = by_size(le32(8))},
};
constexpr carve_signature ess_signatures[] = {
    {.value = "TESV_SAVEGAME"sv},
};
constexpr carve_signature fos_signatures[] = {
    {.value = "FO4_SAVEGAM"sv, .min_size = 16},
};
// "ACII" in UTF-16LE.
constexpr carve_signature save_signatures[] = {
    {.offset = 8, .value = "A\0C\0I\0I\0"sv},
};
constexpr carve_signature xsv_signatures[] = {
    {.offset = 20, .value = "BLOCKL\xDC\x1D\x64"sv, .size = by_size_const(202772)},
};
constexpr carve_signature plr_signatures[] = {
    {.value = "\x0F\x77\x67\xFE\xB1\x4A\xB2\xEF\xFC\x6A\x9B\x4B\x78\x5B\xF4\x56"sv, .size = by_size_const(1856)},
};

// Terraria's file type: a map, a world or a player.
constexpr carve_signature wld_signatures[] = {
    {.offset = 1, .value = "\0\0\0relogic"sv, .tests = {u8(11) == 1}, .extension = "map"},
    {.offset = 1, .value = "\0\0\0relogic"sv, .tests = {u8(11) == 2}},
    {.offset = 1, .value = "\0\0\0relogic"sv, .tests = {u8(11) == 3}, .extension = "plr"},
};

constexpr carve_signature gam_signatures[] = {
    {.value = "GAPP\x07\x02"sv},
};
constexpr carve_signature mfa_signatures[] = {
    {.value = "MMF2\x04\0\0\0"sv, .file_check = carve_file_check_stored}, // footer "!DNE!"
};

// Game Maker by the version after the marker.
#define GM_VERSION(bytes, ext) {.value = "\x91\xD5\x12\0" bytes "\0\0"sv, .extension = ext}
constexpr carve_signature gm_signatures[] = {
    GM_VERSION("\x2A\x03", "gm81"), GM_VERSION("\x20\x03", "gmk"), GM_VERSION("\xBE\x02", "gmk"),
    GM_VERSION("\xBD\x02", "gmk"),  GM_VERSION("\x6C\x02", "gmk"), GM_VERSION("\x58\x02", "gm6"),
    GM_VERSION("\x12\x02", "gmd"),  GM_VERSION("\x08\x02", "gmd"), GM_VERSION("\xFE\x01", "gmd"),
    GM_VERSION("\xF4\x01", "gmd"),  GM_VERSION("\xAE\x01", "gmd"),
};
#undef GM_VERSION

// 65500 bytes per disk side after the 16-byte header.
constexpr carve_signature fds_signatures[] = {
    {.value = "FDS\x1A"sv, .min_size = 16, .size = by_size(u8(4), 16, 65500)},
};

// A header, a 512-byte trainer when flag 6 says so, then the program and character banks. An
// iNES 2.0 header keeps the high bits of both counts in byte 9, or an exponent and a multiplier
// where such a nibble is 0xF.
uint64_t nesBanks(uint8_t low, uint8_t high, uint64_t unit, bool nes2)
{
    if (!nes2 || high == 0)
        return low * unit;
    if (high != 0x0F)
        return (uint64_t(high) << 8 | low) * unit;
    const unsigned exponent = low >> 2;
    return exponent < 48 ? (uint64_t(1) << exponent) * ((low & 3) * 2 + 1) : UINT64_MAX / 4;
}

int header_check_nes(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(0, 16))
        return 0;
    const bool nes2 = (b.u8(7) & 0x0C) == 0x08;
    rec.expected_size = 16 + ((b.u8(6) & 0x04) ? 512 : 0) + nesBanks(b.u8(4), b.u8(9) & 0x0F, 16384, nes2) +
                        nesBanks(b.u8(5), b.u8(9) >> 4, 8192, nes2);
    return 1;
}

constexpr carve_signature nes_signatures[] = {
    {.value = "NES\x1A"sv, .min_size = 16, .size = by_size_const(0), .check = header_check_nes},
};

constexpr carve_signature nds_signatures[] = {
    {.offset = 192,
     .value = "\x24\xFF\xAE\x51\x69\x9A"sv,
     .tests = {le32(12) != 0x4A52544E}, // game code "NTRJ"
     .min_size = 384},
};

} // namespace

const format_hint file_hint_d2s = {.extension = "d2s", .description = "Diablo II", .signatures = d2s_signatures};
const format_hint file_hint_ess = {.extension = "ess", .description = "Skyrim Savegame", .signatures = ess_signatures};
const format_hint file_hint_fos = {.extension = "fos", .description = "Fallout 4 Savegame", .signatures = fos_signatures};
const format_hint file_hint_save = {.extension = "save", .description = "Assassin's Creed II", .signatures = save_signatures};
const format_hint file_hint_xsv = {
    .extension = "xsv", .description = "XBOX GTA San Andreas Save File", .signatures = xsv_signatures};
const format_hint file_hint_plr = {.extension = "plr", .description = "Terraria Player File", .signatures = plr_signatures};
const format_hint file_hint_wld = {.extension = "wld", .description = "Terraria world", .signatures = wld_signatures};
const format_hint file_hint_gam = {.extension = "gam", .description = "Games Factory", .signatures = gam_signatures};
const format_hint file_hint_mfa = {
    .extension = "mfa", .description = "The Games Factory Multimedia Fusion Files", .signatures = mfa_signatures};
const format_hint file_hint_gm = {.extension = "gm*", .description = "Game Maker (4.3 - 8.1)", .signatures = gm_signatures};
const format_hint file_hint_fds = {.extension = "fds",
                                   .description = "fwNES Disk Image (with header)",
                                   .enabled_by_default = 0,
                                   .signatures = fds_signatures};
const format_hint file_hint_nes = {
    .extension = "nes", .description = "iNES/iNES 2.0 ROM image", .enabled_by_default = 0, .signatures = nes_signatures};
const format_hint file_hint_nds = {
    .extension = "nds", .description = "Nintendo DS Game ROM Image", .signatures = nds_signatures};
