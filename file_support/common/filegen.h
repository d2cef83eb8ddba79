// The signature engine: the records of found files and formats, the header-check index that the
// deep scan offers every cluster start to, and the table form in which signature modules describe
// their signatures. Modules live under file_support/file_other/; file_other/README.md says how to
// add one.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>
#include <vector>

#include "platform/ByteView.h"

struct file_recovery;
struct format_stat;
struct format_hint;
struct carve_signature;

// Answers of a data check.
enum : int { DATA_CHECK_CONTINUE = 1, DATA_CHECK_STOP = 2, DATA_CHECK_ERROR = 3 };

// What a header check is given: the bytes from the candidate's first byte (during a scan the 8 KiB
// readable after every cluster start; fewer near the end of a medium), the number of them that
// the check's own loops take as given, the record of the file the candidate may lie in, and the
// table row whose signature matched (null for signatures registered by code).
struct header_check_input {
    platform::ByteView buffer;
    uint32_t buffer_size;
    const file_recovery& current;
    const carve_signature* signature;
    const format_stat* stat;
};

// Header check: nonzero accepts, after filling file_recovery_new (cleared with
// carve_clear_record first). It may use the current record only to refuse or to choose an
// extension, never to accept, and keeps no state of its own: the deep scan runs header checks
// ahead of the walks, on any thread.
using header_check_t = int (*)(const header_check_input& in, file_recovery& file_recovery_new);
// Data check: buffer holds the file's bytes [file_size - H, file_size + H), H = buffer.size() / 2
// (zeros before the medium's start and past its end). After DATA_CHECK_CONTINUE the next call
// comes with file_size grown by H; the check keeps its position in the record (expected_size) and
// may replace or clear the record's data_check.
using data_check_t = int (*)(platform::ByteView buffer, file_recovery& record);
// Check of a finished output file; stored in records, never run while scanning.
using file_check_t = void (*)(file_recovery& record);
// Renames a finished output file after its contents; stored in records, never run while scanning.
using rename_output_t = void (*)(file_recovery& record);

// The longest output path a record holds, its terminating zero counted.
constexpr size_t kCarveFileNameMax = 2048;

struct file_location {
    uint64_t start = 0;
    uint64_t end = 0;
    uint32_t data = 0;
};

// The fields of a record of one found file that carve_clear_record empties (all but block_size
// and check_scratch). The output fields stay empty while scanning: nothing is written then.
struct file_recovery_fields {
    file_location location;
    const format_stat* stat = nullptr;
    FILE* output = nullptr; // the output file while it is written; not owned
    int64_t file_time = 0;
    uint64_t file_size = 0;     // bytes taken so far by the walk
    const char* extension = nullptr;
    uint64_t min_size = 0;      // the file must be larger than this
    uint64_t good_offset = 0;
    uint64_t error_offset = 0;
    uint64_t extra_size = 0;
    uint64_t expected_size = 0; // size from the header, or the position of a walk
    data_check_t data_check = nullptr;
    file_check_t file_check = nullptr;
    rename_output_t rename_output = nullptr;
    uint64_t resume_offset = 0;
    uint32_t resume_state = 0;
    uint32_t block_size = 0;
    uint32_t flags = 0;
    uint32_t check_scratch = 0; // kept by carve_clear_record
};

// The record of one found file. Its output path is a fixed field, so records stay plain values
// that header checks clear and copy without allocating; carve_clear_record empties it by its first
// byte.
struct file_recovery : file_recovery_fields {
    char file_name[kCarveFileNameMax] = {}; // the output file's path, ended by a zero
};

// One format: its default extension and, for table-driven modules, its signature rows (a module
// with its own register function leaves them empty).
struct format_hint {
    const char* extension = nullptr;
    const char* description = nullptr;
    uint64_t max_size = 2147483647;
    uint32_t recover = 1;
    uint32_t enabled_by_default = 1;
    void (*register_signatures)(format_stat& stat) = nullptr; // null: register `signatures`
    std::span<const carve_signature> signatures = {};
};

struct format_stat {
    uint64_t found_count = 0;
    const format_hint* hint = nullptr;
};

struct format_list_entry {
    uint64_t enable;
    const format_hint* hint;
};

// ---------------------------------------------------------------------------------------------
// Signature rows: a module describes each signature and the plain conditions on its header as
// data; code is needed only for walks and arithmetic (the row's `check`).

