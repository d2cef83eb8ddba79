// The signature modules for databases, statistics data and accounting programs, on samples written
// by sqlite3 and pspp and on small fixtures.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes sqlite(uint32_t pageField, uint32_t pages, uint32_t counter, uint32_t stamped)
{
    Bytes b = bytesOf("SQLite format 3\0"sv);
    be16(b, pageField);
    put(b, {1, 1, 0, 0x40, 0x20, 0x20});
    be32(b, counter);
    be32(b, pages);
    atBe32(b, 92, stamped);
    atBe32(b, 96, 3040000);
    padTo(b, 1024, 0x0D);
    return b;
}

// The first page of a SQL Server file, byte 22 telling log (2) from master (1).
Bytes sqlServer(int kind)
{
    Bytes b = {0x01, 0x0F, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44};
    fill(b, 14);
    put(b, {kind, 0, 0x63, 0, 0, 0});
    padTo(b, 600, 0x77);
    return b;
}

Bytes dbase(int year, int month, int day)
{
    Bytes b = {0x03, static_cast<uint8_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)};
    le32(b, 10);
    le16(b, 97);
    le16(b, 20);
    fill(b, 16);
    put(b, {0x57, 0x00, 0x00, 0x00});
    padTo(b, 300, 0x20);
    return b;
}

// A backup's record chain: the first record (type given by its second word), the type-2 record
// holding the data length, then data.
Bytes quickbooksBackup(int subtype, bool withDataRecord)
{
    Bytes b = {0x45, 0x86, 0x00, 0x00, 0x06, 0x00, static_cast<uint8_t>(subtype), 0x00};
    fill(b, 6, 0x11);
    put(b, {0x45, 0x86});
    le16(b, withDataRecord ? 2 : 3);
    le16(b, 20);
    fill(b, 8, 0x22);
    le32(b, 5000);
    fill(b, 10, 0x33);
    padTo(b, 300, 0x44);
    return b;
}

Bytes quickbooksCompany(uint32_t kilobytes)
{
    Bytes b = {0xAA, 0xBB, 0xCC, 0xDD, 0x56, 0x00, 0x00, 0x00};
    atLe32(b, 52, kilobytes);
    at(b, 96, "MAUI");
    padTo(b, 300, 0x01);
    return b;
}

Bytes steuer(uint32_t year, uint32_t again)
{
    Bytes b = {0x52, 0x26, 0x53, 0x1A, 0x11, 0x01, 0x01, 0x00};
    le32(b, year);
    le32(b, again);
    padTo(b, 200, 0x09);
    return b;
}

Bytes enterprise(uint32_t pages)
{
    Bytes b = bytesOf("1CDBMSV8\x08\x02\x00\x00"sv);
    le32(b, pages);
    padTo(b, 4096 + 100, 0x5A);
    return b;
}

