// The signature modules for drawing, layout, CAD, CAM, embroidery, cutting and 3D documents.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes stl(size_t zeroAt, char after)
{
    Bytes b = bytes("solid part"sv);
    padTo(b, 80, 'x');
    b[zeroAt] = 0;
    for (size_t i = zeroAt + 1; i < 80; ++i)
        b[i] = static_cast<uint8_t>(after);
    le32(b, 1000);
    fill(b, 50000, 0x3F);
    return b;
}

// Blocks of the given header size after the 12-byte file header: one of 5000 bytes, then "ENDB".
Bytes blend(char pointer, char order)
{
    Bytes b = bytes("BLENDER"sv);
    b.push_back(static_cast<uint8_t>(pointer));
    b.push_back(static_cast<uint8_t>(order));
    text(b, "279");
    const size_t header = pointer == '-' ? 24 : 20;
    for (auto [code, len] : {std::pair<const char*, uint32_t>{"REND", 5000}, {"ENDB", 0}}) {
        text(b, code);
        order == 'v' ? le32(b, len) : be32(b, len);
        fill(b, header - 8, 0);
        fill(b, len, 0x42);
    }
    return b;
}

Bytes lxo(std::string_view kind)
{
    Bytes b = bytes("FORM"sv);
    be32(b, 1000);
    text(b, kind);
    padTo(b, 1008, 0x11);
    return b;
}

// Two master pages with their sequence numbers and page counts.
Bytes indd(uint64_t firstSeq, uint32_t firstPages, uint64_t secondSeq, uint32_t secondPages, uint8_t order = 1)
{
    const std::string_view guid = "\x06\x06\xED\xF5\xD8\x1D\x46\xE5\xBD\x31\xEF\xE7\xFE\x74\xB7\x1D" "DOCUMENT"sv;
    Bytes b;
    for (auto [seq, pages] : {std::pair<uint64_t, uint32_t>{firstSeq, firstPages}, {secondSeq, secondPages}}) {
        const size_t page = b.size();
        text(b, guid);
        b.push_back(order);
        padTo(b, page + 264);
        le64(b, seq);
        padTo(b, page + 280);
        le32(b, pages);
        padTo(b, page + 4096);
    }
    return b;
}

Bytes dxf(size_t filler, std::string_view eol)
{
    Bytes b;
    for (std::string_view line : {"  0"sv, "SECTION"sv, "  2"sv, "ENTITIES"sv}) {
        text(b, line);
        text(b, eol);
    }
    for (size_t i = 0; i < filler; ++i) {
        text(b, "999");
        text(b, eol);
    }
    for (std::string_view line : {"  0"sv, "ENDSEC"sv, "  0"sv, "EOF"sv}) {
        text(b, line);
        text(b, eol);
    }
    return b;
}

// The marks at 40, 48, 56, 64 and 72, the last as given.
Bytes z2d(std::string_view last)
{
    Bytes b(40, 0);
    for (auto [offset, mark] : {std::pair<size_t, std::string_view>{40, "\xC3\x40"sv}, {48, "\xC3\x40"sv},
                                {56, "\xBF\x40"sv}, {64, "\xBF\x40"sv}, {72, last}})
        at(b, offset, mark);
    return b;
}

Bytes dst(std::string_view count)
{
    Bytes b = bytes("LA:design          "sv); // 19 bytes
    text(b, "\rST:");
    text(b, count);
    text(b, "\rCO:  1");
    padTo(b, 512, 0x20);
    return b;
}

