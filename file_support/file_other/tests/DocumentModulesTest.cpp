// The signature modules for documents, e-books and fonts, on files written by ghostscript, qpdf
// and LibreOffice, subsets of Debian's fonts, and small fixtures where no tool writes the format.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes withByte(Bytes b, size_t at, uint8_t v)
{
    b[at] = v;
    return b;
}

// A PDF whose first object is a linearization dictionary with the given text after
// "/Linearized 1".
Bytes pdf(std::string_view dictionary, size_t size, std::string_view before = "")
{
    std::string s = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    s += before;
    s += "1 0 obj\n<< /Linearized 1 ";
    s += dictionary;
    s += " >>\nendobj\n";
    Bytes b = bytesOf(s);
    padTo(b, size, ' ');
    return b;
}

// PostScript: the header line, then lines up to `body` bytes, then the footer and what follows.
Bytes postscript(std::string_view header, size_t body, std::string_view end = "%%EOF\n")
{
    const std::string line = "0 0 moveto 10 10 lineto stroke\n";
    std::string s(header);
    while (s.size() + line.size() <= body)
        s += line;
    if (s.size() < body)
        s += std::string(body - s.size() - 1, ' ') + "\n";
    s += end;
    return bytesOf(s);
}

Bytes wordPerfect(uint8_t type, uint8_t major, uint8_t minor, uint32_t pointer, uint32_t size)
{
    Bytes b = bytesOf("\xFFWPC"sv);
    le32(b, pointer);
    put(b, {1, type, major, minor});
    padTo(b, 20, 0);
    le32(b, size);
    padTo(b, std::max<size_t>(size, 600), 0x41);
    return b;
}

// A TrueType table directory of n tables, laid out one after another from the end of the
// directory; the last ends at `end`.
Bytes trueType(unsigned n, uint32_t end)
{
    unsigned e = 0;
    while ((2u << e) <= n)
        ++e;
    Bytes b = {0, 1, 0, 0};
    be16(b, n);
    be16(b, 16u << e);
    be16(b, e);
    be16(b, 16 * n - (16u << e));
    const uint32_t first = 12 + 16 * n;
    const uint32_t each = (end - first) / n;
    for (unsigned i = 0; i < n; ++i) {
        text(b, "tab" + std::string(1, static_cast<char>('a' + i)));
        be32(b, 0x1234);
        const uint32_t offset = first + i * each;
        be32(b, offset);
        be32(b, i + 1 == n ? end - offset : each);
    }
    padTo(b, end, 0x5C);
    return b;
}

Bytes woff(uint32_t length, uint32_t metaOffset = 0, uint32_t metaLength = 0)
{
    Bytes b = bytesOf("wOFF\0\x01\0\0"sv);
    be32(b, length);
    be16(b, 3);
    be16(b, 0);
    be32(b, length + 100);
    be16(b, 1);
    be16(b, 0);
    be32(b, metaOffset);
    be32(b, metaLength);
    be32(b, metaLength);
    be32(b, 0);
    be32(b, 0);
    padTo(b, length, 0x3A);
    return b;
}

