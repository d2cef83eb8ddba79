// The format records of every registered module (file_hint_<id>, ids in format_list.def) and of
// the formats carried but never registered (carried_formats.def).
#pragma once

#include <string_view>

#include "file_support/common/filegen.h"

#define CARVE_FORMAT(id, ext) extern const format_hint file_hint_##id;
#include "file_support/file_other/format_list.def"
#include "file_support/file_other/carried_formats.def"
#undef CARVE_FORMAT

// The carried formats in the order of carried_formats.def, ended by a null hint (a list for
// carve_build_header_index, which the deep scan never builds).
extern const format_list_entry carried_format_list[];
// The carried format of an extension as its record names it ("mov/mdat", "tx?"); null when none.
const format_hint* carve_carried_format(std::string_view extension);
