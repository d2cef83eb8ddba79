// Page-description and office documents, e-books and help files: PDF and Illustrator, PostScript,
// WordPerfect, Lotus 1-2-3, AppleWorks, Gobe, NJStar, Papyrus, TeX DVI, Mobipocket, ITOL/ITLS,
// compiled HTML help, OneNote, APA Style Helper, Comic Life, Print Shop and Freeway files, and the
// record of compound documents (never registered: the compound-document handler finds them).
#include "file_support/file_other/carve_module.h"

#include <cstring>

#include "file_support/common/ReaderCursor.h"
#include "file_support/file_office/CFileOfficeSupport.h"

namespace {

using namespace carve;

// What the PDF check reads of the candidate.
constexpr uint64_t kPdfLooked = 512;

// Index of the first occurrence of text in b[from, to) that begins below `last`; -1 when none.
int64_t find(platform::ByteView b, uint64_t from, uint64_t last, std::string_view text)
{
    for (uint64_t i = from; i <= last && b.has(i, text.size()); ++i)
        if (b.equals(i, text.data(), text.size()))
            return static_cast<int64_t>(i);
    return -1;
}

// A linearized file names its length (/L) in the dictionary that begins it.
int header_check_pdf(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (in.buffer_size >= 15 && find(b, 0, in.buffer_size - 15, "<</Illustrator ") >= 0)
        rec.extension = "ai";
    const int64_t lin = find(b, 0, kPdfLooked - 10, "Linearized");
    if (lin < 0)
        return 1;
    uint64_t i = static_cast<uint64_t>(lin) + 10;
    for (; i < kPdfLooked && b.has(i, 1); ++i) {
        if (b.u8(i) == '>')
            return 1;
        if (b.u8(i) == '/' && b.u8(i + 1) == 'L')
            break;
    }
    if (i >= kPdfLooked || !b.has(i + 1, 1) || b.u8(i + 1) != 'L')
        return 1;
    for (i += 2; i < kPdfLooked && (b.u8(i) == ' ' || b.u8(i) == '\t' || b.u8(i) == '\n' || b.u8(i) == '\r'); ++i) {
    }
    uint64_t size = 0;
    for (; i < kPdfLooked && b.u8(i) >= '0' && b.u8(i) <= '9' && size < (uint64_t(1) << 56); ++i)
        size = size * 10 + (b.u8(i) - '0');
    rec.expected_size = size;
    rec.data_check = carve_data_check_by_size;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature pdf_signatures[] = {
    {.value = "%PDF-1"sv, .tests = {u8(6) >= 0x20, u8(6) <= 0x7E}, .file_check = carve_file_check_stored,
     .check = header_check_pdf},
};

// PostScript ends at its first "%%EOF" comment, which begins a line (programs also carry the text
// inside their code), and the line end after it; the footer's first bytes may lie in the bytes
// already walked. A footer is taken only while two bytes after it are in view, so the line end is
// seen; the next call looks again from two bytes before its new half.
int ps_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    for (uint64_t f = w.F > 0 ? w.H - 2 : w.H; f + 2 < buffer.size(); ++f) {
        if (buffer.u8(f) == 'F' && f >= 5 && buffer.equals(f - 4, "%%EOF", 5) &&
            (buffer.u8(f - 5) == '\n' || buffer.u8(f - 5) == '\r')) {
            rec.expected_size = w.F + f + 1 - w.H + carve_line_end_length(buffer, f + 1);
            return DATA_CHECK_STOP;
        }
    }
    rec.expected_size = w.F + w.H;
    return DATA_CHECK_CONTINUE;
}

// Encapsulated PostScript says so on its first line.
int header_check_ps(const header_check_input& in, file_recovery& rec)
{
    for (uint64_t i = 11; i <= 19 && in.buffer.u8(i) != '\n'; ++i) {
        if (in.buffer.equals(i, "EPSF-", 5)) {
            rec.extension = "eps";
            return 1;
        }
    }
    rec.data_check = ps_data_check;
    return 1;
}

constexpr carve_signature ps_signatures[] = {
    {.value = "%!PS-Adobe-"sv, .file_check = carve_file_check_stored, .check = header_check_ps},
};

// WordPerfect: the document pointer, and for version 2.1 and later documents the file size.
int header_check_wpd_pointer(const header_check_input& in, file_recovery& rec)
{
    rec.min_size = in.buffer.le32(4);
    return 1;
}
int header_check_wpd_sized(const header_check_input& in, file_recovery& rec)
{
    return rec.expected_size >= in.buffer.le32(4);
}

constexpr carve_signature wpd_signatures[] = {
    {.value = "\xFFWPC"sv, .tests = {u8(9) == 0x2C, one_of(u8(10), {2, 3, 4}), le32(4) >= 20},
     .file_check = carve_file_check_stored, .check = header_check_wpd_pointer},
    {.value = "\xFFWPC"sv, .tests = {u8(9) == 0x0A, u8(10) == 0, le32(4) >= 20}, .file_check = carve_file_check_stored,
     .check = header_check_wpd_pointer},
    {.value = "\xFFWPC"sv, .tests = {u8(9) == 0x0A, u8(10) == 2, u8(11) == 0, le32(4) >= 20},
     .file_check = carve_file_check_stored, .check = header_check_wpd_pointer},
    {.value = "\xFFWPC"sv, .tests = {u8(9) == 0x0A, u8(10) == 2, u8(11) != 0, le32(4) >= 24},
     .size = by_size(le32(20)), .check = header_check_wpd_sized},
};

constexpr carve_signature wks_signatures[] = {
    {.value = "\0\0\x02\0\x04\x04\x06\0\x08\0"sv},
    {.value = "\0\0\x1A\0\x02\x10\x04\0"sv, .extension = "wk4"},
};
constexpr carve_signature cwk_signatures[] = {
    {.offset = 4, .value = "BOBO"sv, .tests = {zeros(12, 19), be16(20) == 1}},
};
constexpr carve_signature gp2_signatures[] = {{.value = "GOBE SCOTT/01/02DOC!"sv}};
constexpr carve_signature njx_signatures[] = {{.value = "\x04NJ\x0F"sv, .tests = {bytes(6, "NJStar"sv)}}};
constexpr carve_signature pap_signatures[] = {{.value = "PAP1"sv}};

int header_check_dvi(const header_check_input& in, file_recovery& rec)
{
    rec.min_size = 15 + uint64_t(in.buffer.u8(14));
    return in.buffer.has(14, 1);
}

constexpr carve_signature dvi_signatures[] = {
    {.value = "\xF7\x02\x01\x83\x92\xC0\x1C\x3B\0\0\0\0"sv, .file_check = carve_file_check_stored,
     .check = header_check_dvi},
};
constexpr carve_signature mobi_signatures[] = {{.offset = 60, .value = "BOOKMOBI"sv}};
constexpr carve_signature lit_signatures[] = {{.value = "ITOLITLS\x01\0\0\0"sv}};
constexpr carve_signature chm_signatures[] = {
    {.value = "ITSF\x03\0\0\0\x60\0\0\0\x01\0\0\0"sv, .tests = {le32(104) >= 108}, .size = by_size(le32(104))},
};
constexpr carve_signature one_signatures[] = {
    {.value = "\xE4\x52\x5C\x7B\x8C\xD8\xA7\x4D\xAE\xB1\x53\x78\xD0\x29\x96\xD3"sv,
     .tests = {le32(196) >= 200},
     .min_size = 200,
     .size = by_size(le32(196))},
};
constexpr carve_signature apa_signatures[] = {{.offset = 8, .value = "com.apa.Document"sv}};
constexpr carve_signature comicdoc_signatures[] = {{.value = "fLmC0001"sv}};

int header_check_psf(const header_check_input& in, file_recovery& rec)
{
    return !(in.current.stat && in.current.stat->hint == &file_hint_psf && header_ignored_adv(in.current, rec) == 0);
}

constexpr carve_signature psf_signatures[] = {
    {.offset = 12, .value = "PSD5RDOC"sv, .size = by_size(be32(28), 272), .check = header_check_psf},
};
constexpr carve_signature freeway_signatures[] = {{.offset = 16, .value = "\x13" "Freeway 5 Pro 5"sv}};

// A compound document, read as the compound-document handler reads one: when its allocation
// table and directory lie in view they give its size and the program that wrote it; a header
// alone is a "doc" without a size.
int header_check_doc(const header_check_input& in, file_recovery& rec)
{
    if (!CFileOfficeSupport::HeaderValid(in.buffer.sub(0, 512)))
        return 0;
    ReaderCursor cur(in.buffer);
    int64_t size = 0;
    const char* ext = nullptr;
    if (CFileOfficeSupport::Examine(cur, size, ext)) {
        rec.extension = ext;
        rec.expected_size = static_cast<uint64_t>(size);
        rec.data_check = carve_data_check_by_size;
        rec.file_check = carve_file_check_by_size;
    }
    return 1;
}

constexpr carve_signature doc_signatures[] = {
    {.value = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, .check = header_check_doc},
};

} // namespace

