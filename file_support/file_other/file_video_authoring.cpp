// Disc-authoring and editing files of video: Blu-ray and AVCHD index, clip and playlist files, DVD
// video manager and title sets, Pinnacle Studio, Roxio Creator and Vegas projects.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

// The end tag of the project's document element in UTF-16LE, and the line end after it.
constexpr std::string_view kAxpFooter = utf16le<"</VFNGDocument>\r\n">();
static_assert(kAxpFooter.size() == 34);

// The footer is searched from where it could end in the new bytes, never before the file.
int axp_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    const uint64_t n = kAxpFooter.size();
    for (uint64_t i = w.H - std::min(w.F, n); i + n < buffer.size(); ++i) {
        if (buffer.u8(i) == '<' && buffer.equals(i, kAxpFooter.data(), n)) {
            rec.expected_size = w.F + i + n - w.H;
            return DATA_CHECK_STOP;
        }
    }
    rec.expected_size = w.F + w.H;
    return DATA_CHECK_CONTINUE;
}

// A byte-order mark and the UTF-16 XML declaration, a line end and the document element's start
// tag.
constexpr std::string_view kAxpHeader = "\xFF\xFE<\0?\0x\0m\0l\0 \0v\0e\0r\0s\0i\0o\0n\0=\0\"\0" "1\0.\0" "0\0\"\0 \0e\0n\0c\0o\0d\0i\0n\0g\0=\0\"\0"
              "U\0T\0F\0-\0" "1\0" "6\0\"\0?\0>\0\r\0\n\0<\0V\0F\0N\0G\0D\0o\0c\0u\0m\0e\0n\0t\0>\0"sv;
static_assert(kAxpHeader.size() == 112);

constexpr carve_signature axp_signatures[] = {
    {.value = kAxpHeader,
     .data_check = axp_data_check,
     .file_check = carve_file_check_by_size},
};

constexpr carve_signature bdm_signatures[] = {{.value = "INDX0100"sv}, {.value = "MOBJ0100"sv}};
constexpr carve_signature cpi_signatures[] = {{.value = "HDMV0100"sv}};
constexpr carve_signature mpl_signatures[] = {{.value = "MPLS0100"sv}};

constexpr carve_signature gi_signatures[] = {
    {.value = "\xDA\xDA\xFE\xFE\0\x06\x1C\x04\0\x04\0\0"sv, .size = by_size(le64(12), 20)},
};

// The last sector of the information file, counted from its first.
constexpr carve_signature ifo_signatures[] = {
    {.value = "DVDVIDEO-VMG"sv, .size = by_size(be32(28), 2048, 2048)},
    {.value = "DVDVIDEO-VTS"sv, .size = by_size(be32(28), 2048, 2048)},
};

constexpr carve_signature veg_signatures[] = {
    {.value = "riff."sv, .tests = {le32(16) >= 20}, .size = by_size(le32(16))},
};

} // namespace

const format_hint file_hint_axp = {.extension = "axp", .description = "Pinnacle Studio", .signatures = axp_signatures};
const format_hint file_hint_bdm = {.extension = "bdm", .description = "AVHCD index", .signatures = bdm_signatures};
const format_hint file_hint_cpi = {.extension = "cpi", .description = "AVCHD Clip Information", .signatures = cpi_signatures};
const format_hint file_hint_mpl = {.extension = "mpl", .description = "AVHCD playlist", .signatures = mpl_signatures};
const format_hint file_hint_gi = {.extension = "gi", .description = "Roxio Creator", .signatures = gi_signatures};
const format_hint file_hint_ifo = {
    .extension = "ifo", .description = "DVD Video manager or title set", .signatures = ifo_signatures};
const format_hint file_hint_veg = {.extension = "veg", .description = "Sony Vegas", .signatures = veg_signatures};
