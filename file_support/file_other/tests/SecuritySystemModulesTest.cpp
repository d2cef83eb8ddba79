// The signature modules for key stores, password files, encrypted containers, system files, logs
// and browser and network data, on samples written by openssl, keytool, tzdata's zic and
// python3-lz4 and on small fixtures (a capture file among them: capturing needs rights that a
// test does not have).
#include <gtest/gtest.h>

#include "ModuleCases.h"

namespace {

using namespace moduletest;
using namespace std::string_view_literals;

// A PKCS#12 file's first bytes: a sequence of the given length, version 3, the content sequence.
Bytes pkcs12(uint32_t length)
{
    Bytes b = {0x30, 0x82};
    be16(b, length);
    put(b,
        {0x02, 0x01, 0x03, 0x30, 0x82, 0x00, 0x10, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01});
    padTo(b, length + 4, 0x04);
    return b;
}

Bytes eCryptfs(uint64_t size, uint32_t marker)
{
    Bytes b;
    atBe64(b, 0, size);
    atBe32(b, 8, 0x12345678);
    atBe32(b, 12, 0x12345678 ^ marker);
    padTo(b, 600, 0x99);
    return b;
}

// A SafeBoot volume whose identifier's zero byte lies at `zero`.
Bytes safeBoot(size_t zero)
{
    Bytes b = padded("SafeBootEncVol1\0\x01\x01"sv, zero - 36, 0x61);
    text(b, "5f3d2c1a-9b8e-4d7f-a6c5-0123456789ab");
    b.push_back(0);
    return b;
}

// An event log: the 48-byte header, records of 300 bytes, the end-of-file record, then one more
// byte run that is no record.
Bytes eventLog(size_t records, bool endRecord)
{
    Bytes b = {0x30, 0, 0, 0};
    text(b, "LfLe");
    padTo(b, 48, 0x01);
    for (size_t i = 0; i < records; ++i) {
        const size_t start = b.size();
        le32(b, 300);
        text(b, "LfLe");
        padTo(b, start + 300, static_cast<uint8_t>(0x20 + i));
    }
    if (endRecord) {
        le32(b, 0x28);
        for (uint32_t v : {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u})
            le32(b, v);
        fill(b, 20, 0x05);
    }
    return b;
}

Bytes regf(uint32_t at28)
{
    Bytes b = bytesOf("regf"sv);
    le32(b, 1);
    le32(b, 1);
    le64(b, 132000000000000000ULL);
    atLe32(b, 28, at28);
    padTo(b, 4096 + 100, 0);
    return b;
}

Bytes creg(uint32_t block)
{
    Bytes b = bytesOf("CREG"sv);
    le32(b, 0x10000);
    le32(b, block);
    padTo(b, 600, 0);
    at(b, block, "RGDB");
    return b;
}

Bytes history(size_t markAt, size_t visitAt)
{
    Bytes b(markAt, 0x01);
    text(b, "NFPKDDAT");
    at(b, visitAt, "BrowserVisit");
    padTo(b, 300, 0x02);
    return b;
}

// An LZ4 block of literals only (with extra length bytes), as the bookmark backups hold them.
Bytes mozLz4Literals(size_t n)
{
    Bytes b = bytesOf("mozLz40\0"sv);
    le32(b, static_cast<uint32_t>(n));
    b.push_back(0xF0);
    size_t rest = n - 15;
    for (; rest >= 255; rest -= 255)
        b.push_back(255);
    b.push_back(static_cast<uint8_t>(rest));
    for (size_t i = 0; i < n; ++i)
        b.push_back(static_cast<uint8_t>('a' + i % 26));
    return b;
}

// Literals "abcdefghij", a match of 18 bytes that many back, then 8 literals: 36 bytes out.
Bytes mozLz4WithMatch(uint16_t distance)
{
    Bytes b = bytesOf("mozLz40\0"sv);
    le32(b, 36);
    b.push_back(0xA0 | (18 - 4));
    text(b, "abcdefghij");
    le16(b, distance);
    b.push_back(0x80);
    text(b, "klmnopqr");
    return b;
}

// Zope FileStorage: the magic, then transactions (id, length, status, ...) each followed by its
// redundant length.
Bytes zope(size_t transactions, char lastStatus)
{
    Bytes b = bytesOf("FS21"sv);
    for (size_t i = 0; i < transactions; ++i) {
        const size_t start = b.size();
        fill(b, 8, static_cast<uint8_t>(i + 1));
        be32(b, 0);
        be32(b, 500);
        b.push_back(static_cast<uint8_t>(i + 1 == transactions ? lastStatus : ' '));
        padTo(b, start + 500, 0x6A);
        be32(b, 0);
        be32(b, 500);
    }
    return b;
}

// A capture file in the classic little-endian form, with two packets.
Bytes pcap()
{
    Bytes b = {0xD4, 0xC3, 0xB2, 0xA1};
    le16(b, 2);
    le16(b, 4);
    le32(b, 0);
    le32(b, 0);
    le32(b, 65535);
    le32(b, 1); // Ethernet
    for (uint32_t i = 0; i < 2; ++i) {
        le32(b, 1700000000 + i);
        le32(b, 1000 * i);
        le32(b, 60);
        le32(b, 60);
        put(b, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06});
        fill(b, 46, static_cast<uint8_t>(i));
    }
    return b;
}

