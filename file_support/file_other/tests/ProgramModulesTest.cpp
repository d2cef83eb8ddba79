// The signature modules for programs, installers, Flash movies, games, ROM images and the data
// files of devices.
#include <gtest/gtest.h>

#include "ModuleCases.h"


namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes sized(std::string_view head, size_t sizeAt, uint32_t size, size_t length, size_t at = 0)
{
    Bytes b;
    moduletest::at(b, at, head);
    atLe32(b, sizeAt, size);
    padTo(b, length, 0x3C);
    return b;
}

// A Dalvik header: its version digits, file size and header size.
Bytes dex(std::string_view version, uint32_t fileSize, uint32_t headerSize)
{
    Bytes b = bytesOf("dex\x0A"sv);
    text(b, version);
    atLe32(b, 32, fileSize);
    atLe32(b, 36, headerSize);
    padTo(b, fileSize, 0x21);
    return b;
}

Bytes nes(uint8_t program, uint8_t character, uint8_t flags6 = 0, uint8_t flags7 = 0, uint8_t byte9 = 0)
{
    Bytes b = bytesOf("NES\x1A"sv);
    put(b, {program, character, flags6, flags7, 0, byte9});
    padTo(b, 16);
    fill(b, 4096, 0x4E);
    return b;
}

// An uncompressed Flash header whose frame rectangle has fields of w bits.
Bytes fws(unsigned w, int64_t xmin, int64_t xmax, int64_t ymin, int64_t ymax, uint8_t version = 10)
{
    Bytes b = bytesOf("FWS"sv);
    b.push_back(version);
    le32(b, 3000);
    std::vector<bool> bits;
    for (int i = 4; i >= 0; --i)
        bits.push_back((w >> i) & 1);
    for (int64_t v : {xmin, xmax, ymin, ymax})
        for (int i = static_cast<int>(w) - 1; i >= 0; --i)
            bits.push_back((static_cast<uint64_t>(v) >> i) & 1);
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t byte = 0;
        for (size_t j = 0; j < 8; ++j)
            byte = static_cast<uint8_t>(byte << 1 | (i + j < bits.size() && bits[i + j]));
        b.push_back(byte);
    }
    padTo(b, 3000, 0x40);
    return b;
}

Bytes cws(uint8_t version, uint8_t streamByte)
{
    Bytes b = bytesOf("CWS"sv);
    b.push_back(version);
    le32(b, 90000);
    put(b, {streamByte, 0xDA});
    padTo(b, 2000, 0x5D);
    return b;
}

Bytes installShield(uint16_t at16, uint32_t at20)
{
    Bytes b = bytesOf("ISc("sv);
    put(b, {0x04, 0, 0x00, 0x01});
    le32(b, 0);
    le32(b, 0);
    le16(b, at16);
    le16(b, 0);
    le32(b, at20);
    padTo(b, 600, 0x77);
    return b;
}

Bytes gameMaker(uint32_t version)
{
    Bytes b = bytesOf("\x91\xD5\x12\0"sv);
    le32(b, version);
    padTo(b, 64);
    return b;
}

Bytes terraria(uint8_t type)
{
    Bytes b = bytesOf("\xE6\0\0\0relogic"sv);
    b.push_back(type);
    padTo(b, 64);
    return b;
}

Bytes nds(std::string_view code)
{
    Bytes b;
    at(b, 0, "GAME TITLE\0\0"sv);
    at(b, 12, code);
    at(b, 192, "\x24\xFF\xAE\x51\x69\x9A"sv);
    padTo(b, 512);
    return b;
}

Bytes driftBox(size_t markerAt)
{
    Bytes b = bytesOf("File created on 2020-09-13\r\n"sv);
    padTo(b, markerAt, ' ');
    text(b, "[HEADER]");
    padTo(b, 700, ' ');
    return b;
}

