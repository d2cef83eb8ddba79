// The signature modules for pictures, on samples written by ImageMagick and small fixtures.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// One 80-byte FITS card: the keyword in 8 columns, "= " and the value right-aligned to column 30.
std::string card(const std::string& key, const std::string& value = "")
{
    std::string c = key;
    c.resize(8, ' ');
    if (!value.empty()) {
        c += "= ";
        c += std::string(value.size() < 20 ? 20 - value.size() : 0, ' ') + value;
    }
    c.resize(80, ' ');
    return c;
}
// A header unit of the cards (with END), padded to 2880 bytes, and a data unit of n bytes.
Bytes fitsUnit(const std::vector<std::string>& cards, size_t data)
{
    std::string h;
    for (const auto& c : cards)
        h += c;
    h += card("END");
    h.resize((h.size() + 2879) / 2880 * 2880, ' ');
    Bytes b = bytes(h);
    fill(b, (data + 2879) / 2880 * 2880, 0x33);
    return b;
}
Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes bpg(int width, uint32_t length)
{
    Bytes b = bytes("BPG\xFB"sv);
    put(b, {0x00, 0x00, width, 50});
    if (length >= 128)
        put(b, {int(0x80 | (length >> 7)), int(length & 0x7F)});
    else
        b.push_back(static_cast<uint8_t>(length));
    fill(b, length, 0x44);
    return b;
}