TEST(DatabaseFinanceModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Samples written by sqlite3 and pspp.
        {"SQLite, three pages of 4096 bytes", sample("tables.sqlite"), &file_hint_sqlite, "sql", 12288, 12288},
        {"SQLite, pages of 512 bytes", sample("small-pages.sqlite"), &file_hint_sqlite, "sql", 1024, 1024},
        {"SPSS data file", sample("survey.sav"), &file_hint_sav, "sav", 0, 0},

        // SQLite headers.
        {"SQLite, page-size field 1 stands for 65536", sqlite(1, 2, 5, 5), &file_hint_sqlite, "sql", 131072, 131072},
        {"SQLite, page size not a power of two", sqlite(1000, 2, 5, 5), nullptr},
        {"SQLite, page size below 512", sqlite(256, 2, 5, 5), nullptr},
        {"SQLite, page count of another change is not a size", sqlite(4096, 2, 5, 4), &file_hint_sqlite, "sql", 0, 0},
        {"SQLite without a page count", sqlite(4096, 0, 5, 5), &file_hint_sqlite, "sql", 0, 0},

        // Recognised, never sized.
        {"SQL Server log", sqlServer(2), &file_hint_ldf, "ldf", 0, 0},
        {"SQL Server master file", sqlServer(1), &file_hint_mdf, "mdf", 0, 0},
        {"SQL Server, other kind", sqlServer(3), nullptr},
        {"Berkeley DB",
         [] {
             Bytes b(12, 0x10);
             text(b, "\x62\x31\x05\x00\x09\x00\x00\x00"sv);
             padTo(b, 200, 1);
             return b;
         }(),
         &file_hint_db, "db", 0, 0},
        {"Access", padded("\x00\x01\x00\x00Standard Jet DB\0"sv, 300), &file_hint_mdb, "mdb", 0, 0},
        {"Access 2007", padded("\x00\x01\x00\x00Standard ACE DB\0"sv, 300), &file_hint_accdb, "accdb", 0, 0},
        {"FileMaker 5", padded("\x00\x01\x00\x00\x00\x02\x00\x01\x00\x05\x00\x02\x00\x02\xC0\x00"sv, 300),
         &file_hint_fp5, "fp5", 0, 0},
        {"FileMaker 7: its version lies past the bytes promised",
         [] {
             Bytes b = padded("\x00\x01\x00\x00\x00\x02\x00\x01\x00\x05\x00\x02\x00\x02\xC0HBAM7"sv, 600);
             at(b, 525, "HBAM");
             return b;
         }(),
         nullptr},
        {"MyISAM index", padded("\xFE\xFE\x07\x01"sv, 100), &file_hint_MYI, "MYI", 0, 0},
        {"MySQL table definition", padded("\xFE\x01\x0A\x09\x00\x00"sv, 100), &file_hint_MYI, "frm", 0, 0},
        {"MySQL table definition of an unknown version", padded("\xFE\x01\x0B\x09\x00\x00"sv, 100), nullptr},
        {"InnoDB: its signature lies past the looked-up offsets",
         [] {
             Bytes b(49251, 0x3C);
             text(b, "infimum");
             return b;
         }(),
         nullptr},
        {"Exchange database",
         [] {
             Bytes b(4, 0x12);
             text(b, "\xEF\xCD\xAB\x89\x20\x06\x00\x00"sv);
             padTo(b, 300, 2);
             return b;
         }(),
         &file_hint_edb, "edb", 0, 0},
        {"Lotus Notes",
         [] {
             Bytes b = padded("\x1A\x00\x00\x04\x00\x00"sv, 300);
             b[16] = 0x25;
             b[17] = 0x85;
             return b;
         }(),
         &file_hint_nsf, "nsf", 0, 0},
        {"Lotus Notes without its second mark", padded("\x1A\x00\x00\x04\x00\x00"sv, 300), nullptr},
        {"dBase, last updated in 1999", dbase(99, 12, 31), &file_hint_dbf, "dbf", 0, 0},
        {"dBase, a year byte below 20", dbase(19, 5, 6), &file_hint_dbf, "dbf", 0, 0},
        {"dBase, a year byte of 50", dbase(50, 5, 6), nullptr},
        {"dBase, month 13", dbase(99, 13, 6), nullptr},
        {"PostgreSQL dump", padded("PGDMP\x01\x0E\x00\x0E"sv, 100), &file_hint_pgdump, "dump", 0, 0},
        {"PostgreSQL dump of version 0", padded("PGDMP\x01\x0E\x00\x00"sv, 100), nullptr},
        {"Oracle export",
         padded("\x03\x00\x01" "EXPORT:V10.02.01"sv, 100),
         &file_hint_dmp, "dmp", 0, 0},
        {"Oracle export without a version",
         padded("\x03\x00\x01" "EXPORT:Vx"sv, 100),
         nullptr},
        {"Absolute Database", padded("ABS0LUTEDATABASE"sv, 100), &file_hint_atd, "atd", 0, 0},
        {"Stata", padded("q\x02\x01\x00"sv, 100), &file_hint_dta, "dta", 0, 0},

        // Accounting and business programs.
        {"1C:Enterprise of five pages", enterprise(5), &file_hint_1cd, "1cd", 20480, 20480},
        {"1C:Enterprise of 4 GiB and a page keeps its size past 32 bits", enterprise(0x100001), &file_hint_1cd, "1cd",
         4294971392ULL, 4294971392ULL},
        {"1C:Enterprise without pages", enterprise(0), nullptr},
        {"Navision backup", padded("TableData 7"sv, 100), &file_hint_fbk, "fbk", 0, 0},
        {"Navision database",
         [] {
             Bytes b(5, 0x01);
             text(b, "\x00\x00\x00\x5C\xA0\x83\x02"sv);
             padTo(b, 100, 3);
             return b;
         }(),
         &file_hint_fdb, "fdb", 0, 0},
        {"Navision objects",
         [] {
             Bytes b = padded("Codeunit 50000 Tools\r\n"sv, 300, ' ');
             at(b, 40, "NAVW17.00");
             return b;
         }(),
         &file_hint_fob, "fob", 0, 0},
        {"Navision objects without a version", padded("Table 18 Customer\r\n"sv, 300, 0), nullptr},
        {"QuickBooks backup", quickbooksBackup(2, true), &file_hint_qbb, "qbb", 5042, 5042},
        {"QuickBooks portable backup", quickbooksBackup(1, true), &file_hint_qbb, "qbmb", 5042, 5042},
        {"QuickBooks backup without its data record", quickbooksBackup(2, false), nullptr},
        {"QuickBooks company file", quickbooksCompany(3), &file_hint_qbb, "qbw", 4096, 4096},
        {"QuickBooks company file, Sybase form",
         [] {
             Bytes b(20, 0x07);
             text(b, "\x5E\xBA\x7A\xDA"sv);
             at(b, 2170, "Sybase");
             padTo(b, 2300, 0);
             return b;
         }(),
         &file_hint_qbb, "qbw", 0, 0},
        {"Turbo Tax", padded("TTFN\x01\x01"sv, 100), &file_hint_tax, "tax", 0, 0},
        {"Steuer 2014", steuer(14, 14), &file_hint_steuer2014, "steuer2014", 0, 0},
        {"Steuer 2015", steuer(20, 20), &file_hint_steuer2014, "steuer2015", 0, 0},
        {"Steuer, the two years differ", steuer(14, 15), nullptr},
        {"Ciel", padded("CamBFile\x01\x00\x00\x00\x00\x00\x00\x00"sv, 100), &file_hint_sgcta, "sgcta", 0, 0},
        {"Mind Your Own Business: its signature lies past the looked-up offsets",
         [] {
             Bytes b;
             le32(b, 3000);
             padTo(b, 2510, 0);
             text(b, "FC!DEF");
             padTo(b, 3001, 0);
             return b;
         }(),
         nullptr},
    };
    runCases(cases);
}