TEST(ProgramModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Sized.
        {"DINO tickets", sized("\x07\0\x07\x09TaTickets"sv, 2, 1000, 1000, 6), &file_hint_bin, "Ticket.bin", 1000, 1000},
        {"DINO tickets shorter than their header", sized("\x07\0\x07\x09TaTickets"sv, 2, 64, 100, 6), nullptr},
        {"Diablo II", sized("\x55\xAA\x55\xAA\x60\0\0\0"sv, 8, 900, 900), &file_hint_d2s, "d2s", 900, 900},
        {"Diablo II smaller than its header", sized("\x55\xAA\x55\xAA\x60\0\0\0"sv, 8, 19, 100), nullptr},
        {"Dalvik", dex("035", 6000, 112), &file_hint_dex, "dex", 6000, 6000},
        {"Dalvik whose header is not below its size", dex("035", 112, 112), nullptr},
        {"Dalvik of a version in letters", dex("03a", 6000, 112), nullptr},
        {"Famicom disk image", [] { Bytes b = bytesOf("FDS\x1A\x01"sv); padTo(b, 16); fill(b, 65500, 0x46); return b; }(),
         &file_hint_fds, "fds", 65516, 65516},
        {"InstallShield header", installShield(1, 800), &file_hint_hdr, "hdr", 800, 800},
        {"InstallShield cabinet", installShield(0, 512), &file_hint_hdr, "cab", 512, 0},
        {"iTunes", sized("mhbd\x68\0\0\0"sv, 8, 2000, 2000), &file_hint_itu, "itu", 2000, 2000},
        {"iTunes not larger than its header", sized("mhbd\x68\0\0\0"sv, 8, 104, 104), &file_hint_itu, "itu", 104, 0},
        {"Mensura", [] { Bytes b = sized("\xFB\xFF\xFF\xFF"sv, 4, 3000, 3000); b[19] = '@'; return b; }(), &file_hint_msa, "msa",
         3000, 3000},
        {"Mensura without its mark", sized("\xFC\xFF\xFF\xFF"sv, 4, 3000, 3000), nullptr},
        {"iNES, two program banks and one character bank", nes(2, 1), &file_hint_nes, "nes", 40976, 40976},
        {"iNES with a trainer", nes(2, 1, 0x04), &file_hint_nes, "nes", 41488, 41488},
        {"iNES 2.0 with the high bits of its banks", nes(2, 1, 0, 0x08, 0x11), &file_hint_nes, "nes",
         16 + 258ull * 16384 + 257ull * 8192, 16 + 258ull * 16384 + 257ull * 8192},
        {"Terraria player", [] { Bytes b = bytesOf("\x0F\x77\x67\xFE\xB1\x4A\xB2\xEF\xFC\x6A\x9B\x4B\x78\x5B\xF4\x56"sv);
                                   padTo(b, 1856, 0x13); return b; }(), &file_hint_plr, "plr", 1856, 1856},
        {"GTA San Andreas save", [] { Bytes b; at(b, 20, "BLOCKL\xDC\x1D\x64"sv); padTo(b, 202772, 0x31); return b; }(),
         &file_hint_xsv, "xsv", 202772, 202772},
        {"compressed Flash", cws(10, 0x78), &file_hint_swf, "swc", 90000, 90000},
        {"compressed Flash of version 5", cws(5, 0x78), nullptr},
        {"compressed Flash whose stream is not deflated", cws(10, 0x79), nullptr},
        {"Flash, frame 0 11000 0 8000", fws(15, 0, 11000, 0, 8000), &file_hint_swf, "swf", 3000, 3000},
        {"Flash whose frame does not start at 0", fws(15, 20, 11000, 0, 8000), nullptr},
        {"Flash of no height", fws(15, 0, 11000, 0, 0), nullptr},
        {"Flash whose rectangle width byte is below 16", fws(1, 0, 0, 0, 0), nullptr},

        // Recognised, never sized.
        {"ELF made by gcc", sample("main.elf"), &file_hint_elf, "elf", 0, 0},
        {"ELF of another version", [] { Bytes b = sample("main.elf"); b[20] = 2; return b; }(), nullptr},
        {"ELF of an unknown byte order", [] { Bytes b = sample("main.elf"); b[5] = 3; return b; }(), nullptr},
        {"Java class made by javac", sample("Hello.class"), &file_hint_class, "class", 0, 0},
        {"Java class of a version before 45", [] { Bytes b = sample("Hello.class"); b[7] = 44; return b; }(), nullptr},
        {"torrent made by mktorrent", sample("notes.torrent"), &file_hint_torrent, "torrent", 0, 0},
        {"Python 2.7 byte code", bytesOf("\x03\xF3\x0D\x0A\x10\x20\x30\x40" "c\0\0\0\0\0\0\0"sv), &file_hint_pyc, "pyc", 0, 0},
        {"Python byte code without its code object", bytesOf("\x03\xF3\x0D\x0A\x10\x20\x30\x40" "s\0\0\0"sv), nullptr},
        {"PalmOS application", [] { Bytes b; at(b, 0, "Memo"sv); at(b, 48, std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0appl", 16));
                                     padTo(b, 96); return b; }(), &file_hint_prc, "prc", 0, 0},
        {"broadcast module", bytesOf("\0\x1F\x01\x34urn:schemas-professionalDisc:edl"sv), &file_hint_bim, "bim", 0, 0},
        {"DriftBox", driftBox(300), &file_hint_dbn, "dbn", 0, 0},
        {"DriftBox whose header line starts past 504: its text is found as text", driftBox(505), &file_hint_txt,
         "txt", 0, 700},
        {"Skyrim", bytesOf("TESV_SAVEGAME\0\0\0"sv), &file_hint_ess, "ess", 0, 0},
        {"Final Cut Pro", bytesOf("\xA2KeyGrip"sv), &file_hint_fcp, "fcp", 0, 0},
        {"Fallout 4", bytesOf("FO4_SAVEGAME\0\0\0\0"sv), &file_hint_fos, "fos", 0, 0},
        {"FRWD", bytesOf("FRWD0120 track"sv), &file_hint_fwd, "fwd", 0, 0},
        {"Games Factory", bytesOf("GAPP\x07\x02\0\0"sv), &file_hint_gam, "gam", 0, 0},
        {"Game Maker 8.1", gameMaker(810), &file_hint_gm, "gm81", 0, 0},
        {"Game Maker 6.2", gameMaker(620), &file_hint_gm, "gmk", 0, 0},
        {"Game Maker 6.0", gameMaker(600), &file_hint_gm, "gm6", 0, 0},
        {"Game Maker 4.3", gameMaker(430), &file_hint_gm, "gmd", 0, 0},
        {"Game Maker of another version", gameMaker(700), nullptr},
        {"Multimedia Fusion", bytesOf("MMF2\x04\0\0\0\0\0"sv), &file_hint_mfa, "mfa", 0, 0},
        {"Nintendo DS", nds("AMCE"sv), &file_hint_nds, "nds", 0, 0},
        {"Nintendo DS of game code NTRJ", nds("NTRJ"sv), nullptr},
        {"sonar data", bytesOf("\x0C\0\x08\0\0\0\0\0\0\0\0\0\0\x02\0\0\x04[HEADER]\r\n"sv), &file_hint_pds, "pds", 0, 0},
        {"Presto, whose signature lies past the looked-up offsets",
         [] { Bytes b; at(b, 2500, "\0\0\x01" "8.0\0\x02\x05\x03"sv); padTo(b, 3100); return b; }(), nullptr},
        {"Assassin's Creed II", [] { Bytes b(8, 1); text(b, "A\0C\0I\0I\0"sv); padTo(b, 64); return b; }(), &file_hint_save, "save",
         0, 0},
        {"weecast", [] { Bytes b = bytesOf("WEEX!\x01\0"sv); padTo(b, 26); text(b, "\x0A" "onMetaData"sv); padTo(b, 64); return b; }(),
         &file_hint_wee, "wee", 0, 0},
        {"Terraria map", terraria(1), &file_hint_wld, "map", 0, 0},
        {"Terraria world", terraria(2), &file_hint_wld, "wld", 0, 0},
        {"Terraria player of a world file", terraria(3), &file_hint_wld, "plr", 0, 0},
        {"Terraria file of type 4", terraria(4), nullptr},
        {"Wink", bytesOf("RPKWI\x02\0\0"sv), &file_hint_wnk, "wnk", 0, 0},
    };
    runCases(cases);
}

} // namespace
