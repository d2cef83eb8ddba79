// The signature modules for mail, contacts, messages, genealogy and measurement data, on small
// fixtures written from the formats' descriptions (no Debian tool writes them).
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

// Address-book records "LJ", type, 0, big-endian length; the second one's mark is given.
Bytes addressBook(int type, std::string_view secondMark, size_t records)
{
    Bytes b;
    for (size_t i = 0; i < records; ++i) {
        const size_t start = b.size();
        text(b, i == 1 ? secondMark : "LJ"sv);
        put(b, {type, 0});
        be32(b, i == 0 ? 100 : 200);
        padTo(b, start + (i == 0 ? 100 : 200), static_cast<uint8_t>(0x30 + i % 10));
    }
    return b;
}

// An 8-character FCS header field, right-aligned unless told.
std::string field(uint64_t v, bool left = false)
{
    std::string s = std::to_string(v);
    return left ? s + std::string(8 - s.size(), ' ') : std::string(8 - s.size(), ' ') + s;
}

Bytes fcs(const std::string& fields, std::string_view textSegment)
{
    Bytes b = bytesOf("FCS3.0    "sv);
    text(b, fields);
    text(b, textSegment);
    padTo(b, 1100, 0x55);
    return b;
}

std::string fcsFields(uint64_t tb, uint64_t te, uint64_t db, const std::string& de, uint64_t ab, uint64_t ae)
{
    return field(tb) + field(te) + field(db) + de + field(ab) + field(ae);
}

Bytes didson(int version, uint32_t at16, uint32_t at24)
{
    Bytes b = bytesOf("DDF"sv);
    b.push_back(static_cast<uint8_t>(version));
    atLe32(b, 16, at16);
    atLe32(b, 24, at24);
    at(b, 63, "2019-03-04_101112");
    padTo(b, 600, 0);
    return b;
}

// RT60 indexes: 48-byte records marked at 0 and 24.
Bytes rt60(size_t records)
{
    Bytes b;
    for (size_t i = 0; i < records; ++i) {
        text(b, "RT60");
        fill(b, 20, static_cast<uint8_t>(i));
        text(b, "RT60");
        fill(b, 20, 0x7F);
    }
    return b;
}

Bytes matlab(std::string_view mark)
{
    Bytes b = padded("MATLAB 5.0 MAT-file, Platform: GLNXA64"sv, 116, ' ');
    fill(b, 8, 0);
    text(b, mark);
    padTo(b, 400, 0x0E);
    return b;
}