// Header checks that look at the record of the file a candidate lies in, or at more bytes than
// the deep scan promises.
TEST(DatabaseFinanceModules, HeaderChecksThatSeeTheirSurroundings)
{
    CFileOtherSupport::Init();
    auto lookup = [](const Bytes& b, const file_recovery& current, uint32_t promised = 256) {
        file_recovery fresh;
        const format_stat* stat = carve_lookup(platform::ByteView(b.data(), b.size()), promised, current, fresh);
        return stat ? stat->hint : nullptr;
    };
    file_recovery cleared;
    auto inside = [](const format_hint& hint, uint64_t fileSize) {
        static format_stat stat;
        stat.hint = &hint;
        file_recovery r;
        r.stat = &stat;
        r.file_size = fileSize;
        return r;
    };

    Bytes edb(4, 0x12);
    text(edb, "\xEF\xCD\xAB\x89\x20\x06\x00\x00"sv);
    padTo(edb, 300, 2);
    EXPECT_EQ(lookup(edb, cleared), &file_hint_edb);
    EXPECT_EQ(lookup(edb, inside(file_hint_edb, 4096)), nullptr); // the database's second page
    EXPECT_EQ(lookup(edb, inside(file_hint_edb, 8192)), &file_hint_edb);

    Bytes fdb(5, 0x01);
    text(fdb, "\x00\x00\x00\x5C\xA0\x83\x02"sv);
    padTo(fdb, 100, 3);
    EXPECT_EQ(lookup(fdb, inside(file_hint_fdb, 0)), nullptr);
    EXPECT_EQ(lookup(fdb, inside(file_hint_edb, 0)), &file_hint_fdb);

    // Given the bytes it wants, the FileMaker 7 check tells version 12 apart.
    Bytes fp7 = padded("\x00\x01\x00\x00\x00\x02\x00\x01\x00\x05\x00\x02\x00\x02\xC0HBAM7"sv, 600);
    at(fp7, 525, "HBAM");
    at(fp7, 542, "Pro 12");
    file_recovery fresh;
    ASSERT_TRUE(carve_lookup(platform::ByteView(fp7.data(), fp7.size()), 560, cleared, fresh));
    EXPECT_STREQ(fresh.extension, "fp12");
    EXPECT_EQ(fresh.min_size, 4096u);
}

} // namespace
