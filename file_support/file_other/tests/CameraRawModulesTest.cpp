// The signature modules for the raw pictures and catalogues of digital cameras.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

// A Nikon dsc file of the given size: "MLT" at 588.
Bytes dsc(size_t size)
{
    Bytes b(588, 0x30);
    text(b, "MLT"sv);
    padTo(b, size, 0x30);
    return b;
}

Bytes x3f(uint32_t rotation)
{
    Bytes b = bytes("FOVb"sv);
    padTo(b, 28);
    le32(b, 3000);
    le32(b, 2000);
    le32(b, rotation);
    return b;
}

Bytes mrw(std::string_view block)
{
    Bytes b = bytes("\0MRM"sv);
    be32(b, 100);
    text(b, block);
    padTo(b, 24);
    be16(b, 2000);
    be16(b, 3000);
    padTo(b, 32);
    b.push_back(12);
    padTo(b, 108, 0x4D);
    return b;
}

Bytes raf(std::string_view version, uint32_t previewOffset, uint32_t end)
{
    Bytes b = bytes("FUJIFILMCCD-RAW "sv);
    padTo(b, 60);
    text(b, version);
    padTo(b, 84);
    for (uint32_t v : {previewOffset, 1000u, 1200u, 100u, 1300u, end - 1300})
        be32(b, v);
    padTo(b, 200, 0x46);
    return b;
}

TEST(CameraRawModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        {"Sigma X3 raw picture", bytes("FOVi\0\0\x01\0header"sv), &file_hint_x3i, "x3i", 0, 0},
        {"Sigma X3F", x3f(90), &file_hint_x3f, "x3f", 0, 0},
        {"Sigma X3F rotated by 45 degrees", x3f(45), nullptr},
        {"Minolta raw: header, offset block and 12-bit sensor data", mrw("\0PRD"sv), &file_hint_mrw, "mrw", 9000108,
         9000108},
        {"Minolta raw without its PRD block", mrw("\0TTW"sv), nullptr},
        {"Fujifilm raw, version 01", raf("01", 200, 6300), &file_hint_raf, "raf", 6300, 6300},
        {"Fujifilm raw, version 02, is not sized", raf("02", 200, 6300), &file_hint_raf, "raf", 6300, 0},
        {"Fujifilm raw whose preview lies inside the header", raf("01", 50, 6300), nullptr},
        {"Canon raw, Intel order", bytes("II\x1A\0\0\0HEAPCCDR"sv), &file_hint_crw, "crw", 0, 0},
        {"Canon raw, Motorola order", bytes("MM\0\0\0\x1AHEAPCCDR"sv), &file_hint_crw, "crw", 0, 0},
        {"a TIFF picture is not a Canon raw", bytes("II*\0\x08\0\0\0\0\0\0\0\0\0"sv), nullptr},
        {"Contax raw", [] { Bytes b(25, 0x20); text(b, "ARECOYK"sv); return b; }(), &file_hint_raw, "raw", 0, 0},
        {"Rollei", bytes("DSC-Image0001"sv), &file_hint_rdc, "rdc", 0, 0},
        {"Nikon dsc: its signature lies past the looked-up offsets", dsc(2048), nullptr},
        {"QuickTake", bytes("qktk\0\0\0\x08"sv), &file_hint_qkt, "qkt", 0, 0},
        {"Canon catalogue", bytes("C:\\DCIM\\100CANON"sv), &file_hint_ctg, "ctg", 0, 0},
        {"Casio QV", bytes("\x07\x20MM\0\0"sv), &file_hint_cam, "cam", 0, 0},
    };
    runCases(cases);
}

// The Nikon signature lies past the offsets the index looks up; its check is run directly.
TEST(CameraRawModules, NikonCheckNeedsAKilobyteInView)
{
    std::vector<DirectCase> cases = {
        {"a kilobyte in view", dsc(1024), &file_hint_dsc, "dsc"},
        {"a byte short", dsc(1023), &file_hint_dsc, nullptr},
    };
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        file_recovery rec;
        EXPECT_EQ(acceptedRow(*c.module, platform::ByteView(c.file.data(), c.file.size()), rec) != nullptr,
                  c.extension != nullptr);
        if (c.extension) {
            EXPECT_STREQ(rec.extension, c.extension);
            EXPECT_EQ(rec.data_check, nullptr) << "never sized";
        }
    }
}

} // namespace