TEST(DocumentModules, CaseTable)
{
    const Bytes linearized = sample("documents/linearized.pdf");
    runCases({
        // PDF.
        {"ghostscript PDF: not linearized, never sized", sample("documents/pages.pdf"), &file_hint_pdf, "pdf", 0, 0},
        {"qpdf linearized PDF", linearized, &file_hint_pdf, "pdf", linearized.size(), linearized.size()},
        {"a linearized file of 1234567 bytes", pdf("/L 1234567 /H [ 500 100 ]", 9000), &file_hint_pdf, "pdf", 1234567,
         1234567},
        {"a length across a step", pdf("/O 7\n/L\t\r\n 6000 /E 9", 6000), &file_hint_pdf, "pdf", 6000, 6000},
        {"the dictionary ends before /L", pdf("/O 7 >> /L 5000", 5000), &file_hint_pdf, "pdf", 0, 0},
        {"an Illustrator file", pdf("/L 7000", 7000, "% <</Illustrator 12>>\n"), &file_hint_pdf, "ai", 7000, 7000},
        {"a control byte after the version", padded("%PDF-1\x01" "4\n"sv, 600, ' '), nullptr},
        // PostScript.
        {"ghostscript PostScript, walked to its footer", sample("documents/pages.ps.gz"), &file_hint_ps, "ps", 0,
         166891},
        {"ghostscript EPS: never sized", sample("documents/figure.eps.gz"), &file_hint_ps, "eps", 0, 0},
        {"a footer inside a line is code", postscript("%!PS-Adobe-3.0\n", 600, "1(%%EOF)def\n%%EOF\n"), &file_hint_ps, "ps",
         0, 600 + 18},
        {"a footer split across the halves", postscript("%!PS-Adobe-3.0\n", 4094, "%%EOF\r\n"), &file_hint_ps, "ps", 0,
         4094 + 7},
        {"a footer as the last bytes of the medium", postscript("%!PS-Adobe-2.0\n", 5000, "%%EOF"), &file_hint_ps, "ps",
         0, 5000 + 5},
        {"EPSF- after the first line is PostScript", postscript("%!PS-Adobe-3.0\n%EPSF-3.0\n", 100), &file_hint_ps,
         "ps", 0, 100 + 6},
        {"EPSF- on the first line is never sized", postscript("%!PS-Adobe-3.0 EPSF-3.0\n", 100), &file_hint_ps, "eps",
         0, 0},
        // WordPerfect.
        {"version 2.1 with its file size", wordPerfect(0x0A, 2, 1, 0x200, 0x1000), &file_hint_wpd, "wpd", 0x1000,
         0x1000},
        {"version 2.1 whose size is below its pointer", wordPerfect(0x0A, 2, 1, 0x200, 0x100), nullptr},
        {"version 2.0: a pointer only", wordPerfect(0x0A, 2, 0, 0x200, 0), &file_hint_wpd, "wpd", 0, 0},
        {"type 2C version 3", wordPerfect(0x2C, 3, 0, 0x200, 0), &file_hint_wpd, "wpd", 0, 0},
        {"type 2C version 5", wordPerfect(0x2C, 5, 0, 0x200, 0), nullptr},
        {"a pointer below 20", wordPerfect(0x0A, 0, 0, 16, 0), nullptr},
        // Other documents and e-books, recognised without a size.
        {"Lotus 1-2-3", padded("\0\0\x02\0\x04\x04\x06\0\x08\0"sv, 200, 0), &file_hint_wks, "wks", 0, 0},
        {"Lotus 1-2-3 release 4", padded("\0\0\x1A\0\x02\x10\x04\0"sv, 200, 0), &file_hint_wks, "wk4", 0, 0},
        {"AppleWorks", [] {
             Bytes b = padded("\x06\x07\xE1\0BOBO\x06\x07\xE1\0"sv, 20, 0);
             be16(b, 1);
             padTo(b, 300, 7);
             return b;
         }(), &file_hint_cwk, "cwk", 0, 0},
        {"AppleWorks with a nonzero reserved byte", [] {
             Bytes b = padded("\x06\x07\xE1\0BOBO\x06\x07\xE1\0\0\0\x01"sv, 20, 0);
             be16(b, 1);
             padTo(b, 300, 7);
             return b;
         }(), nullptr},
        {"Gobe", padded("GOBE SCOTT/01/02DOC!"sv, 300, 0xEE), &file_hint_gp2, "gp2", 0, 0},
        {"NJStar", padded("\x04NJ\x0F\0\0NJStar"sv, 300, 0), &file_hint_njx, "njx", 0, 0},
        {"Papyrus", padded("PAP1\x80\x81"sv, 300, 0xEE), &file_hint_pap, "pap", 0, 0},
        {"TeX DVI", padded("\xF7\x02\x01\x83\x92\xC0\x1C\x3B\0\0\0\0\0\0\x1B TeX output"sv, 600, 0),
         &file_hint_dvi, "dvi", 0, 0},
        {"Mobipocket at offset 60", [] {
             Bytes b = padded("\x80\x81"sv, 60, 0xEE);
             text(b, "BOOKMOBI");
             padTo(b, 400, 0);
             return b;
         }(), &file_hint_mobi, "mobi", 0, 0},
        {"ITOL/ITLS", padded("ITOLITLS\x01\0\0\0"sv, 300, 0), &file_hint_lit, "lit", 0, 0},
        {"APA Style Helper", [] {
             Bytes b = padded("\xFE\xFF"sv, 8, 0);
             text(b, "com.apa.Document");
             padTo(b, 300, 0);
             return b;
         }(), &file_hint_apa, "apa", 0, 0},
        {"Comic Life", padded("fLmC0001\x80\x81"sv, 300, 0xEE), &file_hint_comicdoc, "comicdoc", 0, 0},
        {"Freeway", [] {
             Bytes b = padded("\xFE\xFF"sv, 16, 0);
             text(b, "\x13" "Freeway 5 Pro 5"sv);
             padTo(b, 300, 0);
             return b;
         }(), &file_hint_freeway, "freeway", 0, 0},
        // Sized documents.
        {"compiled HTML help", [] {
             Bytes b = padded("ITSF\x03\0\0\0\x60\0\0\0\x01\0\0\0"sv, 104, 0);
             le32(b, 9000);
             padTo(b, 9000, 0x21);
             return b;
         }(), &file_hint_chm, "chm", 9000, 9000},
        {"compiled HTML help of 100 bytes", [] {
             Bytes b = padded("ITSF\x03\0\0\0\x60\0\0\0\x01\0\0\0"sv, 104, 0);
             le32(b, 100);
             padTo(b, 300, 0x21);
             return b;
         }(), nullptr},
        {"OneNote", [] {
             Bytes b = padded("\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3"sv, 196, 0);
             le32(b, 5000);
             padTo(b, 5000, 0x21);
             return b;
         }(), &file_hint_one, "one", 5000, 5000},
        {"Print Shop", [] {
             Bytes b = padded("\0\0\0\x01"sv, 12, 0);
             text(b, "PSD5RDOC");
             padTo(b, 28, 0);
             be32(b, 4000);
             padTo(b, 4272, 0x21);
             return b;
         }(), &file_hint_psf, "psf", 4272, 4272},
        // Fonts.
        {"Noto Mono subset (11 tables)", sample("fonts/mono.ttf"), &file_hint_ttf, "ttf", 1316, 1316},
        {"DejaVu Sans subset (18 tables): no size", sample("fonts/sans.ttf"), &file_hint_ttf, "ttf", 0, 0},
        {"15 tables ending at 1000", trueType(15, 1000), &file_hint_ttf, "ttf", 1000, 1000},
        {"15 tables ending at 1001: padded to four bytes", trueType(15, 1001), &file_hint_ttf, "ttf", 1004, 1004},
        {"16 tables: no size", trueType(16, 1000), &file_hint_ttf, "ttf", 0, 0},
        {"tables across a step", trueType(4, 9000), &file_hint_ttf, "ttf", 9000, 9000},
        {"a wrong search range", withByte(trueType(4, 900), 7, 0x20), nullptr},
        {"a wrong range shift", withByte(trueType(4, 900), 11, 0x01), nullptr},
        {"WOFF subset of Noto Mono", sample("fonts/mono.woff"), &file_hint_woff, "woff", 1216, 1216},
        {"WOFF with metadata inside", woff(6000, 5000, 1000), &file_hint_woff, "woff", 6000, 6000},
        {"WOFF whose metadata ends past its length", woff(6000, 5000, 1001), nullptr},
        {"WOFF whose metadata starts in its header", woff(6000, 40, 10), nullptr},
        {"FontLab", padded("\x1AWLF10\x03\0"sv, 300, 1), &file_hint_vfb, "vfb", 0, 0},
    });
}

