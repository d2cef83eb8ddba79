// Windows metafiles and enhanced metafiles.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// The standard header: objects and the largest record must fit the file's size (in 2-byte words).
int header_check_wmf(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(0, 16))
        return 0;
    const uint64_t objects = b.le16(10);
    const uint64_t words = b.le32(6);
    if (objects == 0 || objects + 2 * uint64_t(b.le32(12)) - 1 >= 2 * words)
        return 0;
    rec.expected_size = 2 * words;
    return 1;
}

constexpr carve_signature wmf_signatures[] = {
    {.value = "\xD7\xCD\xC6\x9A\0\0"sv, .tests = {zeros(16, 17)}},
    {.value = " EMF\0\0"sv, .tests = {zeros(16, 17)}},
    {.value = "\x01\0\x09\0\0\x03"sv, .size = by_size_const(0), .check = header_check_wmf},
};

constexpr uint32_t kEmfEnd = 14;

// Records of a 4-byte type and a 4-byte size (a multiple of 4, at most 1 MiB) up to the end record.
int emf_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    while (w.visible(rec.expected_size, 8)) {
        const platform::ByteView unit = w.at(rec.expected_size);
        const uint32_t size = unit.le32(4);
        if (size < 8 || size % 4 != 0 || size > 1048576)
            return DATA_CHECK_ERROR;
        rec.expected_size += size;
        if (unit.le32(0) == kEmfEnd)
            return DATA_CHECK_STOP;
    }
    return DATA_CHECK_CONTINUE;
}

int header_check_emf(const header_check_input& in, file_recovery&) { return in.buffer.le32(4) % 4 == 0; }

constexpr carve_signature emf_signatures[] = {
    {.offset = 40,
     .value = " EMF"sv,
     .tests = {le32(0) == 1, le32(48) >= 88, le32(4) >= 52, le16(58) == 0},
     .size = expected(le32(4)),
     .data_check = emf_data_check,
     .file_check = carve_file_check_by_size,
     .check = header_check_emf},
};

} // namespace

const format_hint file_hint_wmf = {.extension = "wmf",
                                   .description = "Microsoft Windows Metafile",
                                   .max_size = 52428800,
                                   .signatures = wmf_signatures};
const format_hint file_hint_emf = {
    .extension = "emf", .description = "Windows Enhanced MetaFile", .signatures = emf_signatures};
