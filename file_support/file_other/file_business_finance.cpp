// Accounting, tax and business programs: 1C:Enterprise, Navision, QuickBooks, Turbo Tax, Steuer,
// Ciel and Mind Your Own Business.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

// 4096-byte pages; the product is taken in 64 bits, so a base of 4 GiB or more keeps its size.
constexpr carve_signature onecd_signatures[] = {
    {.value = "1CDBMSV8\x08"sv, .tests = {le32(12) != 0}, .size = by_size(le32(12), 0, 4096)},
};
constexpr carve_signature fbk_signatures[] = {
    {.value = "TableData "sv},
};

// Every page of a database carries the signature: one inside a database is not a new file.
int header_check_fdb(const header_check_input& in, file_recovery&)
{
    return !(in.current.stat && in.current.stat->hint == &file_hint_fdb);
}

constexpr carve_signature fdb_signatures[] = {
    {.offset = 5, .value = "\x00\x00\x00\x5C\xA0\x83\x02"sv, .check = header_check_fdb},
};

// The first position of text within the bytes a header check is promised.
bool findText(const header_check_input& in, std::string_view text, uint64_t& at)
{
    for (at = 0; at + text.size() <= in.buffer_size; ++at)
        if (in.buffer.equals(at, text.data(), text.size()))
            return true;
    return false;
}

// A text export of objects names its version ("NAVNL" or "NAVW") near its start.
int header_check_fob(const header_check_input& in, file_recovery& rec)
{
    uint64_t navnl = 0, navw = 0;
    const bool hasNavnl = findText(in, "NAVNL", navnl);
    const bool hasNavw = findText(in, "NAVW", navw);
    if (!hasNavnl && !hasNavw)
        return 0;
    rec.min_size = std::max(hasNavnl ? navnl : 0, hasNavw ? navw : 0);
    return 1;
}

constexpr carve_signature fob_signatures[] = {
    {.value = "Codeunit "sv, .check = header_check_fob}, {.value = "Dataport "sv, .check = header_check_fob},
    {.value = "Form "sv, .check = header_check_fob},     {.value = "MenuSuite "sv, .check = header_check_fob},
    {.value = "Report "sv, .check = header_check_fob},   {.value = "Table "sv, .check = header_check_fob},
    {.value = "XMLport "sv, .check = header_check_fob},
};

// A backup begins with a chain of records (45 86, type, length); the type-2 record gives the
// length of the data that follows the chain.
int header_check_qbb(const header_check_input& in, file_recovery& rec)
{
    if (!in.buffer.equals(14, "\x45\x86", 2) || in.buffer_size < 31)
        return 0;
    uint64_t at = 0, data = 0;
    while (at + 30 < in.buffer_size) {
        if (!in.buffer.has(at, 18))
            return 0;
        if (in.buffer.le16(at) != 0x8645)
            break;
        if (in.buffer.le16(at + 2) == 2)
            data = in.buffer.le32(at + 14);
        at += in.buffer.le16(at + 4) + 8;
    }
    if (data == 0)
        return 0;
    rec.extension = in.buffer.le16(6) == 1 ? "qbmb" : "qbb";
    rec.expected_size = data + at;
    rec.data_check = carve_data_check_by_size;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature qbb_signatures[] = {
    {.value = "\x45\x86\x00\x00\x06\x00\x02\x00"sv, .check = header_check_qbb},
    {.value = "\x45\x86\x00\x00\x06\x00\x01\x00"sv, .check = header_check_qbb},
    {.offset = 4,
     .value = "\x56\x00\x00\x00"sv,
     .tests = {bytes(96, "MAUI"sv)},
     .extension = "qbw",
     .size = by_size(le32(52), 1024, 1024)},
    {.offset = 20, .value = "\x5E\xBA\x7A\xDA"sv, .tests = {bytes(2170, "Sybase"sv)}, .extension = "qbw"},
};

constexpr carve_signature tax_signatures[] = {
    {.value = "TTFN\x01\x01"sv},
};

int header_check_steuer2014(const header_check_input& in, file_recovery& rec)
{
    uint32_t year, again;
    if (!in.buffer.readLe32(8, year) || !in.buffer.readLe32(12, again) || year != again)
        return 0;
    if (year >= 19)
        rec.extension = "steuer2015";
    return 1;
}

constexpr carve_signature steuer2014_signatures[] = {
    {.value = "\x52\x26\x53\x1A\x11\x01\x01\x00"sv, .check = header_check_steuer2014},
};
constexpr carve_signature sgcta_signatures[] = {
    {.value = "CamBFile\x01\x00\x00\x00\x00\x00\x00\x00"sv},
};
constexpr carve_signature myo_signatures[] = {
    {.offset = 2510, .value = "FC!DEF"sv, .tests = {le32(0) >= 2515}, .size = by_size(le32(0), 1)},
};

} // namespace

const format_hint file_hint_1cd = {
    .extension = "1cd", .description = "Russian Finance 1C:Enterprise 8", .signatures = onecd_signatures};
const format_hint file_hint_fbk = {
    .extension = "fbk", .description = "Microsoft Dynamics NAV (MS Navision)", .signatures = fbk_signatures};
const format_hint file_hint_fdb = {
    .extension = "fdb", .description = "Microsoft Dynamics NAV (MS Navision)", .signatures = fdb_signatures};
const format_hint file_hint_fob = {
    .extension = "fob", .description = "Microsoft Dynamics NAV (MS Navision)", .signatures = fob_signatures};
const format_hint file_hint_qbb = {
    .extension = "qbb", .description = "Quickbooks (qbb/qbw)", .signatures = qbb_signatures};
const format_hint file_hint_tax = {
    .extension = "tax", .description = "Turbo Tax", .max_size = 104857600, .signatures = tax_signatures};
const format_hint file_hint_steuer2014 = {.extension = "steuer2014",
                                          .description = "Steuer 2014/2015",
                                          .max_size = 104857600,
                                          .signatures = steuer2014_signatures};
const format_hint file_hint_sgcta = {.extension = "sgcta", .description = "Ciel", .signatures = sgcta_signatures};
const format_hint file_hint_myo = {
    .extension = "myo", .description = "Mind Your Own Business", .signatures = myo_signatures};
