// The format records of every registered module (file_hint_<id>, ids in format_list.def).
#pragma once

#include "file_support/common/filegen.h"

#define CARVE_FORMAT(id, ext) extern const format_hint file_hint_##id;
#include "file_support/file_other/format_list.def"
#undef CARVE_FORMAT