const format_hint file_hint_pdf = {
    .extension = "pdf", .description = "Portable Document Format, Adobe Illustrator", .signatures = pdf_signatures};
const format_hint file_hint_ps = {
    .extension = "ps", .description = "PostScript or Encapsulated PostScript document", .signatures = ps_signatures};
const format_hint file_hint_wpd = {.extension = "wpd", .description = "Corel Documents", .signatures = wpd_signatures};
const format_hint file_hint_wks = {.extension = "wks", .description = "Lotus 1-2-3", .signatures = wks_signatures};
const format_hint file_hint_cwk = {
    .extension = "cwk", .description = "AppleWorks", .max_size = 209715200, .signatures = cwk_signatures};
const format_hint file_hint_gp2 = {
    .extension = "gp2", .description = "Gobe Productive Document", .signatures = gp2_signatures};
const format_hint file_hint_njx = {.extension = "njx", .description = "NJStar Document", .signatures = njx_signatures};
const format_hint file_hint_pap = {
    .extension = "pap", .description = "Papyrus word file", .max_size = 1048576, .signatures = pap_signatures};
const format_hint file_hint_dvi = {.extension = "dvi", .description = "TeX DVI", .signatures = dvi_signatures};
const format_hint file_hint_mobi = {.extension = "mobi", .description = "Mobi e-book", .signatures = mobi_signatures};
const format_hint file_hint_lit = {.extension = "lit", .description = "Microsoft ITOL/ITLS", .signatures = lit_signatures};
const format_hint file_hint_chm = {
    .extension = "chm", .description = "MS Windows HtmlHelp Data", .signatures = chm_signatures};
const format_hint file_hint_one = {.extension = "one", .description = "Microsoft OneNote", .signatures = one_signatures};
const format_hint file_hint_apa = {.extension = "apa", .description = "APA Style Helper", .signatures = apa_signatures};
const format_hint file_hint_comicdoc = {
    .extension = "comicdoc", .description = "Comic Life", .signatures = comicdoc_signatures};
const format_hint file_hint_psf = {.extension = "psf", .description = "Print Shop", .signatures = psf_signatures};
const format_hint file_hint_freeway = {
    .extension = "freeway", .description = "Freeway 5 Pro", .signatures = freeway_signatures};

// Carried, never registered.
const format_hint file_hint_doc = {
    .extension = "doc",
    .description = "Microsoft Office Document (doc/xls/ppt/vsd/...), 3ds Max, MetaStock, Wilcom ES",
    .signatures = doc_signatures};