// A WinSpec file: its 4100-byte header (x at 42, the data type at 108, y at 656, the frames at
// 1446, the format's identifier at 2996 and its last word at 4098), then the values.
Bytes spe(uint16_t x, uint16_t y, uint16_t type, uint32_t frames, size_t values = 0, uint16_t last = 0x5555)
{
    Bytes b(4100, 0);
    const auto at16 = [&](size_t at, uint16_t v) {
        b[at] = static_cast<uint8_t>(v);
        b[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    at16(42, x);
    at16(108, type);
    at16(656, y);
    atLe32(b, 1446, frames);
    atLe32(b, 2996, 0x01234567);
    at16(4098, last);
    fill(b, values, 0x11);
    return b;
}

// The PICT sample with the big-endian word at `at` replaced.
Bytes pictWith(size_t at, uint16_t v)
{
    Bytes b = sample("picture.pct");
    atBe16(b, at, v);
    return b;
}

Bytes pcx(int bits, int byte64)
{
    Bytes b = {0x0A, 5, 1, static_cast<uint8_t>(bits)};
    for (int v : {0, 0, 19, 9})
        le16(b, static_cast<uint32_t>(v));
    padTo(b, 128);
    b[64] = static_cast<uint8_t>(byte64);
    b[65] = 3;
    fill(b, 600, 0xC1);
    return b;
}

Bytes oci(std::string_view secondChunk)
{
    Bytes b = bytes("OPIM"sv);
    le32(b, 48);
    fill(b, 48, 1);
    text(b, secondChunk);
    le32(b, 100);
    fill(b, 100, 2);
    text(b, "OEND");
    le32(b, 0);
    return b;
}

Bytes psp(int major, bool marker)
{
    Bytes b = bytes("Paint Shop Pro Image File\n\x1A\0\0\0\0\0"sv);
    le16(b, static_cast<uint32_t>(major));
    le16(b, 0);
    for (uint32_t len : {20u, 0u}) {
        text(b, marker ? "\x7E\x42\x4B\x00"sv : "\x7E\x42\x4B\x01"sv);
        le16(b, 0);
        le32(b, len);
        fill(b, len, 5);
    }
    return b;
}

Bytes icns(std::string_view type, uint32_t total, uint32_t first)
{
    Bytes b = bytes("icns"sv);
    be32(b, total);
    text(b, type);
    be32(b, first);
    padTo(b, total, 0x66);
    return b;
}

Bytes abr(bool secondIsSection)
{
    Bytes b = {0, 6, 0, 2};
    for (auto [key, len] : {std::pair<const char*, uint32_t>{"samp", 200}, {"patt", 0}, {"desc", 10}}) {
        text(b, secondIsSection || std::string_view(key) != "patt" ? "8BIM"sv : "8BIX"sv);
        text(b, key);
        be32(b, len);
        fill(b, len, 7);
    }
    return b;
}

Bytes djv(uint32_t length)
{
    Bytes b = bytes("AT&TFORM"sv);
    be32(b, length);
    text(b, "DJVUINFO");
    fill(b, std::min<uint32_t>(length, 3000), 9);
    return b;
}

Bytes dpx(std::string_view magic, std::string_view version, uint32_t size, bool little)
{
    Bytes b = bytes(magic);
    little ? le32(b, 8192) : be32(b, 8192);
    text(b, version);
    fill(b, 4);
    little ? le32(b, size) : be32(b, size);
    padTo(b, 136);
    text(b, "2024:05:06:07:08:09");
    padTo(b, size, 0x21);
    return b;
}

Bytes wmfStandard(uint32_t words, uint16_t objects, uint32_t largest)
{
    Bytes b = {0x01, 0x00, 0x09, 0x00, 0x00, 0x03};
    le32(b, words);
    le16(b, objects);
    le32(b, largest);
    padTo(b, 2 * words, 0x03);
    return b;
}

Bytes emf(uint32_t secondSize)
{
    Bytes b;
    le32(b, 1);
    le32(b, 88);
    padTo(b, 40);
    text(b, " EMF");
    le32(b, 0x10000);
    le32(b, 200);
    padTo(b, 88);
    for (auto [type, size] : {std::pair<uint32_t, uint32_t>{10, secondSize}, {14, 20}}) {
        le32(b, type);
        le32(b, size);
        fill(b, 12, 0);
    }
    return b;
}

TEST(PictureModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Samples written by ImageMagick.
        {"FITS, 16-bit RGB", sample("rgb-small.fits"), &file_hint_fits, "fts", 5760, 5760},
        {"FITS, 8-bit grey", sample("gray.fits"), &file_hint_fits, "fts", 11520, 11520},
        {"FITS, larger than a walk step", sample("rgb-large.fits"), &file_hint_fits, "fts", 28800, 28800},
        {"DPX", sample("small.dpx"), &file_hint_dpx, "dpx", 8792, 8792},
        {"DPX, grey", sample("gray.dpx"), &file_hint_dpx, "dpx", 11264, 11264},
        {"ICC profile, RGB", sample("srgb.icc"), &file_hint_icc, "icc", 2576, 2576},
        {"ICC profile, grey", sample("ps_gray.icc"), &file_hint_icc, "icc", 416, 416},
        {"PCX", sample("small.pcx"), &file_hint_pcx, "pcx", 0, 0},
        {"plain PBM", sample("plain.pbm"), &file_hint_pnm, "pbm", 0, 0},
        {"raw PBM", sample("raw.pbm"), &file_hint_pnm, "pbm", 0, 0},
        {"plain PGM", sample("plain.pgm"), &file_hint_pnm, "pgm", 0, 0},
        {"raw PGM", sample("raw.pgm"), &file_hint_pnm, "pgm", 0, 0},
        {"plain PPM", sample("plain.ppm"), &file_hint_pnm, "ppm", 0, 0},
        {"raw PPM", sample("raw.ppm"), &file_hint_pnm, "ppm", 0, 0},
        {"PICT: its signature lies past the looked-up offsets", sample("picture.pct"), nullptr},

        // FITS units.
        {"FITS, BITPIX -32 counts 4 bytes a value",
         fitsUnit({card("SIMPLE", "T"), card("BITPIX", "-32"), card("NAXIS", "2"), card("NAXIS1", "10"),
                   card("NAXIS2", "10")},
                  400),
         &file_hint_fits, "fts", 5760, 5760},
        {"FITS, axis lengths past the first 256 bytes still count",
         fitsUnit({card("SIMPLE", "T"), card("BITPIX", "16"), card("NAXIS", "2"), card("COMMENT"), card("COMMENT"),
                   card("COMMENT"), card("NAXIS1", "100"), card("NAXIS2", "100")},
                  20000),
         &file_hint_fits, "fts", 23040, 23040},
        {"FITS, a header of exactly one block before its END card",
         [] {
             std::vector<std::string> cards = {card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "1"),
                                               card("NAXIS1", "10")};
             cards.resize(36, card("COMMENT"));
             return fitsUnit(cards, 10);
         }(),
         &file_hint_fits, "fts", 8640, 8640},
        {"FITS, a primary header without data is not sized",
         fitsUnit({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0")}, 0), &file_hint_fits, "fts", 0, 0},
        {"FITS, an extension after the primary data",
         join({fitsUnit({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "1"), card("NAXIS1", "100")}, 100),
               fitsUnit({card("XTENSION", "'IMAGE   '"), card("BITPIX", "8"), card("NAXIS", "2"),
                         card("NAXIS1", "10"), card("NAXIS2", "300")},
                        3000)}),
         &file_hint_fits, "fts", 5760, 14400},
        {"FITS, an extension without data ends the walk where it stands",
         join({fitsUnit({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "1"), card("NAXIS1", "100")}, 100),
               fitsUnit({card("XTENSION", "'IMAGE   '"), card("BITPIX", "8"), card("NAXIS", "0")}, 0)}),
         &file_hint_fits, "fts", 5760, 8192},

        // DPX headers.
        {"DPX version 1.0", dpx("SDPX", "V1.0", 3000, false), &file_hint_dpx, "dpx", 3000, 3000},
        {"DPX, little-endian", dpx("XPDS", "V2.0", 10000, true), &file_hint_dpx, "dpx", 10000, 10000},
        {"DPX of another version", dpx("SDPX", "V3.0", 3000, false), nullptr},
        {"DPX smaller than its header fields", dpx("SDPX", "V2.0", 18, false), nullptr},

        // Sized by their headers.
        {"BPG", bpg(100, 300), &file_hint_bpg, "bpg", 310, 310},
        {"BPG whose data runs to the file's end", bpg(100, 0), &file_hint_bpg, "bpg", 8388608, 8388608},
        {"BPG of width 0", bpg(0, 300), nullptr},
        {"icns", icns("is32", 1000, 500), &file_hint_icns, "icns", 1000, 1000},
        {"icns, unknown first element", icns("info", 1000, 500), nullptr},
        {"icns, first element larger than the file", icns("is32", 1000, 993), nullptr},
        {"DjVu", djv(1000), &file_hint_djv, "djv", 1012, 1012},
        {"DjVu at the format's largest size", djv(209715188), &file_hint_djv, "djv", 209715200, 209715200},
        {"DjVu larger than the format allows", djv(209715189), nullptr},
        {"WMF, standard header", wmfStandard(100, 2, 20), &file_hint_wmf, "wmf", 200, 200},
        {"WMF without objects", wmfStandard(100, 0, 20), nullptr},
        {"WMF whose largest record does not fit", wmfStandard(100, 2, 100), nullptr},
        {"WMF, placeable", [] { Bytes b = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0}; padTo(b, 300, 0); return b; }(),
         &file_hint_wmf, "wmf", 0, 0},

        // Walks.
        {"OpenCanvas chunks", oci("OBJS"), &file_hint_oci, "oci", 0, 172},
        {"OpenCanvas, second chunk not a chunk", oci("Obad"), nullptr},
        {"Paint Shop Pro blocks", psp(5, true), &file_hint_psp, "psp", 36, 76},
        {"Paint Shop Pro before version 4 is not walked", psp(3, true), &file_hint_psp, "psp", 0, 0},
        {"Paint Shop Pro without its block marker", psp(5, false), nullptr},
        {"Adobe brush sections", abr(true), &file_hint_abr, "abr", 216, 250},
        {"Adobe brush with a foreign second section", abr(false), nullptr},
        {"EMF records up to the end record", emf(20), &file_hint_emf, "emf", 88, 128},
        {"EMF record of 6 bytes", emf(6), &file_hint_emf, "emf", 88, 88},

        // Recognised, never sized.
        {"PCX of 2 bits per pixel", pcx(2, 0), nullptr},
        {"PCX, odd value at 64", pcx(8, 1), nullptr},
        {"PCX fixture", pcx(8, 0), &file_hint_pcx, "pcx", 0, 0},
        {"PNM comment starting with a control byte", bytes("P5\n# \x01" "ab\n4 4\n255\n"sv), nullptr},
        {"XV thumbnail", bytes("P7 332\n#XVVERSION:Version 2.28\n"sv), &file_hint_xv, "xv", 0, 0},
        {"XV thumbnail, control byte", bytes("P7 332\n\x01XV\n"sv), nullptr},
        {"GIMP XCF", [] { Bytes b = bytes("gimp xcf v002\0"sv); le32(b, 10); le32(b, 10); be32(b, 1); return b; }(),
         &file_hint_xcf, "xcf", 0, 0},
        {"GIMP XCF of an unknown base type",
         [] { Bytes b = bytes("gimp xcf file\0"sv); le32(b, 10); le32(b, 10); be32(b, 3); return b; }(), nullptr},
        {"Adobe colour book", bytes("8BCB\0\x01\x0Bmore"sv), &file_hint_acb, "acb", 0, 0},
        {"Adobe duotone", [] { Bytes b = {0, 1}; padTo(b, 44); text(b, "\x05" "Black\0\0"sv); return b; }(),
         &file_hint_ado, "ado", 0, 0},
        {"Adobe duotone, wrong version", [] { Bytes b = {0, 2}; padTo(b, 44); text(b, "\x05" "Black\0\0"sv); return b; }(),
         nullptr},
        {"Adobe layer style", bytes("\0\x02" "8BSL\0\x03\0"sv), &file_hint_asl, "asl", 0, 0},
        {"Adobe custom shapes", bytes("cush\0\0\0\x02\0\0"sv), &file_hint_csh, "csh", 0, 0},
        {"Adobe tool preset", bytes("8BTP\0\0\0"sv), &file_hint_tpl, "tpl", 0, 0},
        {"OpenCanvas", bytes("WPB2\0\0\0\0"sv), &file_hint_wpb, "wpb", 0, 0},
        {"DICOM", [] { Bytes b(128, 0); text(b, "DICM\x02\0\0\0UL"sv); return b; }(), &file_hint_dcm, "dcm", 0, 0},
        {"NIS-Elements", [] { Bytes b(16, 0); text(b, "ND2 FILE SIGNATURE CHUNK NAME01!Ver3.0"sv); return b; }(),
         &file_hint_nd2, "nd2", 0, 0},
        {"NIS-Elements without a version digit",
         [] { Bytes b(16, 0); text(b, "ND2 FILE SIGNATURE CHUNK NAME01!VerX.0"sv); return b; }(), nullptr},
        {"Mikron", bytes("7100 3.3D 7100 rest"sv), &file_hint_sit, "sit", 0, 0},
        {"ZoomBrowser info", bytes("\x7A\x62\x65\x78\x04\x00\x00\x4C\x00\x00\x00\x00\x00\x02\x00\x00\x00\x04\x00\x00"sv),
         &file_hint_info, "info", 0, 0},
        {"PaperPort", bytes("ViGFk"sv), &file_hint_max, "max", 0, 0},
        {"GraphPrism", bytes("PCFFGRA4"sv), &file_hint_pzf, "pzf", 0, 0},
        {"WinSpec: its signature lies past the looked-up offsets", spe(10, 4, 3, 2, 160), nullptr},
    };
    runCases(cases);
}

