// Instrument and measurement data: MATLAB, flow cytometry (FCS 3.0), Didson sonar, HDF4, RT60
// indexes, PRTG monitoring data and fuel-injection tuning files.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

// Level 5 MAT-files end their 128-byte header with the version and the byte-order mark.
constexpr carve_signature mat_signatures[] = {
    {.value = "MATLAB "sv, .tests = {one_of(be32(124), {0x0001494D, 0x01004D49})}},
};

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// An 8-character header field: leading blanks, then digits to the end; anything else reads as 0.
uint64_t fcs_field(platform::ByteView header, uint64_t at)
{
    const platform::ByteView f = header.sub(at, 8);
    if (f.empty())
        return 0;
    size_t i = 0;
    while (i < 8 && f.u8(i) == ' ')
        ++i;
    uint64_t v = 0;
    for (; i < 8; ++i) {
        const uint8_t c = f.u8(i);
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// A keyword value from at up to end: leading blanks, digits, ended by the delimiter or a blank
// after a digit; anything else reads as 0.
uint64_t fcs_keyword_value(platform::ByteView b, uint64_t at, uint64_t end, uint8_t delimiter)
{
    while (at < end && b.u8(at) == ' ')
        ++at;
    uint64_t v = 0;
    for (bool digits = false; at < end; ++at) {
        const uint8_t c = b.u8(at);
        if (c == delimiter || (c == ' ' && digits))
            break;
        if (c < '0' || c > '9')
            return 0;
        if (v > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        v = v * 10 + (c - '0');
        digits = true;
    }
    return v;
}

// The header gives the segments' first and last bytes; an end the header cannot hold (0) may be
// stated by a keyword of the text segment. The file ends after the last segment and its
// 8-character checksum.
int header_check_fcs(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(0, 58))
        return 0;
    const uint64_t textBegin = fcs_field(b, 10), textEnd = fcs_field(b, 18);
    uint64_t dataBegin = fcs_field(b, 26), dataEnd = fcs_field(b, 34);
    uint64_t analysisBegin = fcs_field(b, 42), analysisEnd = fcs_field(b, 50);
    if (textBegin > textEnd || dataBegin > dataEnd || analysisBegin > analysisEnd)
        return 0;
    uint64_t supplementEnd = 0;
    const uint64_t n = std::min<uint64_t>(textEnd, in.buffer_size);
    if ((dataEnd == 0 || analysisEnd == 0) && textBegin < in.buffer_size && n != 0) {
        if (!b.has(0, n))
            return 0;
        const uint8_t delimiter = b.u8(textBegin);
        auto keyword = [&](uint64_t p, std::string_view name) {
            return b.equals(p + 1, name.data(), name.size()) && b.u8(p + 1 + name.size()) == delimiter &&
                   p + 2 + name.size() < n;
        };
        for (uint64_t p = 0; p < n; ++p) {
            if (b.u8(p) != delimiter)
                continue;
            if (keyword(p, "$ENDDATA"))
                dataEnd = fcs_keyword_value(b, p + 10, n, delimiter);
            else if (keyword(p, "$ENDSTEXT"))
                supplementEnd = fcs_keyword_value(b, p + 11, n, delimiter);
            else if (keyword(p, "$ENDANALYSIS"))
                analysisEnd = fcs_keyword_value(b, p + 14, n, delimiter);
        }
    }
    rec.expected_size =
        std::max({saturatingAdd(dataEnd, 9), saturatingAdd(analysisEnd, 9), saturatingAdd(supplementEnd, 9)});
    return 1;
}

constexpr carve_signature fcs_signatures[] = {
    {.value = "FCS3.0"sv, .min_size = 58, .size = by_size_const(0), .check = header_check_fcs},
};

// The acquisition date "yyyy-mm-dd_hhmmss" at 63.
int header_check_ddf(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.u8(67) == '-' && in.buffer.u8(70) == '-' && in.buffer.u8(73) == '_')
        rec.file_time = carve_parse_date_separated_compact(in.buffer.from(63));
    return 1;
}

constexpr carve_signature ddf_signatures[] = {
    {.value = "DDF\x03"sv, .tests = {one_of(le32(16), {48, 96}), le32(24) == 512}, .check = header_check_ddf},
    {.value = "DDF\x04"sv, .tests = {one_of(le32(16), {48, 96}), le32(24) == 512}, .check = header_check_ddf},
    {.value = "DDF\x05"sv,
     .tests = {one_of(le32(16), {48, 64, 96, 128}), le32(24) >= 512, le32(24) <= 4096},
     .check = header_check_ddf},
};
constexpr carve_signature hdf_signatures[] = {
    {.value = "\x0E\x03\x13\x01"sv, .tests = {be16(4) != 0}},
};

// An index of 48-byte records, each beginning with "RT60".
uint64_t rt60_record_length(platform::ByteView r) { return r.equals(0, "RT60", 4) ? 48 : 0; }
constexpr data_check_t idx_data_check = carve_record_walk<4, rt60_record_length>;

// A record inside an index being walked is not a new index.
int header_check_idx(const header_check_input& in, file_recovery&) { return in.current.data_check != idx_data_check; }

constexpr carve_signature idx_signatures[] = {
    {.value = "RT60"sv,
     .tests = {bytes(24, "RT60"sv)},
     .min_size = 48,
     .data_check = idx_data_check,
     .file_check = carve_file_check_by_size,
     .check = header_check_idx},
};
constexpr carve_signature prd_signatures[] = {
    {.value = "\x01\x00\x00\x00\x00\x00\x00\x00"sv,
     .tests = {bytes(13, "\xDB\xE4\x40"sv), bytes(21, "\xDB\xE4\x40"sv)}},
};
constexpr carve_signature gct_signatures[] = {
    {.value = "JLGEN2XFI"sv, .size = by_size_const(2416)},
};
constexpr carve_signature xfi_signatures[] = {
    {.offset = 16, .value = ", Fuel Air Spark Technologies   "sv},
};

} // namespace

const format_hint file_hint_mat = {
    .extension = "mat", .description = "Matlab", .max_size = 10485760, .signatures = mat_signatures};
const format_hint file_hint_fcs = {
    .extension = "fcs", .description = "Flow Cytometry Standard 3.0", .signatures = fcs_signatures};
const format_hint file_hint_ddf = {.extension = "ddf", .description = "Didson Data File", .signatures = ddf_signatures};
const format_hint file_hint_hdf = {
    .extension = "hdf", .description = "Hierarchical Data Format 4", .signatures = hdf_signatures};
const format_hint file_hint_idx = {.extension = "idx", .description = "RT60", .signatures = idx_signatures};
const format_hint file_hint_prd = {.extension = "prd", .description = "Paessler PRTG", .signatures = prd_signatures};
const format_hint file_hint_gct = {
    .extension = "gct", .description = "XFI Electronic Fuel Injection Systems", .signatures = gct_signatures};
const format_hint file_hint_xfi = {
    .extension = "xfi", .description = "XFI Electronic Fuel Injection Systems", .signatures = xfi_signatures};
