// Helpers that the signature modules share: record resets, the by-size checks, dates and times,
// text comparison, CRC-32, the engine log, the helpers of output files and a few small text and
// flag helpers.
#pragma once

#include <cstdint>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <span>
#include <string_view>

#include "file_support/common/filegen.h"
#include "platform/ByteView.h"

// Empties the record; block_size and check_scratch keep their values.
void carve_clear_record(file_recovery& record);
// Sets the record's output path; false (and the path left as it was) when it does not fit or
// holds a zero byte.
bool carve_set_file_name(file_recovery& record, std::string_view path);

// Data check: continue while file_size + H is below expected_size.
int carve_data_check_by_size(platform::ByteView buffer, file_recovery& record);
// File checks (stored in records; nothing runs them while scanning).
void carve_file_check_by_size(file_recovery& record);
void carve_file_check_min_size(file_recovery& record);
void carve_file_check_max_size(file_recovery& record);
// Stands for a module's own check of a finished output file (a footer search, a page walk):
// stored so that header_ignored_adv can tell such a record from one without a file check.
void carve_file_check_stored(file_recovery& record);

// Whether a header check may accept a new header that lies in the current file: 1 when the
// current record has no file check. Without an output file the skipped header is noted and 0.
// With one, the current file's check runs on a copy cut at the new header: 1 when that leaves a
// size (the current file is whole without the new one), else 0 with the output's position kept.
int header_ignored_adv(const file_recovery& current, file_recovery& file_recovery_new);
// Notes the start of a skipped header (null clears it).
void carve_note_skipped_header(const file_recovery* record);
uint64_t carve_skipped_header_offset();

// A view of the data-check buffer by file offset: file offset x lies at index H + x - F.
struct carve_walk {
    platform::ByteView buffer;
    uint64_t F; // the record's file_size
    uint64_t H; // half the buffer

    carve_walk(platform::ByteView b, const file_recovery& r) : buffer(b), F(r.file_size), H(b.size() / 2) {}
    // The unit of k header bytes at pos may be examined: pos + H >= F and pos + k < F + H.
    bool visible(uint64_t pos, uint64_t k) const { return pos + H >= F && pos + k < F + H; }
    // The bytes from file offset pos (empty when pos lies before the buffer).
    platform::ByteView at(uint64_t pos) const
    {
        return pos + H >= F ? buffer.from(H + pos - F) : platform::ByteView();
    }
};

// A walk over units that each begin with marker and give, in the field length, the bytes that
// follow their header of header bytes; expected_size is the position of the next unit. Answers
// DATA_CHECK_STOP at the first unit without the marker.
int carve_walk_marked_units(platform::ByteView buffer, file_recovery& record, std::string_view marker,
                            carve_field length, uint64_t header);
// The walk over a chain of records of any shape from expected_size: each record whose first k
// bytes are in view is measured by `length` (0: not a record of the file, which ends there); answers
// DATA_CHECK_STOP with expected_size at the first record that is not one, else
// DATA_CHECK_CONTINUE once the next record is not yet in view.
int carve_walk_records(platform::ByteView buffer, file_recovery& record, uint64_t k,
                       uint64_t (*length)(platform::ByteView record));
// That walk as a record's data check.
template <uint64_t K, uint64_t (*Length)(platform::ByteView)>
int carve_record_walk(platform::ByteView buffer, file_recovery& record)
{
    return carve_walk_records(buffer, record, K, Length);
}

// Bytes of the line end (LF, CR LF or CR) at index at of b; 0 when none is there.
uint64_t carve_line_end_length(platform::ByteView b, uint64_t at);

// Dates and times of text fields, to local Unix time; 0 when the text is not such a date.
// Twelve digits yymmddhhmmss (years below 80 are 20xx).
int64_t carve_parse_date_short(platform::ByteView text);
// yyyy?mm?dd?hh?mm?ss, ? being any one separator; year 0000 gives 0.
int64_t carve_parse_date_separated(platform::ByteView text);
// yyyy?mm?dd?hhmmss; year 0000 gives 0.
int64_t carve_parse_date_separated_compact(platform::ByteView text);
// yyyymmdd?hhmmss.
int64_t carve_parse_date_compact(platform::ByteView text);
int64_t carve_dos_time_to_unix(uint16_t time, uint16_t date);
int64_t carve_ntfs_time_to_unix(uint64_t t);

