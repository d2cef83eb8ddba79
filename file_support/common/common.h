// Helpers that the signature modules share: record resets, the by-size checks, dates and times,
// text comparison, CRC-32 and the engine log.
#pragma once

#include <cstdint>
#include <cstddef>
#include <string_view>

#include "file_support/common/filegen.h"
#include "platform/ByteView.h"

// Empties the record; block_size and check_scratch keep their values.
void carve_clear_record(file_recovery& record);

// Data check: continue while file_size + H is below expected_size.
int carve_data_check_by_size(platform::ByteView buffer, file_recovery& record);
// File checks (stored in records; nothing runs them while scanning).
void carve_file_check_by_size(file_recovery& record);
void carve_file_check_min_size(file_recovery& record);
void carve_file_check_max_size(file_recovery& record);
// Stands for a module's own check of a finished output file (a footer search, a page walk):
// stored so that header_ignored_adv can tell such a record from one without a file check.
void carve_file_check_stored(file_recovery& record);

// Whether a new header may be ignored as part of the current file: 1 when the current record has
// no file check; otherwise (no output file is ever open) the skipped header is noted and 0.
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
// Closes the log; answers whether a write had failed.
int carve_log_close();