// PICT and WinSpec signatures lie past the offsets the index looks up; their checks are run
// directly.
TEST(PictureModules, ChecksOfSignaturesPastTheLookedUpOffsets)
{
    const uint64_t huge = UINT64_MAX;
    std::vector<DirectCase> cases = {
        {"PICT by ImageMagick", sample("picture.pct"), &file_hint_pct, "pct", 0, 512},
        {"PICT, version 2 header", pictWith(528, 0xFFFF), &file_hint_pct, "pct", 0, 512},
        {"PICT whose size field says 1000", pictWith(512, 1000), &file_hint_pct, "pct", 0, 1000},
        {"PICT of an empty frame", pictWith(518, 0), &file_hint_pct, nullptr},
        {"PICT whose frame's left lies right of its right", pictWith(516, 48), &file_hint_pct, nullptr},
        {"PICT, a negative top above the bottom", pictWith(514, 0xFFF0), &file_hint_pct, "pct", 0, 512},
        {"PICT of another header version", pictWith(528, 0x0001), &file_hint_pct, nullptr},
        {"PICT cut inside its header opcode",
         [] { Bytes b = sample("picture.pct"); b.resize(529); return b; }(), &file_hint_pct, nullptr},
        {"WinSpec, 16-bit values", spe(10, 4, 3, 2, 160), &file_hint_spe, "spe", 4260, 0, true},
        {"WinSpec, 64-bit floats", spe(10, 4, 5, 1, 320), &file_hint_spe, "spe", 4420, 0, true},
        {"WinSpec, bytes", spe(3, 3, 6, 3), &file_hint_spe, "spe", 4127, 0, true},
        {"WinSpec whose size passes 64 bits", spe(65535, 65535, 5, 0x7FFFFFFF), &file_hint_spe, "spe", huge, 0, true},
        {"WinSpec without its last word", spe(10, 4, 3, 2, 160, 0x5554), &file_hint_spe, nullptr},
        {"WinSpec of an unknown data type", spe(10, 4, 4, 2, 160), &file_hint_spe, nullptr},
        {"WinSpec of width 0", spe(0, 4, 3, 2), &file_hint_spe, nullptr},
        {"WinSpec without frames", spe(10, 4, 3, 0), &file_hint_spe, nullptr},
        {"WinSpec of a negative frame count", spe(10, 4, 3, 0xFFFFFFFF), &file_hint_spe, nullptr},
        {"WinSpec cut before its last word", [] { Bytes b = spe(10, 4, 3, 2); b.resize(4099); return b; }(),
         &file_hint_spe, nullptr},
    };
    runDirectCases(cases);
}

} // namespace