TEST(PersonalMeasurementModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Address books: walked record by record, across a step.
        {"address book of 30 records", addressBook(0x0A, "LJ", 30), &file_hint_ab, "ab", 100, 5900},
        {"address book whose second record is not one", addressBook(0x1A, "XX", 30), &file_hint_ab, "ab", 100, 100},
        {"address book of an unknown record type", addressBook(0x0B, "LJ", 30), nullptr},

        // Mail, messages and genealogy: recognised, never sized.
        {"Outlook nickname cache", padded("\x0D\xF0\xAD\xBA\x0A\x00\x00\x00"sv, 300), &file_hint_nk2, "nk2", 0, 0},
        {"Incredimail", padded("\x01\x00\x00\x00Incredimail Ltd"sv, 300), &file_hint_imb, "imb", 0, 0},
        {"Messenger log", padded("MSQMx\0"sv, 300), &file_hint_sqm, "sqm", 0, 0},
        {"Nokia text message",
         [] {
             Bytes b = bytesOf(carve::utf16le<"BEGIN:VMSG\nVERSION:1.1\n">());
             padTo(b, 300);
             return b;
         }(),
         &file_hint_vmg, "vmg", 0, 0},
        {"Personal Ancestral File",
         padded("500\0" "500\0" "PAF5"sv, 300),
         &file_hint_paf, "paf", 0, 0},
        {"Ahnenblatt",
         padded("dbf\0\x01\x02\x03\x04" "AHNENBLATT"sv, 300),
         &file_hint_ahn, "ahn", 0, 0},
        {"Ahnenblatt without its table mark",
         padded("dbx\0\x01\x02\x03\x04" "AHNENBLATT"sv, 300),
         nullptr},
        {"Heredis", padded("\xC0\xDE\xCA\xFE\x00\x00\x00\x00Heredis\x99\x20"sv, 300), &file_hint_hr9, "hr9", 0, 0},

        // Measurement data.
        {"MATLAB, little-endian", matlab("\x00\x01IM"sv), &file_hint_mat, "mat", 0, 0},
        {"MATLAB, big-endian", matlab("\x01\x00MI"sv), &file_hint_mat, "mat", 0, 0},
        {"MATLAB without a byte-order mark", matlab("\x01\x00IM"sv), nullptr},
        {"FCS, data end from the header", fcs(fcsFields(58, 200, 201, field(1000), 0, 0), "|$TOT|5|"), &file_hint_fcs,
         "fcs", 1009, 1009},
        {"FCS, a $ENDDATA keyword overrides the data end",
         fcs(fcsFields(58, 200, 201, field(1000), 0, 0), "|$BEGINDATA|201|$ENDDATA|5000|$TOT|5|"), &file_hint_fcs,
         "fcs", 5009, 5009},
        {"FCS, analysis and supplemental text ends",
         fcs(fcsFields(58, 200, 201, field(1000), 0, 0), "/$ENDANALYSIS/7000/$ENDSTEXT/3000/"), &file_hint_fcs, "fcs",
         7009, 7009},
        {"FCS, a left-aligned field reads as 0", fcs(fcsFields(58, 200, 0, field(1000, true), 0, 0), "|$TOT|5|"),
         &file_hint_fcs, "fcs", 9, 0},
        {"FCS, text segment ends before it begins", fcs(fcsFields(300, 200, 201, field(1000), 0, 0), "|"), nullptr},
        {"FCS, data segment ends before it begins", fcs(fcsFields(58, 200, 2000, field(1000), 0, 0), "|"), nullptr},
        {"Didson version 3", didson(3, 48, 512), &file_hint_ddf, "ddf", 0, 0},
        {"Didson version 4, other frame header", didson(4, 64, 512), nullptr},
        {"Didson version 5", didson(5, 128, 4096), &file_hint_ddf, "ddf", 0, 0},
        {"Didson version 5, frames of 8192", didson(5, 48, 8192), nullptr},
        {"HDF4", padded("\x0E\x03\x13\x01\x00\x01"sv, 300), &file_hint_hdf, "hdf", 0, 0},
        {"HDF4 without descriptors", padded("\x0E\x03\x13\x01\x00\x00"sv, 300), nullptr},
        {"RT60 index of 100 records", rt60(100), &file_hint_idx, "idx", 0, 4800},
        {"RT60 index of one record is too small", rt60(1), &file_hint_idx, "idx", 0, 0},
        {"RT60 without its second mark",
         [] {
             Bytes b = rt60(3);
             b[24] = 'X';
             return b;
         }(),
         nullptr},
        {"PRTG",
         [] {
             Bytes b = padded("\x01\x00\x00\x00\x00\x00\x00\x00"sv, 300, 0x02);
             at(b, 13, "\xDB\xE4\x40"sv);
             at(b, 21, "\xDB\xE4\x40"sv);
             return b;
         }(),
         &file_hint_prd, "prd", 0, 0},
        {"XFI tune", padded("JLGEN2XFI"sv, 2416, 0x20), &file_hint_gct, "gct", 2416, 2416},
        {"XFI",
         [] {
             Bytes b(16, 0x31);
             text(b, ", Fuel Air Spark Technologies   ");
             padTo(b, 300);
             return b;
         }(),
         &file_hint_xfi, "xfi", 0, 0},
    };
    runCases(cases);
}

// A record inside an RT60 index being walked is not a new index until another format's header is
// accepted.
TEST(PersonalMeasurementModules, RecordsInsideAnIndexAreNotNewIndexes)
{
    Bytes image(kLead, 0x5A);
    const Bytes index = rt60(100);
    image.insert(image.end(), index.begin(), index.end());
    padTo(image, image.size() + 4096, 0);
    const size_t after = image.size();
    const Bytes second = rt60(2);
    image.insert(image.end(), second.begin(), second.end());
    fill(image, 65536);
    Medium medium(image);
    CFileOtherSupport::Init();
    EXPECT_EQ(analyseAt(medium, kLead).size, 4800);
    const Hit record = analyseAt(medium, kLead + 48 * 10);
    EXPECT_TRUE(record.header); // as a header alone it would do
    EXPECT_FALSE(record.reported);
    // Past the index the next one is found.
    EXPECT_EQ(analyseAt(medium, static_cast<int64_t>(after)).size, 96);
}

} // namespace
