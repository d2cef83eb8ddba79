#include "file_support/file_other/format_list.h"

const format_list_entry format_list[] = {
#define CARVE_FORMAT(id, ext) {0, &file_hint_##id},
#include "file_support/file_other/format_list.def"
#undef CARVE_FORMAT
    {0, nullptr},
};

const format_list_entry carried_format_list[] = {
#define CARVE_FORMAT(id, ext) {0, &file_hint_##id},
#include "file_support/file_other/carried_formats.def"
#undef CARVE_FORMAT
    {0, nullptr},
};

const format_hint* carve_carried_format(std::string_view extension)
{
    for (const format_list_entry* e = carried_format_list; e->hint; ++e)
        if (extension == e->hint->extension)
            return e->hint;
    return nullptr;
}