// A number stored at an offset of the header: width 1, 2, 4 or 8 bytes, little- or big-endian.
struct carve_field {
    uint16_t offset = 0;
    uint8_t width = 0;
    bool big_endian = false;
};

struct carve_test {
    enum kind_t : uint8_t { none, bytes, printable, zeros, digit, compare, one_of };
    enum op_t : uint8_t { eq, ne, lt, le, gt, ge };
    kind_t kind = none;
    uint16_t offset = 0;        // bytes, printable, zeros, digit
    uint16_t count = 0;         // printable, zeros: bytes from offset
    std::string_view text = {}; // bytes
    carve_field field = {};     // compare, one_of
    op_t op = eq;
    uint8_t n_values = 0;
    std::array<uint64_t, 4> values = {};
};

// How a row sets expected_size: field x multiply + add (a width-0 field stands for 0), computed
// in 64 bits. by_size also installs carve_data_check_by_size and carve_file_check_by_size.
struct carve_size {
    enum how_t : uint8_t { none, expected, by_size };
    how_t how = none;
    carve_field field = {};
    uint64_t multiply = 1;
    uint64_t add = 0;
};

// One signature of a module. When the value matches and every test passes, the record is cleared
// and given the extension (the module's when null), min_size, the size rule, data_check and
// file_check; then `check`, when set, may refuse or adjust the record.
struct carve_signature {
    uint32_t offset = 0;
    std::string_view value = {};
    std::array<carve_test, 8> tests = {};
    const char* extension = nullptr;
    uint64_t min_size = 0;
    carve_size size = {};
    data_check_t data_check = nullptr;
    file_check_t file_check = nullptr;
    header_check_t check = nullptr;
};