Bytes tzVersion1()
{
    Bytes b = bytesOf("TZif"sv);
    fill(b, 16);
    for (int i = 0; i < 6; ++i)
        be32(b, i == 3 ? 1 : 0);
    fill(b, 6 + 4);
    return b;
}

TEST(SecuritySystemModules, CaseTable)
{
    std::vector<ModuleCase> cases = {
        // Samples written by openssl, keytool, tzdata and python3-lz4.
        {"PKCS#12 by openssl", sample("keys.pfx"), &file_hint_pfx, "pfx", 2515, 2515},
        {"Java key store by keytool", sample("store.jks"), &file_hint_jks, "jks", 0, 0},
        {"time-zone file of tzdata", sample("berlin.tz"), &file_hint_tz, "tz", 0, 0},
        {"small time-zone file of tzdata", sample("gmt5.tz"), &file_hint_tz, "tz", 0, 0},
        {"bookmark backup: the LZ4 block ends the file", sample("bookmarks.jsonlz4"), &file_hint_jsonlz4, "jsonlz4", 12,
         20214},

        // Keys, passwords and encrypted containers.
        {"PKCS#12 of the smallest length", pkcs12(18), &file_hint_pfx, "pfx", 22, 22},
        {"PKCS#12 shorter than that", pkcs12(17), nullptr},
        {"PKCS#12 of another version",
         [] {
             Bytes b = pkcs12(300);
             b[6] = 2;
             return b;
         }(),
         nullptr},
        {"KeePass 2", padded("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5"sv, 300), &file_hint_kdbx, "kdbx", 0, 0},
        {"KeePass 1", padded("\x03\xD9\xA2\x9A\x65\xFB\x4B\xB5"sv, 300), &file_hint_kdb, "kdb", 0, 0},
        {"Java key store without entries", padded("\xFE\xED\xFE\xED\x00\x00\x00\x02\x00\x00\x00\x00"sv, 300, 0),
         nullptr},
        {"Synology key", padded("323382b3c4f1c6d2"sv, 32, 0x30), &file_hint_key, "key", 32, 32},
        {"AxCrypt",
         [] {
             Bytes b =
                 bytesOf("\xC0\xB9\x07\x2E\x4F\x93\xF1\x46\xA0\x15\x79\x2C\xA1\xD9\xE8\x21\x15\x00\x00\x00\x02"sv);
             atLe32(b, 37, 100);
             padTo(b, 300, 0x10);
             return b;
         }(),
         &file_hint_axx, "axx", 0, 0},
        {"AxCrypt, header block too short",
         [] {
             Bytes b =
                 bytesOf("\xC0\xB9\x07\x2E\x4F\x93\xF1\x46\xA0\x15\x79\x2C\xA1\xD9\xE8\x21\x15\x00\x00\x00\x02"sv);
             atLe32(b, 37, 4);
             padTo(b, 300, 0x10);
             return b;
         }(),
         nullptr},
        {"eCryptfs: its size is known but no walk reports it", eCryptfs(1000, 0x3C81B7F5), &file_hint_eCryptfs, "ecr",
         1000, 0},
        {"eCryptfs, wrong marker", eCryptfs(1000, 0x3C81B7F4), nullptr},
        {"eCryptfs smaller than its header", eCryptfs(22, 0x3C81B7F5), nullptr},
        {"SafeBoot volume", safeBoot(5000), &file_hint_vault, "vault", 0, 5001},
        {"SafeBoot volume whose identifier starts before a step", safeBoot(4096 + 10), &file_hint_vault, "vault", 0,
         4107},
        {"RoboForm", padded("URL3:ver3:"sv, 300), &file_hint_rfp, "rfp", 0, 0},
        {"Revelation", padded("rvl\0\x02\0\x01\x02\x03\0\0\0"sv, 300), &file_hint_rlv, "rlv", 0, 0},
        {"Revelation of version 3", padded("rvl\0\x03\0\x01\x02\x03\0\0\0"sv, 300), nullptr},
        {"Armory wallet",
         padded("\xBA" "WALLET\0"sv, 300),
         &file_hint_wallet, "wallet", 0, 0},
        {"Symantec encrypted XML",
         [] {
             Bytes b = bytesOf(
                 carve::utf16le<"<?xml version=\"1.0\" encoding=\"UTF-16\"?><!--GETRSFileHeaderSize=0x000008-->">());
             padTo(b, 600, 0x33);
             return b;
         }(),
         &file_hint_xml, "xml", 0, 0},

        // System files and logs.
        {"event log walked across a step to its end record", eventLog(20, true), &file_hint_evt, "evt", 48,
         48 + 20 * 300 + 0x28},
        {"event log without an end record", eventLog(3, false), &file_hint_evt, "evt", 48, 948},
        {"event log whose first record is too short",
         [] {
             Bytes b = eventLog(3, false);
             atLe32(b, 48, 7);
             return b;
         }(),
         nullptr},
        {"registry hive", regf(1), &file_hint_reg, "reg", 0, 0},
        {"registry hive of an unknown type", regf(2), nullptr},
        {"Windows 9x registry", creg(32), &file_hint_reg, "reg", 0, 0},
        {"Windows 9x registry whose data block lies past the bytes promised", creg(253), nullptr},
        {"migration backup",
         [] {
             Bytes b = padded("1giM\x02\x00\x00\x00"sv, 300, 0);
             at(b, 52, "MRTS");
             return b;
         }(),
         &file_hint_mig, "mig", 0, 0},
        {"time-zone file of version 1", tzVersion1(), &file_hint_tz, "tz", 0, 0},
        {"time-zone file of version 3",
         [] {
             Bytes b = sample("berlin.tz");
             b[4] = '3';
             return b;
         }(),
         nullptr},

        // Browser and network data.
        {"Glavna Knjiga data", padded("0~\0\0\0\0\0\0"sv, 300, 0x21), &file_hint_dat, "dat", 0, 0},
        {"browser cache index",
         [] {
             Bytes b = padded("Client UrlCache MMF Ver 5.2\0"sv, 300, 0);
             atLe32(b, 28, 32768);
             return b;
         }(),
         &file_hint_dat, "dat", 32768, 32768},
        {"browser cache index smaller than its header",
         [] {
             Bytes b = padded("Client UrlCache MMF Ver 5.2\0"sv, 300, 0);
             atLe32(b, 28, 31);
             return b;
         }(),
         nullptr},
        {"browser history, mark at 4", history(4, 48), &file_hint_dat, "dat", 0, 0},
        {"browser history, mark at 10", history(10, 54), &file_hint_dat, "dat", 0, 0},
        {"browser history, mark at 4 with the visit text of the other form", history(4, 54), nullptr},
        {"HTTP cache", padded("HTTP/1.1 200 OK\r\nDate: Mon, 01 Jan 2024"sv, 300), &file_hint_http, "http", 0, 0},
        {"bookmark backup, literals across a step", mozLz4Literals(6000), &file_hint_jsonlz4, "jsonlz4", 12,
         12 + 1 + 24 + 6000},
        {"bookmark backup with a match", mozLz4WithMatch(10), &file_hint_jsonlz4, "jsonlz4", 12,
         12 + 1 + 10 + 2 + 1 + 8},
        {"bookmark backup whose match reaches before the data ends at the sequence before it", mozLz4WithMatch(11),
         &file_hint_jsonlz4, "jsonlz4", 12, 12 + 1 + 10},
        {"Mozilla type library",
         [] {
             Bytes b = padded("XPCOM\nTypeLib\r\n\x1A\x01\x02\x00\x05"sv, 500, 0x03);
             atBe32(b, 20, 500);
             return b;
         }(),
         &file_hint_xpt, "xpt", 500, 500},
        {"Mozilla type library shorter than its header",
         [] {
             Bytes b = padded("XPCOM\nTypeLib\r\n\x1A\x01\x02\x00\x05"sv, 500, 0x03);
             atBe32(b, 20, 64);
             return b;
         }(),
         nullptr},
        {"capture file", pcap(), &file_hint_pcap, "pcp", 0, 0},
        {"AppleDouble", padded("\x00\x05\x16\x07\x00\x02\x00\x00Mac OS X        "sv, 300, 0), &file_hint_apple, "apple",
         0, 0},
        {"Visual Studio resources", padded("\x00\x00\x00\x00\x20\x00\x00\x00\xFF\xFF\x00\x00\xFF\xFF"sv, 300, 0),
         &file_hint_res, "res", 0, 0},
        {"Zope database walked across steps", zope(20, ' '), &file_hint_fs, "fs", 4, 4 + 20 * 508},
        {"Zope database whose last transaction has an unknown status", zope(3, 'x'), &file_hint_fs, "fs", 4,
         4 + 2 * 508},
        {"Zope database whose first transaction has an unknown status", zope(1, 'x'), nullptr},
    };
    runCases(cases);
}

} // namespace
