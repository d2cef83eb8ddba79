// Pro/ENGINEER drawings, models, assemblies and manufacturing files.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// Each ends at a "#END_OF_UGC" footer, which only a check of a written file would look for.
constexpr carve_signature frm_signatures[] = {
    {.value = "#UGC:2 DWGFORM"sv, .tests = {printable(14, 17)}, .file_check = carve_file_check_stored},
};
constexpr carve_signature prt_signatures[] = {
    {.value = "#UGC:2 PART "sv, .file_check = carve_file_check_stored},
};
constexpr carve_signature asm_signatures[] = {
    {.value = "#UGC:2 ASSEMBLY "sv, .tests = {printable(16, 19)}, .file_check = carve_file_check_stored},
};
constexpr carve_signature drw_signatures[] = {
    {.value = "#UGC:2 DRAWING"sv, .tests = {printable(14, 17)}, .file_check = carve_file_check_stored},
};
constexpr carve_signature mfg_signatures[] = {
    {.value = "#UGC:2 MFG_ASSEM"sv, .file_check = carve_file_check_stored},
};
constexpr carve_signature tph_signatures[] = {
    {.value = "#UGC:2 MFG_TOOL_PATH"sv, .tests = {printable(20, 23)}, .file_check = carve_file_check_stored},
};

} // namespace

const format_hint file_hint_frm = {
    .extension = "frm", .description = "Pro/ENGINEER Drawing Form", .signatures = frm_signatures};
const format_hint file_hint_prt = {.extension = "prt", .description = "Pro/ENGINEER Model", .signatures = prt_signatures};
const format_hint file_hint_asm = {
    .extension = "asm", .description = "Pro/ENGINEER Assembly", .signatures = asm_signatures};
const format_hint file_hint_drw = {
    .extension = "drw", .description = "Pro/ENGINEER Drawing", .signatures = drw_signatures};
const format_hint file_hint_mfg = {
    .extension = "mfg", .description = "Pro/ENGINEER Manufacturing", .signatures = mfg_signatures};
const format_hint file_hint_tph = {
    .extension = "tph", .description = "Pro/ENGINEER ToolPath", .signatures = tph_signatures};
