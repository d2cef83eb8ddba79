// Scientific, film and medical images: FITS, DPX, DICOM and NIS-Elements.
#include "file_support/file_other/carve_module.h"

#include <cstring>

namespace {

using namespace carve;

constexpr uint64_t kFitsBlock = 2880;
constexpr uint64_t kFitsCard = 80;

uint64_t saturatingMul(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}
uint64_t saturatingAdd(uint64_t a, uint64_t b)
{
    uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}
// x raised to a whole number of FITS blocks.
uint64_t blocks(uint64_t x) { return x > UINT64_MAX - kFitsBlock ? UINT64_MAX : (x + kFitsBlock - 1) / kFitsBlock * kFitsBlock; }

bool keyword(platform::ByteView card, const char* name) { return card.equals(0, name, std::strlen(name)); }

// A card's number: after its "=", blanks and a minus sign skipped, then its decimal digits.
uint64_t cardValue(platform::ByteView card)
{
    size_t i = 0;
    while (i < kFitsCard && card.u8(i) != '=')
        ++i;
    for (++i; i < kFitsCard && card.u8(i) == ' ';)
        ++i;
    if (i < kFitsCard && card.u8(i) == '-')
        ++i;
    uint64_t v = 0;
    for (; i < kFitsCard - 1 && card.u8(i) >= '0' && card.u8(i) <= '9'; ++i)
        v = saturatingAdd(saturatingMul(v, 10), card.u8(i) - '0');
    return v;
}

struct FitsHeader {
    uint64_t count = 1;  // bytes of the data unit
    uint64_t length = 0; // bytes of the header unit seen
};

// The cards of one header from start while a whole card lies inside b: the END card ends the header.
FitsHeader fits_parse_header_cards(platform::ByteView b, uint64_t start, file_recovery& rec)
{
    FitsHeader h;
    uint64_t at = start;
    for (; at + kFitsCard < b.size(); at += kFitsCard) {
        const platform::ByteView card = b.sub(at, kFitsCard);
        if (keyword(card, "END ")) {
            h.length = at + kFitsCard - start;
            return h;
        }
        if (keyword(card, "BITPIX")) {
            const uint64_t bits = cardValue(card);
            h.count = saturatingMul(h.count, bits < 8 ? 1 : bits / 8);
        } else if (keyword(card, "NAXIS ")) {
            if (cardValue(card) == 0)
                h.count = 0;
        } else if (keyword(card, "NAXIS")) {
            h.count = saturatingMul(h.count, cardValue(card));
        } else if (keyword(card, "CREA_DAT") && card.u8(8) == '=') {
            const void* quote = std::memchr(card.data(), '\'', kFitsCard);
            const size_t q = quote ? static_cast<const uint8_t*>(quote) - card.data() : kFitsCard;
            if (q <= 59)
                rec.file_time = carve_parse_date_separated(card.from(q + 1));
        }
    }
    h.length = at - start;
    return h;
}

// The extension units that follow the primary one, each a header and its data.
int fits_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    while (w.visible(pos, 8) && w.at(pos).equals(0, "XTENSION", 8)) {
        const FitsHeader h = fits_parse_header_cards(buffer, w.H + pos - w.F, rec);
        if (h.count == 0) {
            rec.data_check = nullptr;
            rec.file_check = nullptr;
            return DATA_CHECK_CONTINUE;
        }
        pos = saturatingAdd(pos, saturatingAdd(blocks(h.length), blocks(h.count)));
    }
    // A unit not yet in view may still be an extension.
    return w.visible(pos, 8) ? DATA_CHECK_STOP : DATA_CHECK_CONTINUE;
}

// The primary header is read as far as the readable bytes reach: its axis lengths follow the
// first three cards.
int header_check_fits(const header_check_input& in, file_recovery& rec)
{
    const FitsHeader h = fits_parse_header_cards(in.buffer, 0, rec);
    if (h.count == 0)
        return 1;
    rec.expected_size = saturatingAdd(blocks(h.length), blocks(h.count == 1 ? 0 : h.count));
    rec.data_check = fits_data_check;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature fits_signatures[] = {
    {.value = "SIMPLE  ="sv, .extension = "fts", .min_size = 2880, .check = header_check_fits},
};

// Versions 1.0 and 2.0 of the format; the size is in the file's byte order ("XPDS" files are
// little-endian).
int header_check_dpx(const header_check_input& in, file_recovery& rec)
{
    if (!in.buffer.equals(8, "V1.0", 4) && !in.buffer.equals(8, "V2.0", 4))
        return 0;
    if (rec.expected_size < 19)
        return 0;
    rec.file_time = carve_parse_date_separated(in.buffer.from(136));
    return 1;
}

constexpr carve_signature dpx_signatures[] = {
    {.value = "SDPX"sv, .size = by_size(be32(16)), .check = header_check_dpx},
    {.value = "XPDS"sv, .size = by_size(le32(16)), .check = header_check_dpx},
};

constexpr carve_signature dcm_signatures[] = {
    {.offset = 128, .value = "DICM\x02\0\0\0UL"sv},
};
constexpr carve_signature nd2_signatures[] = {
    {.offset = 16, .value = "ND2 FILE SIGNATURE CHUNK NAME01!Ver"sv, .tests = {digit(51)}},
};

} // namespace

const format_hint file_hint_fits = {
    .extension = "fits", .description = "Flexible Image Transport System", .signatures = fits_signatures};
const format_hint file_hint_dpx = {.extension = "dpx",
                                   .description = "Cineon image file/SMTPE DPX",
                                   .max_size = 10485760,
                                   .signatures = dpx_signatures};
const format_hint file_hint_dcm = {.extension = "dcm",
                                   .description = "Digital Imaging and Communications in Medicine (DICOM)",
                                   .signatures = dcm_signatures};
const format_hint file_hint_nd2 = {.extension = "nd2", .description = "NIS-Elements", .signatures = nd2_signatures};