// Builders for rows, so a row reads as the format's description does.
namespace carve {

constexpr carve_field u8(uint16_t o) { return {o, 1, false}; }
constexpr carve_field le16(uint16_t o) { return {o, 2, false}; }
constexpr carve_field le32(uint16_t o) { return {o, 4, false}; }
constexpr carve_field le64(uint16_t o) { return {o, 8, false}; }
constexpr carve_field be16(uint16_t o) { return {o, 2, true}; }
constexpr carve_field be32(uint16_t o) { return {o, 4, true}; }
constexpr carve_field be64(uint16_t o) { return {o, 8, true}; }

// Bytes at offset equal text.
constexpr carve_test bytes(uint16_t offset, std::string_view text)
{
    carve_test t;
    t.kind = carve_test::bytes;
    t.offset = offset;
    t.text = text;
    return t;
}
// Bytes first..last (inclusive) printable in the running locale.
constexpr carve_test printable(uint16_t first, uint16_t last)
{
    carve_test t;
    t.kind = carve_test::printable;
    t.offset = first;
    t.count = static_cast<uint16_t>(last - first + 1);
    return t;
}
// Bytes first..last (inclusive) all zero.
constexpr carve_test zeros(uint16_t first, uint16_t last)
{
    carve_test t;
    t.kind = carve_test::zeros;
    t.offset = first;
    t.count = static_cast<uint16_t>(last - first + 1);
    return t;
}
constexpr carve_test digit(uint16_t at)
{
    carve_test t;
    t.kind = carve_test::digit;
    t.offset = at;
    return t;
}
constexpr carve_test compare(carve_field f, carve_test::op_t op, uint64_t v)
{
    carve_test t;
    t.kind = carve_test::compare;
    t.field = f;
    t.op = op;
    t.values[0] = v;
    return t;
}
// The field holds one of up to four values.
constexpr carve_test one_of(carve_field f, std::initializer_list<uint64_t> values)
{
    carve_test t;
    t.kind = carve_test::one_of;
    t.field = f;
    for (uint64_t v : values)
        if (t.n_values < t.values.size())
            t.values[t.n_values++] = v;
    return t;
}

constexpr carve_size by_size(carve_field f, uint64_t add = 0, uint64_t multiply = 1)
{
    return {carve_size::by_size, f, multiply, add};
}
constexpr carve_size by_size_const(uint64_t size) { return {carve_size::by_size, {}, 1, size}; }
// Signature bytes of a text stored as UTF-16LE: carve::utf16le<"Name">() is "N\0a\0m\0e\0".
template <size_t N>
struct ascii_literal {
    char text[N];
    constexpr ascii_literal(const char (&s)[N])
    {
        for (size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
};
template <ascii_literal T>
inline constexpr auto utf16le_bytes = [] {
    std::array<char, 2 * (sizeof T.text - 1)> b{};
    for (size_t i = 0; i + 1 < sizeof T.text; ++i)
        b[2 * i] = T.text[i];
    return b;
}();
template <ascii_literal T>
constexpr std::string_view utf16le()
{
    return {utf16le_bytes<T>.data(), utf16le_bytes<T>.size()};
}

// expected_size only, without a data check (the format is never sized).
constexpr carve_size expected(carve_field f, uint64_t add = 0) { return {carve_size::expected, f, 1, add}; }
constexpr carve_size expected_const(uint64_t size) { return {carve_size::expected, {}, 1, size}; }

} // namespace carve

// A field compared with a number, as a row test: carve::be32(4) >= 8.
constexpr carve_test operator==(carve_field f, uint64_t v) { return carve::compare(f, carve_test::eq, v); }
constexpr carve_test operator!=(carve_field f, uint64_t v) { return carve::compare(f, carve_test::ne, v); }
constexpr carve_test operator<(carve_field f, uint64_t v) { return carve::compare(f, carve_test::lt, v); }
constexpr carve_test operator<=(carve_field f, uint64_t v) { return carve::compare(f, carve_test::le, v); }
constexpr carve_test operator>(carve_field f, uint64_t v) { return carve::compare(f, carve_test::gt, v); }
constexpr carve_test operator>=(carve_field f, uint64_t v) { return carve::compare(f, carve_test::ge, v); }

// Reads a field of the header; false when it lies outside the bytes.
bool carve_read(platform::ByteView bytes, carve_field f, uint64_t& value);
// Whether every test of a row holds for the bytes.
bool carve_tests_pass(const carve_signature& row, platform::ByteView bytes);
// The header check of table rows (what carve_register_signatures registers).
int header_check_signature_row(const header_check_input& in, file_recovery& file_recovery_new);
// Registers a hint's signature rows (a hint without a register function of its own).
void carve_register_signatures(format_stat& stat);

// ---------------------------------------------------------------------------------------------
// The header-check index.

// One registered header check. The value is referenced, not copied.
struct header_check_entry {
    std::string_view value;
    uint32_t offset = 0;
    header_check_t check = nullptr;
    const format_stat* stat = nullptr;
    const carve_signature* signature = nullptr;
    // The value's first eight bytes (little-endian) and which of them it has, set in the index:
    // one word comparison turns most candidates away.
    uint64_t head = 0;
    uint64_t head_mask = 0;
};

// One index group: the entries tried through the byte at one offset, per byte value in order.
struct header_check_group {
    uint32_t offset = 0;
    std::array<uint64_t, 4> present = {}; // bit b: the list of byte b is not empty
    std::array<uint32_t, 257> begin = {}; // list of byte b: entries [begin[b], begin[b + 1])
};

// Enters a header check into the pending list in sorted position.
void carve_add_header_check(uint32_t offset, std::string_view value, header_check_t check, const format_stat& stat,
                            const carve_signature* signature = nullptr);
// Creates the format_stat of every listed module (the list ends at a null hint), runs their
// register functions in list order and moves every pending entry into the index; answers the
// format_stat array (ended by a null hint). Any earlier index is freed first.
const std::vector<format_stat>& carve_build_header_index(const format_list_entry* list);
// Frees the index and the format_stat array.
void carve_free_header_index();
// Whether an index is built.
bool carve_index_ready();

// Offers the bytes at a candidate to the index: the groups in order (offsets above 255 are never
// looked up), in each the entries listed for the byte at the group's offset whose whole value
// matches; the first header check that accepts fills file_recovery_new and its stat is answered;
// null when none accepts. buffer_size is what each header check is told is guaranteed.
const format_stat* carve_lookup(platform::ByteView bytes, uint32_t buffer_size, const file_recovery& current,
                                file_recovery& file_recovery_new);

// For tests: the pending list (filled by carve_add_header_check outside a build), the groups and
// their entries.
const std::vector<header_check_entry>& carve_pending_header_checks();
void carve_clear_pending_header_checks();
const std::vector<header_check_group>& carve_index_groups();
const std::vector<header_check_entry>& carve_index_entries();

// The formats that the deep scan registers, in order.
extern const format_list_entry format_list[];
