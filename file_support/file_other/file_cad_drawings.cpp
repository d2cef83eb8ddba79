// CAD and CAM drawings: AutoCAD, DXF, AutoSketch, CATIA, VectorWorks, AlphaCAM, Rhino, ZeroCad,
// Compucon EOS, Gerber, PCB Wizard and a custom CAD-CAM format.
#include "file_support/file_other/carve_module.h"

#include <cstring>

namespace {

using namespace carve;

constexpr carve_signature dwg_signatures[] = {
    {.value = "AC1012\0\0\0\0\0"sv}, {.value = "AC1013\0\0\0\0\0"sv}, {.value = "AC1014\0\0\0\0\0"sv},
    {.value = "AC1015\0\0\0\0\0"sv}, {.value = "AC1018\0\0\0\0\0"sv}, {.value = "AC1021\0\0\0\0\0"sv},
    {.value = "AC1023\0\0\0\0\0"sv}, {.value = "AC1024\0\0\0\0\0"sv}, {.value = "AC1027\0\0\0\0\0"sv},
};

// The file ends at the first line feed followed by "EOF", with the line end after it.
int dxf_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    const uint8_t* b = buffer.data();
    const size_t n = buffer.size();
    for (size_t i = w.H >= 3 ? w.H - 3 : 0; i + 4 < n;) {
        const void* lf = std::memchr(b + i, '\n', n - 4 - i);
        if (!lf)
            break;
        i = static_cast<size_t>(static_cast<const uint8_t*>(lf) - b);
        if (std::memcmp(b + i + 1, "EOF", 3) != 0) {
            ++i;
            continue;
        }
        size_t end = i + 4;
        if (buffer.u8(end) == '\r' && end + 1 < n && buffer.u8(end + 1) == '\n')
            end += 2;
        else if (buffer.u8(end) == '\n' || buffer.u8(end) == '\r')
            end += 1;
        rec.expected_size = w.F + end - w.H;
        return DATA_CHECK_STOP;
    }
    rec.expected_size = w.F + w.H;
    return DATA_CHECK_CONTINUE;
}

constexpr carve_signature dxf_signatures[] = {
    {.value = "  0\nSECTION"sv, .data_check = dxf_data_check, .file_check = carve_file_check_stored},
    {.value = "  0\r\nSECTION"sv, .data_check = dxf_data_check, .file_check = carve_file_check_stored},
    {.value = "999\ndxflib"sv, .data_check = dxf_data_check, .file_check = carve_file_check_stored},
    {.value = "999\r\ndxflib"sv, .data_check = dxf_data_check, .file_check = carve_file_check_stored},
};

constexpr carve_signature skd_signatures[] = {
    {.value = "AutoSketch drawing database\r\n"sv},
};
constexpr carve_signature catdrawing_signatures[] = {
    {.value = "V5_CFV2\0\0"sv},
};
constexpr carve_signature mcd_signatures[] = {
    {.offset = 14, .value = "VectorWorks"sv, .tests = {zeros(0, 1)}},
};
constexpr carve_signature mk5_signatures[] = {
    {.value = "6\xFF\xFF\xFF"sv, .tests = {bytes(28, "\0\x40\x1C\x46"sv)}},
};

// Drawings of version 1.19 are "atd", tool files of version 1.08 "att".
int header_check_amd(const header_check_input& in, file_recovery& rec)
{
    rec.extension = in.buffer.equals(16, "1.19", 4) ? "atd" : "amd";
    return 1;
}
int header_check_amt(const header_check_input& in, file_recovery& rec)
{
    rec.extension = in.buffer.equals(21, "1.08", 4) ? "att" : "amt";
    return 1;
}

constexpr carve_signature amd_signatures[] = {
    {.value = "Licom-APS File V"sv, .check = header_check_amd},
    {.value = "Licom-APS Tool File "sv, .check = header_check_amt},
};

// A version number follows the blanks after the title.
int header_check_3dm(const header_check_input& in, file_recovery&)
{
    const size_t limit = std::min<size_t>(in.buffer_size, in.buffer.size());
    size_t i = 24;
    while (i < limit && in.buffer.u8(i) == ' ')
        ++i;
    return i < limit && in.buffer.u8(i) >= '0' && in.buffer.u8(i) <= '9';
}

constexpr carve_signature signatures_3dm[] = {
    {.value = "3D Geometry File Format "sv, .check = header_check_3dm},
};

constexpr carve_signature z2d_signatures[] = {
    {.offset = 40,
     .value = "\xC3\x40"sv,
     .tests = {bytes(48, "\xC3\x40"sv), bytes(56, "\xBF\x40"sv), bytes(64, "\xBF\x40"sv), bytes(72, "\xB7\x40"sv)}},
};

// Ends at its "ConnectionInfo" record, which only a check of a written file would look for.
constexpr carve_signature che_signatures[] = {
    {.value = "Compucon EOS Design File"sv, .min_size = 25, .file_check = carve_file_check_stored},
};
constexpr carve_signature plt_signatures[] = {
    {.offset = 2, .value = "Gerber Scientific Products GRAPHIX ADVANTAGE"sv},
};
constexpr carve_signature pcb_signatures[] = {
    {.value = "Dsg\0\x0A" "d\x0A\0"sv, .min_size = 8},
};

} // namespace

const format_hint file_hint_dwg = {
    .extension = "dwg", .description = "AutoCAD", .max_size = 20971520, .signatures = dwg_signatures};
const format_hint file_hint_dxf = {
    .extension = "dxf", .description = "Drawing Interchange File", .signatures = dxf_signatures};
const format_hint file_hint_skd = {
    .extension = "skd", .description = "AutoSketch drawing database", .signatures = skd_signatures};
const format_hint file_hint_catdrawing = {
    .extension = "catdrawing", .description = "CATIA", .signatures = catdrawing_signatures};
const format_hint file_hint_mcd = {.extension = "mcd", .description = "VectorWorks", .signatures = mcd_signatures};
const format_hint file_hint_mk5 = {.extension = "mk5", .description = "Custom CAD-CAM", .signatures = mk5_signatures};
const format_hint file_hint_amd = {
    .extension = "amd", .description = "AlphaCAM (amd/amt/atd/att)", .signatures = amd_signatures};
const format_hint file_hint_3dm = {.extension = "3dm", .description = "Rhino / openNURBS", .signatures = signatures_3dm};
const format_hint file_hint_z2d = {.extension = "z2d", .description = "ZeroCad", .signatures = z2d_signatures};
const format_hint file_hint_che = {.extension = "che",
                                   .description = "Compucon EOS Design File",
                                   .max_size = 104857600,
                                   .signatures = che_signatures};
const format_hint file_hint_plt = {
    .extension = "plt", .description = "Gerber Graphix Advantage", .signatures = plt_signatures};
const format_hint file_hint_pcb = {.extension = "pcb", .description = "PCB Wizard", .signatures = pcb_signatures};