TEST(DocumentModules, ASecondPrintShopHeaderInsideTheFirstIsRefused)
{
    Bytes first = padded("\0\0\0\x01"sv, 12, 0);
    text(first, "PSD5RDOC");
    padTo(first, 28, 0);
    be32(first, 20000);
    padTo(first, 20272, 0x21);
    std::copy(first.begin(), first.begin() + 40, first.begin() + 8192);
    Laid l = lay({first});
    Medium m(l.image);
    CFileOtherSupport::Init();
    EXPECT_EQ(analyseAt(m, l.at[0]).size, 20272);
    const Hit second = analyseAt(m, l.at[0] + 8192);
    EXPECT_TRUE(second.header);
    EXPECT_FALSE(second.reported);
}

const format_list_entry kCompoundList[] = {{0, &file_hint_doc}, {0, nullptr}};

// The compound-document record is carried, never registered: an index of its own runs it. It reads
// a document as the compound-document handler does, within the bytes in view.
TEST(DocumentModules, CompoundDocumentRecordCarriedBesideTheList)
{
    const Bytes table = sample("documents/table.xls");
    const auto with = [&](size_t at, uint16_t v) {
        Bytes b = table;
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
        return b;
    };
    runCases(
        {
            {"a LibreOffice table: named and sized by its tables", table, &file_hint_doc, "xls", 5632, 5632},
            {"a LibreOffice text whose directory lies past the bytes in view", sample("documents/notes.doc"),
             &file_hint_doc, "doc", 0, 0},
            {"a header of another version", with(26, 5), nullptr},
            {"a header of another byte order", with(28, 0xFEFF), nullptr},
            {"512-byte sectors in a version-4 header", with(26, 4), nullptr},
            {"a header without allocation-table sectors", [&] { Bytes b = table; std::fill_n(b.begin() + 44, 4, 0); return b; }(),
             nullptr},
        },
        kCompoundList);
}

} // namespace
