// The signature modules for sound files, MIDI files, tracker modules and music programs' files,
// on samples written by sox, ffmpeg and wavpack and on small fixtures.
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

Bytes iff(std::string_view form, uint32_t length)
{
    Bytes b = bytesOf("FORM"sv);
    be32(b, length);
    text(b, form);
    padTo(b, length + 8, 0x11);
    return b;
}

// AMR frames by their header bytes; a frame's bytes after its header are filled.
Bytes amr(std::initializer_list<int> headers)
{
    static constexpr int kSize[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    Bytes b = bytesOf("#!AMR\n"sv);
    for (int h : headers) {
        b.push_back(static_cast<uint8_t>(h));
        fill(b, kSize[(h >> 3) & 15] ? kSize[(h >> 3) & 15] - 1 : 7, 0x5C);
    }
    return b;
}
// The header byte of a frame of type t (quality bit set).
constexpr int frame(int t) { return t << 3 | 0x04; }

Bytes au(uint32_t header, uint32_t data, uint32_t encoding = 3)
{
    Bytes b = bytesOf(".snd"sv);
    be32(b, header);
    be32(b, data);
    be32(b, encoding);
    be32(b, 8000);
    be32(b, 1);
    padTo(b, 300, 0x7F);
    return b;
}

// A CAF file: its description chunk, then a data chunk of the given size (-1: open length).
Bytes caf(int64_t dataSize)
{
    Bytes b = bytesOf("caff\0\x01\0\0desc"sv);
    be32(b, 0);
    be32(b, 32);
    fill(b, 32, 0x40);
    text(b, "data");
    be32(b, static_cast<uint32_t>(static_cast<uint64_t>(dataSize) >> 32));
    be32(b, static_cast<uint32_t>(dataSize));
    fill(b, dataSize < 0 ? 200 : static_cast<size_t>(dataSize), 0x12);
    return b;
}

// GSM frames; the frame at index `bad` starts with a byte outside D0-DF.
Bytes gsm(size_t frames, size_t bad = SIZE_MAX)
{
    Bytes b;
    for (size_t i = 0; i < frames; ++i) {
        b.push_back(static_cast<uint8_t>(i == bad ? 0x4A : 0xD0 + i % 16));
        fill(b, 32, static_cast<uint8_t>(i));
    }
    return b;
}

Bytes realAudio(int version, uint32_t header, uint32_t data)
{
    Bytes b = bytesOf(".ra\xFD"sv);
    put(b, {0, version});
    if (version == 4) {
        put(b, {0, 0});
        text(b, ".ra4");
        be32(b, data);
        be16(b, 4);
        be16(b, static_cast<uint16_t>(header));
    } else {
        be16(b, static_cast<uint16_t>(header));
        padTo(b, 18, 0);
        be32(b, data);
    }
    padTo(b, 300, 0x23);
    return b;
}

// WavPack blocks of `block` bytes each (the first of index 0), then the tags.
Bytes wavpack(size_t blocks, uint32_t block, uint32_t firstIndex, bool id3, bool ape)
{
    Bytes b;
    for (size_t i = 0; i < blocks; ++i) {
        const size_t start = b.size();
        text(b, "wvpk");
        le32(b, block - 8);
        le16(b, 0x410);
        put(b, {0, 0});
        le32(b, 0);
        le32(b, i == 0 ? firstIndex : static_cast<uint32_t>(i * 1000));
        le32(b, 1000);
        padTo(b, start + block, static_cast<uint8_t>(0x60 + i));
    }
    if (id3) {
        text(b, "TAG");
        fill(b, 125, 0x20);
    }
    if (ape) {
        text(b, "APETAGEX");
        le32(b, 2000);
        le32(b, 64);
        fill(b, 16, 0);
        fill(b, 64, 0x74);
    }
    return b;
}

Bytes monkeys(uint16_t version, uint32_t descriptor, uint16_t channels)
{
    Bytes b = bytesOf("MAC "sv);
    le16(b, version);
    if (version < 3980) {
        le16(b, 2000);
        le16(b, 0);
        le16(b, channels);
        le32(b, 44100);
        padTo(b, 24, 0);
        le32(b, 100);
    } else {
        le16(b, 0);
        le32(b, descriptor);
        padTo(b, 20, 0);
        le32(b, 24);
        padTo(b, descriptor + 18, 0);
        le16(b, channels);
    }
    padTo(b, 400, 0);
    return b;
}

Bytes dictation(std::string_view magic, std::string_view time)
{
    Bytes b = bytesOf(magic);
    padTo(b, 38, 0x20);
    text(b, time);
    text(b, time);
    padTo(b, 1000, 0);
    return b;
}

// A MIDI file of the given format and tracks of `length` bytes each.
Bytes midi(int format, size_t tracks, uint32_t length)
{
    Bytes b = bytesOf("MThd\0\0\0\x06"sv);
    be16(b, static_cast<uint32_t>(format));
    be16(b, static_cast<uint32_t>(tracks));
    be16(b, 96);
    for (size_t i = 0; i < tracks; ++i) {
        text(b, "MTrk");
        be32(b, length);
        fill(b, length, static_cast<uint8_t>(0x90 + i));
    }
    return b;
}

Bytes yamaha(std::string_view kind)
{
    Bytes b = bytesOf("YAMAHA"sv);
    text(b, kind);
    at(b, 16, "Ver 01.0");
    at(b, 48, "YSFC\xFF\xFF\xFF\xFF"sv);
    padTo(b, 600, 0);
    return b;
}

Bytes guitarPro(char version)
{
    Bytes b = bytesOf("\x18" "FICHIER GUITAR PRO v"sv);
    b.push_back(static_cast<uint8_t>(version));
    text(b, ".00");
    padTo(b, 300, 0);
    return b;
}

Bytes proTools(int kind)
{
    Bytes b = bytesOf("\x03" "0010111100101011\0"sv);
    b.push_back(static_cast<uint8_t>(kind));
    at(b, 45, "Pro Tools");
    padTo(b, 300, 0);
    return b;
}

TEST(AudioMusicModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Samples written by sox, ffmpeg and wavpack.
        {"AIFF by sox", sample("tone.aiff"), &file_hint_aif, "aif", 4888, 4888},
        {"AIFF-C by sox", sample("tone.aifc"), &file_hint_aif, "aif", 4886, 4886},
        {"Sun audio by sox", sample("tone.au"), &file_hint_au, "au", 4844, 4844},
        {"GSM 06.10 by sox, walked across a step", sample("tone.gsm"), &file_hint_gsm, "gsm", 0, 4950},
        {"AMR by sox: comfort-noise and no-data frames keep their sizes", sample("speech.amr"), &file_hint_amr, "amr",
         6, 5134},
        {"CAF of PCM by ffmpeg ends with its last byte", sample("pcm.caf"), &file_hint_caf, "caf", 8, 8092},
        {"CAF of ALAC by ffmpeg, a packet table after the data", sample("alac.caf"), &file_hint_caf, "caf", 8, 10699},
        {"WavPack by ffmpeg: blocks and an APE tag", sample("tone.wv"), &file_hint_wv, "wv", 0, 22486},
        {"WavPack of one block by wavpack", sample("short.wv"), &file_hint_wv, "wv", 0, 3320},
        {"WavPack of one block and a tag by wavpack", sample("tagged.wv"), &file_hint_wv, "wv", 0, 3404},
        {"FLAC by ffmpeg", sample("tone.flac"), &file_hint_flac, "flc", 0, 0},

        // Sized by their headers.
        {"IFF picture", iff("ILBMBMHD", 1000), &file_hint_aif, "iff", 1008, 1008},
        {"IFF form of another kind", iff("ABCDEFGH", 1000), nullptr},
        {"Sun audio of unknown length", au(24, 0xFFFFFFFF), &file_hint_au, "au", 0, 0},
        {"Sun audio shorter than its smallest file", au(24, 86), nullptr},
        {"Sun audio of an unknown encoding", au(24, 1000, 28), nullptr},
        {"Fruity Loops",
         [] {
             Bytes b = padded("FLhd\x06\0\0\0\0\0\x01\0\x60\0FLdt"sv, 18);
             le32(b, 1000);
             padTo(b, 1022, 0x42);
             return b;
         }(),
         &file_hint_flp, "flp", 1022, 1022},
        {"Fruity Loops without data",
         [] {
             Bytes b = padded("FLhd\x06\0\0\0\0\0\x01\0\x60\0FLdt"sv, 18);
             le32(b, 0);
             return b;
         }(),
         nullptr},
        {"RealAudio 3", realAudio(3, 100, 2000), &file_hint_ra, "ra", 2108, 2108},
        {"RealAudio 4", realAudio(4, 70, 3000), &file_hint_ra, "ra", 3110, 3110},
        {"RealAudio 5", realAudio(5, 70, 3000), nullptr},
        {"ReCycle loop",
         [] {
             Bytes b = bytesOf("CAT "sv);
             be32(b, 992);
             text(b, "REX2HEAD");
             padTo(b, 1000, 9);
             return b;
         }(),
         &file_hint_rx2, "rx2", 1000, 1000},

        // Walks.
        {"AMR, comfort noise and no data between speech frames",
         amr({frame(7), frame(8), frame(15), frame(15), frame(0), frame(7)}), &file_hint_amr, "amr", 6,
         6 + 32 + 6 + 1 + 1 + 13 + 32},
        {"AMR ends at a frame of a reserved type", amr({frame(7), frame(12), frame(7)}), &file_hint_amr, "amr", 6, 38},
        {"AMR without a first frame", padded("#!AMR\n"sv, 300, 0), nullptr},
        {"AMR whose first frame sets a padding bit", amr({frame(7) | 0x80}), nullptr},
        {"CAF whose data runs to the end of the file is not walked past its data chunk", caf(-1), &file_hint_caf, "caf",
         8, 52},
        {"CAF of 5000 bytes of data", caf(5000), &file_hint_caf, "caf", 8, 5064},
        {"CAF followed by bytes that are no chunk", [] { Bytes b = caf(5000); put(b, {0x9A, 0x01, 0xC3, 0x7F}); be32(b, 0);
                                                        be32(b, 300000000); fill(b, 100, 0x55); return b; }(),
         &file_hint_caf, "caf", 8, 5064},
        {"CAF followed by text", [] { Bytes b = caf(5000); text(b, "e cluster table record lost found "sv); return b; }(),
         &file_hint_caf, "caf", 8, 5064},
        {"GSM with a foreign frame in its first block", gsm(200, 50), nullptr},
        {"GSM shorter than a block", gsm(60), nullptr},
        {"MIDI of three tracks", midi(1, 3, 2000), &file_hint_mid, "mid", 14, 6038},
        {"MIDI of format 3", midi(3, 1, 100), nullptr},
        {"MIDI without tracks", midi(0, 0, 0), nullptr},
        {"WavPack blocks, an ID3 and an APE tag", wavpack(3, 2000, 0, true, true), &file_hint_wv, "wv", 0,
         6000 + 128 + 96},
        {"WavPack blocks only", wavpack(1, 2000, 0, false, false), &file_hint_wv, "wv", 0, 2000},
        {"WavPack starting past its first block", wavpack(2, 2000, 5000, false, false), nullptr},
        {"WavPack block shorter than its header", wavpack(1, 31, 0, false, false), nullptr},

        // Recognised, never sized.
        {"FLAC, stream info the last metadata block", padded("fLaC\x80\0\0\x22"sv, 300, 0), &file_hint_flac, "flc", 0,
         0},
        {"Monkey's Audio 3.97", monkeys(3970, 0, 2), &file_hint_ape, "ape", 0, 0},
        {"Monkey's Audio 3.97 of three channels", monkeys(3970, 0, 3), nullptr},
        {"Monkey's Audio 3.99", monkeys(3990, 52, 1), &file_hint_ape, "ape", 0, 0},
        {"Monkey's Audio 3.99 whose header lies past the bytes given", monkeys(3990, 232, 1), nullptr},
        {"Digital Speech Standard 2",
         dictation("\x03" "ds2"sv, "240506070809"),
         &file_hint_ds2, "ds2", 0, 0},
        {"Digital Speech Standard",
         dictation("\x02" "dss"sv, "240506070809"),
         &file_hint_dss, "dss", 0, 0},
        {"Digital Speech Standard without its time",
         dictation("\x02" "dss"sv, "2405060708x9"),
         nullptr},
        {"Shorten", padded("ajkg\x02"sv, 300), &file_hint_shn, "shn", 0, 0},
        {"RealMedia",
         [] {
             Bytes b = padded(".RMF\0\0\0\x12\0\0\0\0\0\0"sv, 300, 0);
             atBe32(b, 14, 5);
             return b;
         }(),
         &file_hint_rm, "rm", 0, 0},
        {"RealMedia of two headers",
         [] {
             Bytes b = padded(".RMF\0\0\0\x12\0\0\0\0\0\0"sv, 300, 0);
             atBe32(b, 14, 2);
             return b;
         }(),
         nullptr},
        {"Cubase song", padded("\x00\x00\x00\x48\x00\x00\x06\x04"sv, 300), &file_hint_all, "all", 0, 0},
        {"Ableton Live set",
         [] {
             Bytes b = padded("\xAB\x1E\x56\x78\x03"sv, 11, 0);
             text(b, "\x0CLiveDocument"sv);
             padTo(b, 300);
             return b;
         }(),
         &file_hint_als, "als", 0, 0},
        {"Logic instrument",
         [] {
             Bytes b = padded("\x01\x01\x00\x00\x28\x00\x00\x00"sv, 16, 0);
             text(b, "TBOSpiano");
             padTo(b, 600);
             return b;
         }(),
         &file_hint_exs, "exs", 0, 0},
        {"Guitar Pro 5", guitarPro('5'), &file_hint_gp5, "gp5", 0, 0},
        {"Guitar Pro 4", guitarPro('4'), &file_hint_gp5, "gp4", 0, 0},
        {"Guitar Pro 3", guitarPro('3'), nullptr},
        {"Guitar Pro 6",
         [] {
             Bytes b = padded("BCFZ\0\0\0\0\x68\x48\x68\xCD\x4C\x00\x01\x80"sv, 300);
             return b;
         }(),
         &file_hint_gpx, "gpx", 0, 0},
        {"Impulse Tracker", padded("IMPMsong"sv, 300, 0), &file_hint_it, "it", 0, 0},
        {"Impulse Tracker with a message offset",
         [] {
             Bytes b = padded("IMPMsong"sv, 300, 0);
             b[58] = 1;
             return b;
         }(),
         nullptr},
        {"Logic Studio", padded("\xAB\xC0\x47\x13\x05\x17\x00\x15\x00\x04\x00\x24"sv, 300), &file_hint_logic, "logic",
         0, 0},
        {"Logic Platinum", padded("\x13\x47\xC0\xAB\x17\x05\x15\x00\x03\x00\x24\x00\x24\x00"sv, 300), &file_hint_lso,
         "lso", 0, 0},
        {"Finale score", padded("ENIGMA BINARY FILE"sv, 300), &file_hint_mus, "mus", 0, 0},
        {"PowerTab", padded("ptab\x04\x00"sv, 300), &file_hint_ptb, "ptb", 0, 0},
        {"PowerTab of version 5", padded("ptab\x05\x00"sv, 300), nullptr},
        {"Pro Tools 5 session", proTools(5), &file_hint_ptf, "ptx", 0, 0},
        {"Pro Tools session", proTools(1), &file_hint_ptf, "ptf", 0, 0},
        {"Pro Tools session of another kind", proTools(2), nullptr},
        {"Reason song", padded("Propellerheads Reason Song File"sv, 300), &file_hint_rns, "rns", 0, 0},
        {"Cool Edit session", padded("COOLNESS"sv, 300), &file_hint_ses, "ses", 0, 0},
        {"Sibelius", padded("\x0FSIBELIUS"sv, 300), &file_hint_sib, "sib", 0, 0},
        {"TuxGuitar",
         [] {
             Bytes b = bytesOf(carve::utf16le<"\x1BTuxGuitar File Format - 1.2">());
             padTo(b, 300);
             return b;
         }(),
         &file_hint_tg, "tg", 0, 0},
        {"VirtualDJ", padded("VDJ\0\0\0\0\0\x24\0\0\0"sv, 300), &file_hint_vdj, "vdj", 0, 0},
        {"Yamaha, all data", yamaha("ALL"), &file_hint_x4a, "x4a", 0, 0},
        {"Yamaha song", yamaha("SONG"), &file_hint_x4a, "x4s", 0, 0},
        {"Yamaha pattern", yamaha("PATTERN"), &file_hint_x4a, "x4p", 0, 0},
        {"Yamaha arpeggio", yamaha("ARPEGGIO"), &file_hint_x4a, "x4g", 0, 0},
        {"Yamaha, other data", yamaha("VOICE"), &file_hint_x4a, "x4a", 0, 0},
        {"Yamaha of another version",
         [] {
             Bytes b = yamaha("ALL");
             at(b, 16, "Ver 02.0");
             return b;
         }(),
         nullptr},
        {"FastTracker II module", padded("Extended Module: song"sv, 400), &file_hint_xm, "xm", 0, 0},
    };
    runCases(cases);
}

// A GSM header inside a GSM file that is being reported is one of its frames.
TEST(AudioMusicModules, GsmHeadersInsideAGsmFileAreFrames)
{
    Bytes image(kLead, 0x5A);
    const Bytes file = gsm(300);
    image.insert(image.end(), file.begin(), file.end());
    fill(image, 65536);
    Medium medium(image);
    CFileOtherSupport::Init();
    EXPECT_EQ(analyseAt(medium, kLead).size, 9900);
    const Hit frame = analyseAt(medium, kLead + 33 * 40);
    EXPECT_TRUE(frame.header);
    EXPECT_FALSE(frame.reported);
}

} // namespace
