// Databases and statistics data: Berkeley DB, SQL Server, SQLite, Access, FileMaker, MySQL,
// InnoDB, Exchange, Lotus Notes, dBase, PostgreSQL and Oracle dumps, Absolute Database and SPSS.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

constexpr carve_signature db_signatures[] = {
    {.offset = 12, .value = "\x61\x15\x06\x00\x08\x00\x00\x00"sv, .min_size = 20},
    {.offset = 12, .value = "\x61\x15\x06\x00\x09\x00\x00\x00"sv, .min_size = 20},
    {.offset = 12, .value = "\x62\x31\x05\x00\x08\x00\x00\x00"sv, .min_size = 20},
    {.offset = 12, .value = "\x62\x31\x05\x00\x09\x00\x00\x00"sv, .min_size = 20},
};

// The log and the master file share their first page; byte 22 tells them apart.
constexpr carve_signature ldf_signatures[] = {
    {.value = "\x01\x0F\x00\x00"sv, .tests = {zeros(8, 21), u8(22) == 2, u8(23) == 0, u8(24) == 0x63, zeros(25, 27)}},
};
constexpr carve_signature mdf_signatures[] = {
    {.value = "\x01\x0F\x00\x00"sv, .tests = {zeros(8, 21), u8(22) == 1, u8(23) == 0, u8(24) == 0x63, zeros(25, 27)}},
};

// Page size at 16 (1 stands for 65536); the page count at 28 holds only while the change counter
// at 24 equals the one at 92 that stamped it.
int header_check_sqlite(const header_check_input& in, file_recovery& rec)
{
    if (!in.buffer.has(0, 100))
        return 0;
    const uint64_t field = in.buffer.be16(16);
    const uint64_t page = field == 1 ? 65536 : field;
    if (page < 512 || (page & (page - 1)) != 0)
        return 0;
    const uint64_t pages = in.buffer.be32(28);
    if (pages != 0 && in.buffer.be32(24) == in.buffer.be32(92)) {
        rec.expected_size = page * pages;
        rec.data_check = carve_data_check_by_size;
        rec.file_check = carve_file_check_by_size;
    }
    return 1;
}

constexpr carve_signature sqlite_signatures[] = {
    {.value = "SQLite format 3\0"sv, .extension = "sql", .min_size = 100, .check = header_check_sqlite},
};

constexpr carve_signature mdb_signatures[] = {
    {.value = "\x00\x01\x00\x00Standard Jet DB\0"sv},
};
constexpr carve_signature accdb_signatures[] = {
    {.value = "\x00\x01\x00\x00Standard ACE DB\0"sv},
};
constexpr carve_signature fp5_signatures[] = {
    {.value = "\x00\x01\x00\x00\x00\x02\x00\x01\x00\x05\x00\x02\x00\x02\xC0\x00"sv},
};

// FileMaker 7 and later: the version text lies past the bytes a header check is promised.
int header_check_fp7(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer_size < 560 || !in.buffer.equals(525, "HBAM", 4))
        return 0;
    if (in.buffer.equals(542, "Pro 12", 6))
        rec.extension = "fp12";
    return 1;
}

constexpr carve_signature fp7_signatures[] = {
    {.value = "\x00\x01\x00\x00\x00\x02\x00\x01\x00\x05\x00\x02\x00\x02\xC0HBAM7"sv,
     .min_size = 4096,
     .check = header_check_fp7},
};

// MyISAM indexes and table definitions.
constexpr carve_signature MYI_signatures[] = {
    {.value = "\xFE\xFE\x07\x01"sv},
    {.value = "\xFE\x01"sv, .tests = {u8(2) >= 7, u8(2) <= 10, u8(3) == 9, u8(5) == 0}, .extension = "frm"},
};
constexpr carve_signature ibd_signatures[] = {
    {.offset = 49251, .value = "infimum"sv},
};

// The second page of a database repeats the first page's signature.
int header_check_edb(const header_check_input& in, file_recovery&)
{
    return !(in.current.stat && in.current.stat->hint == &file_hint_edb && in.current.file_size == 4096);
}

