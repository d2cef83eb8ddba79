#include "file_support/file_other/format_list.h"

const format_list_entry format_list[] = {
#define CARVE_FORMAT(id, ext) {0, &file_hint_##id},
#include "file_support/file_other/format_list.def"
#undef CARVE_FORMAT
    {0, nullptr},
};
