// What a signature module's source file needs: the engine, its helpers, the format records and
// the row builders.
#pragma once

#include <string_view>

#include "file_support/common/common.h"
#include "file_support/common/filegen.h"
#include "file_support/file_other/format_list.h"

using namespace std::string_view_literals;