TEST(GraphicsModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Sized.
        {"STL, binary", stl(20, ' '), &file_hint_stl, "stl", 50084, 50084},
        {"STL whose title runs past 64 bytes", stl(70, ' '), nullptr},
        {"STL with bytes other than blanks after its title", stl(20, 0), nullptr},
        {"Blender, 8-byte pointers, little-endian", blend('-', 'v'), &file_hint_blend, "blend", 12, 12 + 24 + 5000 + 24},
        {"Blender, 4-byte pointers, big-endian", blend('_', 'V'), &file_hint_blend, "blend", 12, 12 + 20 + 5000 + 20},
        {"Blender of another pointer size", blend('x', 'v'), nullptr},
        {"LightWave object", lxo("LWO2"), &file_hint_lxo, "lwo", 1008, 1008},
        {"LightWave scene", lxo("LXOB"), &file_hint_lxo, "lxo", 1008, 1008},
        {"IFF form of another kind", lxo("LWS3"), nullptr},
        {"Maya", [] { Bytes b = bytes("FOR4"sv); be32(b, 1000); text(b, "MayaFOR4"sv); padTo(b, 1008); return b; }(),
         &file_hint_mb, "mb", 1008, 1008},
        {"Maya, upper case", [] { Bytes b = bytes("FOR4"sv); be32(b, 1000); text(b, "MAYAFOR4"sv); padTo(b, 1008); return b; }(),
         &file_hint_mb, "mb", 1008, 1008},
        {"Maya project", [] { Bytes b = bytes("FOR4"sv); be32(b, 1000); text(b, "MPLEFOR4"sv); return b; }(),
         &file_hint_mb, "mp", 0, 0},
        {"Tajima embroidery", dst("  12000"), &file_hint_dst, "dst", 36512, 36512},
        {"Tajima without a colour field", [] { Bytes b = dst("  12000"); b[31] = 'X'; return b; }(), nullptr},
        {"Silhouette Studio", [] { Bytes b = bytes("silhouette04;"sv); padTo(b, 14); le32(b, 1000); return b; }(),
         &file_hint_studio, "studio", 1077, 1077},
        {"DXF ends just past its end line", dxf(3, "\n"), &file_hint_dxf, "dxf", 0, 0 /* set below */},
        {"DXF with CR LF line ends", dxf(3, "\r\n"), &file_hint_dxf, "dxf", 0, 0 /* set below */},
        {"DXF whose end line crosses a step", dxf(2038, "\n"), &file_hint_dxf, "dxf", 0, 0 /* set below */},

        // Recognised, never sized.
        {"InDesign, second master page newer", indd(5, 3, 7, 4), &file_hint_indd, "ind", 16384, 0},
        {"InDesign, first master page newer", indd(9, 3, 7, 4), &file_hint_indd, "ind", 12288, 0},
        {"InDesign with an unknown byte order", indd(5, 3, 7, 4, 3), nullptr},
        {"InDesign without pages", indd(5, 3, 7, 0), nullptr},
        {"FreeHand 5", [] { Bytes b = bytes("AGD1\xBE\xB8\xBB\xCE"sv); be32(b, 5000); return b; }(), &file_hint_fh5,
         "fh5", 5000, 0},
        {"FreeHand 5 smaller than its header", [] { Bytes b = bytes("AGD1\xBE\xB8\xBB\xCE"sv); be32(b, 11); return b; }(),
         nullptr},
        {"FreeHand 10", bytes("\x1C\x01\0\0\x02\0\x04\x1C\x01\x14\0\x02\0\x14\x1C\x01\x16\0\x02\0\x08\x1C\x01\x1E\0\x0A" "FreeHand10"sv),
         &file_hint_fh10, "fh1", 0, 0},
        {"Affinity Designer", [] { Bytes b = bytes("\0\xFFKA\0\0\0\0nsrP"sv); padTo(b, 32); le64(b, 5000); return b; }(),
         &file_hint_afdesign, "afdesign", 0, 0},
        {"QuarkXPress", bytes("XPR3 document"sv), &file_hint_qxd, "qxd", 0, 0},
        {"QuarkXPress Passport, Intel order", bytes("\0\0IIXPR3"sv), &file_hint_qxd, "qxp", 0, 0},
        {"QuarkXPress Passport, Motorola order", bytes("\0\0MMXPR3"sv), &file_hint_qxd, "qxp", 0, 0},
        {"ConceptDraw library", [] { Bytes b(12, 0xEE); text(b, "CONCEPT"sv); return b; }(), &file_hint_cdt, "cdl", 0, 0},
        {"ConceptDraw document", [] { Bytes b(12, 0xEF); text(b, "CONCEPT"sv); return b; }(), &file_hint_cdt, "cdd", 0, 0},
        {"ConceptDraw template", [] { Bytes b(12, 0xF0); text(b, "CONCEPT"sv); return b; }(), &file_hint_cdt, "cdt", 0, 0},
        {"ConceptDraw, other first byte", [] { Bytes b(12, 0x01); text(b, "CONCEPT"sv); return b; }(), &file_hint_cdt, "cdt", 0,
         0},
        {"AlphaCAM drawing 1.19", bytes("Licom-APS File V1.19"sv), &file_hint_amd, "atd", 0, 0},
        {"AlphaCAM drawing", bytes("Licom-APS File V1.20"sv), &file_hint_amd, "amd", 0, 0},
        {"AlphaCAM tool file 1.08", bytes("Licom-APS Tool File V1.08"sv), &file_hint_amd, "att", 0, 0},
        {"AlphaCAM tool file", bytes("Licom-APS Tool File V1.09"sv), &file_hint_amd, "amt", 0, 0},
        {"Rhino", bytes("3D Geometry File Format        2"sv), &file_hint_3dm, "3dm", 0, 0},
        {"Rhino without a version", [] { Bytes b = bytes("3D Geometry File Format "sv); padTo(b, 300, ' '); return b; }(),
         nullptr},
        {"Rhino with a word for its version", bytes("3D Geometry File Format   x"sv), nullptr},
        {"Pro/ENGINEER drawing form", bytes("#UGC:2 DWGFORM 1234"sv), &file_hint_frm, "frm", 0, 0},
        {"Pro/ENGINEER form with a control byte", bytes("#UGC:2 DWGFORM\x01" "234"sv), nullptr},
        {"Pro/ENGINEER model", bytes("#UGC:2 PART 1"sv), &file_hint_prt, "prt", 0, 0},
        {"Pro/ENGINEER assembly", bytes("#UGC:2 ASSEMBLY 1234"sv), &file_hint_asm, "asm", 0, 0},
        {"Pro/ENGINEER drawing", bytes("#UGC:2 DRAWING 123"sv), &file_hint_drw, "drw", 0, 0},
        {"Pro/ENGINEER manufacturing", bytes("#UGC:2 MFG_ASSEM 1"sv), &file_hint_mfg, "mfg", 0, 0},
        {"Pro/ENGINEER tool path", bytes("#UGC:2 MFG_TOOL_PATH 123"sv), &file_hint_tph, "tph", 0, 0},
        {"Zortrax", bytes("ZCode\0\0\0"sv), &file_hint_zcode, "zcode", 0, 0},
        {"ZeroCad", z2d("\xB7\x40"sv), &file_hint_z2d, "z2d", 0, 0},
        {"ZeroCad with a wrong fifth mark", z2d("\xB6\x40"sv), nullptr},
        {"HyperMesh", bytes("\0\0\0\0\0\0\0\0\0\0\x14\x40\x1F\x8B\x08\0\0\0\0\0\0\x0B\xED"sv), &file_hint_hm, "hm", 0, 0},
        {"Binvox", bytes("#binvox 1\ndim 32 32 32\n"sv), &file_hint_binvox, "binvox", 0, 0},
        {"Cinema 4D", bytes("QC4DC4D6"sv), &file_hint_c4d, "c4d", 0, 0},
        {"AutoSketch", bytes("AutoSketch drawing database\r\n"sv), &file_hint_skd, "skd", 0, 0},
        {"SketchUp", bytes("\xFF\xFE\xFF\x0ES\0k\0e\0t\0c\0h\0U\0p\0 \0M\0o\0d\0e\0l\0"sv), &file_hint_skp, "skp", 0, 0},
        {"ZBrush", [] { Bytes b = bytes("ZBrush File."sv); moduletest::at(b, 76, "RPZ"sv); return b; }(), &file_hint_zpr,
         "zpr", 0, 0},
        {"CATIA", bytes("V5_CFV2\0\0"sv), &file_hint_catdrawing, "catdrawing", 0, 0},
        {"PCB Wizard", bytes("Dsg\0\x0A" "d\x0A\0"sv), &file_hint_pcb, "pcb", 0, 0},
        {"VectorWorks", [] { Bytes b(14, 0); text(b, "VectorWorks"sv); return b; }(), &file_hint_mcd, "mcd", 0, 0},
        {"VectorWorks, first bytes not zero", [] { Bytes b(14, 1); text(b, "VectorWorks"sv); return b; }(), nullptr},
        {"Custom CAD-CAM", [] { Bytes b = bytes("6\xFF\xFF\xFF"sv); moduletest::at(b, 28, "\0\x40\x1C\x46"sv); return b; }(),
         &file_hint_mk5, "mk5", 0, 0},
        {"AutoCAD", bytes("AC1015\0\0\0\0\0\x01"sv), &file_hint_dwg, "dwg", 0, 0},
        {"Compucon EOS", bytes("Compucon EOS Design File"sv), &file_hint_che, "che", 0, 0},
        {"Gerber", bytes("\0\0Gerber Scientific Products GRAPHIX ADVANTAGE"sv), &file_hint_plt, "plt", 0, 0},
    };
    for (ModuleCase& c : cases)
        if (c.module == &file_hint_dxf)
            c.reported = c.file.size(); // the whole file, its last line end included
    runCases(cases);
}

// A header of a file the scan has just reported is judged with that file's record.
TEST(GraphicsModules, AnInDesignHeaderInsideAnInDesignFileIsRefused)
{
    CFileOtherSupport::Init();
    Bytes b = indd(5, 3, 7, 4);
    file_recovery current;
    current.block_size = 512;
    file_recovery fresh;
    const format_stat* stat = carve_lookup(platform::ByteView(b.data(), b.size()), 256, current, fresh);
    ASSERT_NE(stat, nullptr);
    current = fresh;
    EXPECT_EQ(carve_lookup(platform::ByteView(b.data(), b.size()), 256, current, fresh), nullptr);
    // A record of the format without a file check lets the header through.
    current.file_check = nullptr;
    EXPECT_NE(carve_lookup(platform::ByteView(b.data(), b.size()), 256, current, fresh), nullptr);
}

} // namespace
