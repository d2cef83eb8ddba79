// The user signature file "filesig.conf" in the working directory: one signature per line, an
// extension, an offset and the bytes (quoted strings, quoted characters, 0x hex runs).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_support/common/filegen.h"

struct custom_signature {
    std::string extension;
    std::vector<uint8_t> value;
    uint32_t offset = 0;
};

// The file is read only up to this size; a larger one is ignored.
constexpr uint64_t kCustomSignatureFileLimit = 104857600;

// The signatures of a file's text, in file order; a malformed line ends the reading (the lines
// before it stay).
std::vector<custom_signature> custom_parse(std::string_view text);
// Reads "filesig.conf" and registers its signatures (the module's register function).
void custom_register(format_stat& stat);
int header_check_custom(const header_check_input& in, file_recovery& file_recovery_new);
// The signatures registered last, newest first.
const std::vector<custom_signature>& custom_signatures();
