// The signature modules for archives, compressed files, packages, parity volumes and OpenPGP data.
#include <gtest/gtest.h>

#include "ModuleCases.h"


namespace {

using namespace moduletest;
using namespace std::string_view_literals;

// An ARJ main header: versions made and needed, flags, file type and the archive size at 20.
Bytes arj(uint8_t flags, uint32_t archiveSize, uint8_t made = 11, uint8_t needed = 1, uint8_t type = 2)
{
    Bytes b = bytesOf("\x60\xEA"sv);
    le16(b, 34);
    put(b, {30, made, needed, 2, flags, 0, type, 0});
    le32(b, 0x51A2B3C4);
    le32(b, 0x51A2B3C5);
    le32(b, archiveSize);
    padTo(b, std::max<size_t>(archiveSize, 64));
    return b;
}

Bytes ace(uint16_t headerSize, uint8_t type)
{
    Bytes b;
    le16(b, 0x1234);
    le16(b, headerSize);
    put(b, {type, 0, 0});
    text(b, "**ACE**");
    padTo(b, 64);
    return b;
}

// The first `n` bytes of a sample, then bytes that are no packet.
Bytes cut(const Bytes& b, size_t n, uint8_t after = 0x33)
{
    Bytes c(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
    fill(c, 700, after);
    return c;
}

// A parity packet of the given type and body length.
Bytes par2Packet(std::string_view type, size_t body)
{
    Bytes b = bytesOf("PAR2\0PKT"sv);
    le64(b, 64 + body);
    fill(b, 32, 0x11);
    text(b, type);
    fill(b, body, 0x22);
    return b;
}

// OpenPGP packets.
const Bytes kSymmetricKey = bytesOf("\x8C\x0D\x04\x09\x03\x02\x11\x22\x33\x44\x55\x66\x77\x88\xF0"sv); // tag 3
Bytes publicKeySession(uint8_t version = 3)
{
    Bytes b = bytesOf("\x85"sv); // tag 1, 2-byte length
    be16(b, 20);
    put(b, {version, 1, 2, 3, 4, 5, 6, 7, 8, 1}); // version, key id, RSA
    be16(b, 64);                                 // an MPI of 64 bits
    fill(b, 8, 0x5A);
    return b;
}
Bytes packets(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes& p : parts)
        b.insert(b.end(), p.begin(), p.end());
    padTo(b, 300);
    return b;
}
const Bytes kEncryptedData = bytesOf("\xA4\x20"sv "0123456789abcdef0123456789abcdef"sv); // tag 9
const Bytes kMarker = bytesOf("\xA8\x03PGP"sv);

Bytes lzh(uint8_t level, uint8_t attribute, uint8_t headerSize, uint8_t nameLength)
{
    Bytes b;
    put(b, {headerSize, 0});
    text(b, "-lh5-");
    le32(b, 100);
    le32(b, 200);
    le32(b, 0x51A2B3C4);
    put(b, {attribute, level, nameLength});
    text(b, "notes.txt");
    padTo(b, 128);
    return b;
}

Bytes xar(uint16_t headerSize, uint32_t checksum)
{
    Bytes b = bytesOf("xar!"sv);
    be16(b, headerSize);
    be16(b, 1);
    be32(b, 0);
    be32(b, 3000); // compressed table of contents
    be32(b, 0);
    be32(b, 9000);
    be32(b, checksum);
    padTo(b, 64);
    return b;
}

Bytes tar()
{
    Bytes b;
    at(b, 0, "notes.txt"sv);
    at(b, 100, "0000644\0"sv);
    at(b, 124, "00000000144\0"sv);
    at(b, 148, "0012345\0"sv);
    at(b, 257, "ustar\0" "00"sv);
    padTo(b, 1024);
    return b;
}

TEST(ArchiveModules, CaseTable)
{
    const Bytes par2 = sample("notes.par2");
    const Bytes par2Volume = sample("notes.vol.par2");
    const Bytes cab = sample("notes.cab");
    Bytes oldCab = cab;
    oldCab[24] = 2;
    Bytes smallCab = cab;
    atLe32(smallCab, 8, 35);
    Bytes rpmOfType2 = sample("sample.rpm");
    rpmOfType2[7] = 2;
    Bytes noArchEnd = sample("members.a");
    noArchEnd[67] = ' ';

    std::vector<ModuleCase> cases = {
        // Sized.
        {"ARJ with its archive size", arj(0x40, 5000), &file_hint_arj, "arj", 5000, 5000},
        {"ARJ whose archive size is below 35", arj(0x40, 34), nullptr},
        {"ARJ made by arj, without the size", sample("notes.arj"), &file_hint_arj, "arj", 0, 0},
        {"ARJ garbled", arj(0x41, 5000), nullptr},
        {"ARJ needing a later version than made it", arj(0x40, 5000, 3, 4), nullptr},
        {"ARJ of a version past 12", arj(0x40, 5000, 13, 1), nullptr},
        {"ARJ header that is no main header", arj(0x40, 5000, 11, 1, 1), nullptr},
        {"cabinet made by gcab", cab, &file_hint_cab, "cab", cab.size(), cab.size()},
        {"cabinet of version 1.2", oldCab, nullptr},
        {"cabinet smaller than its header", smallCab, nullptr},
        {"parity index made by par2", par2, &file_hint_par2, "par2", 0, par2.size()},
        {"parity volume across steps", par2Volume, &file_hint_par2, "par2", 0, par2Volume.size()},
        {"parity volume broken after its eighth packet", cut(par2Volume, 2868), &file_hint_par2, "par2", 0, 2868},
        {"parity packet not larger than its smallest size", par2Packet("PAR 2.0\0RecvSlic"sv, 516), &file_hint_par2, "par2", 0, 0},
        {"parity packet of a length not a multiple of 4", par2Packet("PAR 2.0\0RecvSlic"sv, 515), nullptr},
        {"parity packet shorter than its header", [] { Bytes b = par2Packet("PAR 2.0\0Main\0\0\0\0"sv, 16); atLe32(b, 8, 12); return b; }(), nullptr},

        // Recognised, never sized.
        {"ar archive", sample("members.a"), &file_hint_a, "a", 0, 0},
        {"Debian package made by dpkg-deb", sample("sample.deb"), &file_hint_a, "deb", 0, 0},
        {"ar archive without the end of its first member header: its text is found as text", noArchEnd,
         &file_hint_txt, "txt", 0, 6224},
        {"ACE", ace(40, 0), &file_hint_ace, "ace", 0, 0},
        {"ACE header shorter than 3", ace(2, 0), nullptr},
        {"ACE header that is no main header", ace(40, 1), nullptr},
        {"bzip2", sample("notes.txt.bz2"), &file_hint_bz2, "bz2", 0, 0},
        {"bzip2 without its block magic", bytesOf("BZh91AY&SX0000"sv), nullptr},
        {"SZDD made by mscompress", sample("notes.tx_"), &file_hint_cp_, "cp_", 0, 0},
        {"dar", [] { Bytes b = bytesOf("\0\0\0\x7B"sv); fill(b, 10, 1); text(b, "TN"); padTo(b, 64); return b; }(),
         &file_hint_dar, "dar", 0, 0},
        {"dar of another header form", [] { Bytes b = bytesOf("\0\0\0\x7B"sv); fill(b, 10, 1); text(b, "TT"); padTo(b, 64); return b; }(),
         nullptr},
        {"LHA level 2 made by jlha", sample("notes.lzh"), &file_hint_lzh, "lzh", 0, 0},
        {"LHA level 1", lzh(1, 0x20, 31, 9), &file_hint_lzh, "lzh", 0, 0},
        {"LHA level 1 of another attribute", lzh(1, 0x21, 31, 9), nullptr},
        {"LHA level 0", lzh(0, 0x20, 31, 9), &file_hint_lzh, "lzh", 0, 0},
        {"LHA level 0 whose size leaves out the name", lzh(0, 0x20, 30, 9), nullptr},
        {"LHA level 3", lzh(3, 0x20, 31, 9), nullptr},
        {"lzop", sample("notes.txt.lzo"), &file_hint_lzo, "lzo", 0, 0},
        {"RPM made by rpmbuild", sample("sample.rpm"), &file_hint_rpm, "rpm", 0, 0},
        {"RPM of an unknown package type", rpmOfType2, nullptr},
        {"StuffIt", bytesOf("StuffIt (c)1997-2002 Aladdin Systems, Inc."sv), &file_hint_stuffit, "sit", 0, 0},
        {"tar, whose signature lies past the looked-up offsets", tar(), nullptr},
        {"xar", xar(28, 1), &file_hint_xar, "xar", 0, 0},
        {"xar with a named checksum and a 28-byte header", xar(28, 3), nullptr},
        {"xar with a named checksum", xar(32, 3), &file_hint_xar, "xar", 0, 0},
        {"xar with an unknown checksum", xar(28, 4), nullptr},
        {"xz", sample("notes.txt.xz"), &file_hint_xz, "xz", 0, 0},
        {"OpenPGP message encrypted with a passphrase", sample("readme.txt.gpg"), &file_hint_gpg, "gpg", 0, 0},
        {"OpenPGP marker and a session key", packets({kMarker, kSymmetricKey}), &file_hint_gpg, "pgp", 0, 0},
        {"OpenPGP session key and encrypted data", packets({publicKeySession(), kEncryptedData}), &file_hint_gpg, "gpg", 0, 0},
        {"OpenPGP session key of another version", packets({publicKeySession(2), kEncryptedData}), nullptr},
        {"OpenPGP lone packet", packets({kSymmetricKey}), nullptr},
        {"OpenPGP marker in second place", packets({kSymmetricKey, kMarker, kEncryptedData}), nullptr},
        {"OpenPGP packet without a length ends the walk",
         packets({kSymmetricKey, bytesOf("\xA7"sv), publicKeySession(9)}), &file_hint_gpg, "gpg", 0, 0},
        // Their first packets, or the partial lengths of a data packet, run past the bytes the walk
        // looks at: fewer than two packets are counted.
        {"OpenPGP long message encrypted with a passphrase", sample("notes.txt.gpg"), nullptr},
        {"OpenPGP message encrypted to an RSA key", sample("readme.txt.enc.gpg"), nullptr},
        {"OpenPGP public key", sample("public.gpg"), nullptr},
        {"OpenPGP signature", sample("readme.txt.sig"), nullptr},
    };
    runCases(cases);
}

// A parity packet of the volume just found is part of it; another format's record lets it through.
TEST(ArchiveModules, AParityHeaderInsideAParityFileIsRefused)
{
    CFileOtherSupport::Init();
    const Bytes b = sample("notes.vol.par2");
    const platform::ByteView packet(b.data() + 580, b.size() - 580);
    file_recovery current;
    current.block_size = 512;
    file_recovery fresh;
    ASSERT_NE(carve_lookup(platform::ByteView(b.data(), b.size()), 256, current, fresh), nullptr);
    EXPECT_EQ(carve_lookup(packet, 256, fresh, current), nullptr);
    fresh.file_check = nullptr;
    EXPECT_NE(carve_lookup(packet, 256, fresh, current), nullptr);
}

} // namespace