constexpr carve_signature edb_signatures[] = {
    {.offset = 4, .value = "\xEF\xCD\xAB\x89\x20\x06\x00\x00"sv, .check = header_check_edb},
};
constexpr carve_signature nsf_signatures[] = {
    {.value = "\x1A\x00\x00\x04\x00\x00"sv, .tests = {bytes(16, "\x25\x85"sv)}},
};

// Version 3 with a plausible date of last update (year byte below 20 or 81 to 119).
int header_check_dbf(const header_check_input& in, file_recovery&)
{
    const uint8_t year = in.buffer.u8(1);
    return year < 20 || (year >= 81 && year <= 119);
}

constexpr carve_signature dbf_signatures[] = {
    {.value = "\x03"sv,
     .tests = {u8(2) >= 1, u8(2) <= 12, u8(3) >= 1, u8(3) <= 31, zeros(12, 27), zeros(30, 31)},
     .check = header_check_dbf},
};
constexpr carve_signature pgdump_signatures[] = {
    {.value = "PGDMP"sv, .tests = {u8(8) >= 1, u8(8) <= 32}},
};
constexpr carve_signature dmp_signatures[] = {
    {.value = "\x03\x00\x01" "EXPORT:V"sv, .tests = {digit(11)}},
};
constexpr carve_signature atd_signatures[] = {
    {.value = "ABS0LUTEDATABASE"sv},
};
constexpr carve_signature sav_signatures[] = {
    {.value = "$FL2@(#) SPSS DATA FILE"sv},
};
constexpr carve_signature dta_signatures[] = {
    {.value = "q\x02\x01"sv},
    {.value = "r\x02\x01"sv},
};

} // namespace

const format_hint file_hint_db = {
    .extension = "db", .description = "Berkeley DB (Little Endian)", .signatures = db_signatures};
const format_hint file_hint_ldf = {
    .extension = "ldf", .description = "Microsoft SQL Server Log Data File", .signatures = ldf_signatures};
const format_hint file_hint_mdf = {
    .extension = "mdf", .description = "Microsoft SQL Server Master Database File", .signatures = mdf_signatures};
const format_hint file_hint_sqlite = {.extension = "sqlite", .description = "SQLite", .signatures = sqlite_signatures};
const format_hint file_hint_mdb = {.extension = "mdb", .description = "Access Data Base", .signatures = mdb_signatures};
const format_hint file_hint_accdb = {
    .extension = "accdb", .description = "Access Data Base", .signatures = accdb_signatures};
const format_hint file_hint_fp5 = {.extension = "fp5", .description = "File Maker Pro", .signatures = fp5_signatures};
const format_hint file_hint_fp7 = {.extension = "fp7", .description = "File Maker Pro", .signatures = fp7_signatures};
const format_hint file_hint_MYI = {
    .extension = "MYI", .description = "MySQL (myi/frm)", .max_size = 0, .signatures = MYI_signatures};
const format_hint file_hint_ibd = {
    .extension = "ibd", .description = "InnoDB database file", .signatures = ibd_signatures};
const format_hint file_hint_edb = {
    .extension = "edb", .description = "Exchange Database", .signatures = edb_signatures};
const format_hint file_hint_nsf = {.extension = "nsf", .description = "Lotus Notes", .signatures = nsf_signatures};
const format_hint file_hint_dbf = {.extension = "dbf",
                                   .description = "DBase 3, prone to false positive",
                                   .enabled_by_default = 0,
                                   .signatures = dbf_signatures};
const format_hint file_hint_pgdump = {
    .extension = "dump", .description = "Postgresql Binary Dump", .signatures = pgdump_signatures};
const format_hint file_hint_dmp = {
    .extension = "dmp", .description = "Oracle Dump (export)", .signatures = dmp_signatures};
const format_hint file_hint_atd = {
    .extension = "atd", .description = "Agelong Tree Database/Abs0luteDatabase", .signatures = atd_signatures};
const format_hint file_hint_sav = {.extension = "sav",
                                   .description = "SPSS (Statistical Package for the Social Sciences) saved data",
                                   .signatures = sav_signatures};
const format_hint file_hint_dta = {
    .extension = "dta", .description = "SPSS", .enabled_by_default = 0, .signatures = dta_signatures};