// Compares at most n characters ignoring letter case; 0 when equal.
int carve_compare_nocase(const char* a, const char* b, size_t n);
// Reflected CRC-32 (0xEDB88320) without initial or final inversion.
uint32_t crc32_update(const void* buffer, size_t length, uint32_t crc);

// The engine log: lines go to a file only while one is open (the program never opens it).
void carve_log_printf(uint32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
uint32_t carve_log_set_levels(uint32_t mask);
// mode 1 creates the file, any other appends; answers errno (0 on success).
int carve_log_open(const char* path, int mode);
// The same for a file name in the home folder ($HOME; the working folder without it). A name
// that is empty or holds a "/" is refused with EINVAL.
int carve_log_open_home(const char* name, int mode);
void carve_log_flush();
// Closes the log; answers whether a write had failed.
int carve_log_close();
// The bytes at level, 16 a line: "%04X " offset, hexadecimal in groups of four, then the
// printable characters ("." for the others).
void carve_log_hex_dump(uint32_t level, platform::ByteView bytes);
// Two buffers side by side, 8 bytes of each a line: offset, then each buffer's hexadecimal and
// printable characters.
void carve_log_hex_dump_pair(uint32_t level, platform::ByteView a, platform::ByteView b);

// Zero-filled memory (release with free). Size 0 is a caller's fault and ends the program, as
// exhausted memory does (logged, the log closed, status 1).
void* MALLOC(size_t size);

// ---------------------------------------------------------------------------------------------
// Output files. Nothing is written while scanning, so these run only where a record has an open
// output file; without one they leave the record as it is.

// Positions the output file (fseeko); -1 without one.
int my_fseek(FILE* file, int64_t offset, int whence);
// Where the last occurrence of the footer that starts before offset lies, searched backwards in
// 4096-byte steps that overlap by length - 1; 0 when none, without a file, or unless
// 0 < length < 4096.
uint64_t file_rsearch(FILE* file, uint64_t offset, const void* footer, size_t length);
// File check helper: the file ends extra bytes after the last footer before file_size - extra;
// file_size 0 when there is none. Nothing happens unless length > 0 and extra < file_size.
void carve_find_footer(file_recovery& record, const void* footer, size_t length, uint64_t extra);
// Takes in one line end that follows the file in the output: flag 1 a LF, 2 a CR LF, 4 a CR,
// tried in that order.
void carve_allow_newline(file_recovery& record, unsigned flags);
// Renames the output file after a text from its contents: "<name>_<text>.<extension>" in the
// file's own folder (<name> its name up to the first dot, <extension> the record's), the text cut
// at its first zero, control character or line end and after 64 characters, and kept to ASCII
// letters, digits and "-", ".", ",", "(", ")"; others become "_". An existing file is never
// replaced. Answers 0 when renamed (file_name follows), -1 otherwise.
int carve_rename_from_text(file_recovery& record, platform::ByteView text);
// The same for a text of two-byte little-endian units.
int carve_rename_from_wide_text(file_recovery& record, platform::ByteView text);
// Hook that would give a written file the time found in it; does nothing and answers 0.
int apply_file_date(const char* path, int64_t time);

// ---------------------------------------------------------------------------------------------
// Small helpers.

// Flag n of a set of one-byte flag words: byte n / 8, bit n % 8 from the least significant end.
// Flags beyond the set read as clear and are not written.
bool carve_flag_test(std::span<const uint8_t> flags, uint64_t n);
void carve_flag_set(std::span<uint8_t> flags, uint64_t n);
void carve_flag_clear(std::span<uint8_t> flags, uint64_t n);
// Where needle first stands in haystack ignoring letter case; npos when nowhere (0 for an empty
// needle).
size_t carve_find_nocase(std::string_view haystack, std::string_view needle);
// The smallest power of two not below n (1 for 0); 0 when none fits in 64 bits.
uint64_t carve_next_power_of_two(uint64_t n);
// Copies at most 127 characters of text, up to its first zero, into out and ends it with a zero;
// the second form drops trailing blanks.
void carve_copy_text(char (&out)[128], std::string_view text);
void carve_copy_text_trim_end(char (&out)[128], std::string_view text);
// Copies text without its leading and trailing white space into out, cut to fit with its
// terminating zero (nothing for an empty out); answers the characters copied.
size_t carve_copy_text_trimmed(std::span<char> out, std::string_view text);
// The local broken-down time of now.
std::tm carve_local_time_now();
