// Archives, compressed files and software packages: ar and Debian packages, ACE, ARJ, bzip2,
// cabinets, SZDD, dar, LHA, lzop, RPM, StuffIt, tar, xar, xz, and PAR2 parity volumes.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

constexpr carve_signature a_signatures[] = {
    {.value = "!<arch>\x0A" "debian"sv, .tests = {le16(66) == 0x0A60}, .extension = "deb"},
    {.value = "!<arch>\x0A"sv, .tests = {le16(66) == 0x0A60}},
};

// The ACE marker follows the header's CRC, size, type and flags.
constexpr carve_signature ace_signatures[] = {
    {.offset = 7,
     .value = "**ACE**"sv,
     .tests = {le16(2) >= 3, u8(4) == 0},
     .min_size = 30,
     .file_check = carve_file_check_stored},
};

// Main header: versions up to 12, not garbled, a comment header; the archive size is stored only
// when flag 0x40 is set.
int header_check_arj(const header_check_input& in, file_recovery& rec)
{
    const uint8_t made = in.buffer.u8(5), needed = in.buffer.u8(6), flags = in.buffer.u8(8);
    if (needed > made || made > 12 || (flags & 0x01) || !in.buffer.has(20, 4))
        return 0;
    rec.file_time = std::max(in.buffer.le32(12), in.buffer.le32(16));
    if (!(flags & 0x40)) {
        rec.file_check = carve_file_check_stored; // footer 60 EA 00 00
        return 1;
    }
    rec.expected_size = in.buffer.le32(20);
    if (rec.expected_size < 35)
        return 0;
    rec.data_check = carve_data_check_by_size;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature arj_signatures[] = {
    {.value = "\x60\xEA"sv,
     .tests = {le16(2) >= 1, le16(2) <= 2600, u8(10) == 2},
     .check = header_check_arj},
};

constexpr carve_signature bz2_signatures[] = {
    {.value = "BZh"sv, .tests = {u8(3) >= '0', bytes(4, "1AY&SY"sv)}},
};

// Version 1.3; the cabinet's size is stored in its header.
constexpr carve_signature cab_signatures[] = {
    {.value = "MSCF"sv, .tests = {bytes(24, "\x03\x01"sv), le32(8) >= 36}, .size = by_size(le32(8))},
};

constexpr carve_signature cp_signatures[] = {
    {.value = "SZDD\x88\xF0\x27\x33" "A"sv},
};

constexpr carve_signature dar_signatures[] = {
    {.value = "\0\0\0\x7B"sv, .tests = {one_of(u8(14), {'T', 'N'}), one_of(u8(15), {'S', 'N'})}},
};

// Header levels 0 to 2; a level-0 header's size covers its name.
int header_check_lzh(const header_check_input& in, file_recovery& rec)
{
    switch (in.buffer.u8(20)) {
    case 2:
        return 1;
    case 1:
        return in.buffer.u8(19) == 0x20;
    case 0:
        return in.buffer.has(21, 1) && in.buffer.u8(0) == in.buffer.u8(21) + 22;
    default:
        return 0;
    }
}

#define LZH_METHOD(m) {.offset = 2, .value = m ""sv, .tests = {u8(20) <= 2}, .check = header_check_lzh}
constexpr carve_signature lzh_signatures[] = {
    LZH_METHOD("-lh0-"), LZH_METHOD("-lh1-"), LZH_METHOD("-lh2-"), LZH_METHOD("-lh3-"),
    LZH_METHOD("-lh4-"), LZH_METHOD("-lh5-"), LZH_METHOD("-lh6-"), LZH_METHOD("-lh7-"),
    LZH_METHOD("-lhd-"), LZH_METHOD("-lzs-"), LZH_METHOD("-lz4-"),
};
#undef LZH_METHOD

constexpr carve_signature lzo_signatures[] = {
    {.value = "\x89LZO\0\x0D\x0A\x1A\x0A"sv},
};

// A binary package with a signature header of a known type and a name.
constexpr carve_signature rpm_signatures[] = {
    {.value = "\xED\xAB\xEE\xDB\x03"sv,
     .tests = {be16(6) <= 1, one_of(be16(78), {0, 1, 5}), u8(10) != 0},
     .min_size = 128},
};

constexpr carve_signature stuffit_signatures[] = {
    {.value = "StuffIt"sv},
};

// A member inside the tar archive just found is not a new archive.
int header_check_tar(const header_check_input& in, file_recovery&)
{
    const uint8_t c = in.buffer.u8(148);
    if (!((c >= '0' && c <= '7') || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'))
        return 0;
    return !(in.current.stat && in.current.stat->hint == &file_hint_tar);
}

// The signatures lie past the offsets the index looks up, so a scan never meets them.
constexpr carve_signature tar_signatures[] = {
    {.offset = 257, .value = "ustar\0"sv, .min_size = 512, .check = header_check_tar},
    {.offset = 257, .value = "ustar  \0"sv, .min_size = 512, .check = header_check_tar},
};

// Checksums none, SHA-1, MD5 or another named one (which needs a header of whole words).
int header_check_xar(const header_check_input& in, file_recovery& rec)
{
    const uint32_t header = in.buffer.be16(4);
    if (!in.buffer.has(8, 8))
        return 0;
    if (in.buffer.be32(24) == 3 && (header % 4 != 0 || header < 32))
        return 0;
    const uint64_t toc = in.buffer.be64(8);
    rec.min_size = toc > UINT64_MAX - header ? UINT64_MAX : toc + header;
    return 1;
}

constexpr carve_signature xar_signatures[] = {
    {.value = "xar!"sv,
     .tests = {be16(6) <= 1, be16(4) >= 28, be32(24) <= 3},
     .check = header_check_xar},
};

constexpr carve_signature xz_signatures[] = {
    {.value = "\xFD" "7zXZ\0\0"sv, .min_size = 9, .file_check = carve_file_check_stored}, // footer "YZ"
};

// Parity packets: "PAR2" 00 "PKT", then the packet's whole length, a multiple of 4.
constexpr uint64_t kPar2PacketHeader = 16;

int par2_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    while (w.visible(rec.expected_size, kPar2PacketHeader)) {
        const platform::ByteView packet = w.at(rec.expected_size);
        const uint64_t length = packet.le64(8);
        if (!packet.equals(0, "PAR2\0PKT", 8) || length < 16 || length % 4 != 0)
            return DATA_CHECK_STOP;
        if (length > UINT64_MAX - rec.expected_size) // no medium holds it
            return DATA_CHECK_STOP;
        rec.expected_size += length;
    }
    return DATA_CHECK_CONTINUE;
}

// A packet of the parity file just found does not start a new one.
int header_check_par2(const header_check_input& in, file_recovery& rec)
{
    if (in.current.stat && in.current.stat->hint == &file_hint_par2 && header_ignored_adv(in.current, rec) == 0)
        return 0;
    const uint64_t length = in.buffer.le64(8);
    if (length % 4 != 0)
        return 0;
    rec.min_size = length > UINT64_MAX - 64 ? UINT64_MAX : length + 64;
    if (rec.block_size >= 16) {
        rec.data_check = par2_data_check;
        rec.file_check = carve_file_check_by_size;
        rec.expected_size = 0;
    }
    return 1;
}

constexpr carve_signature par2_signatures[] = {
    {.value = "PAR2\0PKT"sv, .tests = {le64(8) >= 16}, .check = header_check_par2},
};

} // namespace

const format_hint file_hint_a = {.extension = "a", .description = "Unix Archive/Debian package", .signatures = a_signatures};
const format_hint file_hint_ace = {.extension = "ace", .description = "ACE archive", .signatures = ace_signatures};
const format_hint file_hint_arj = {.extension = "arj", .description = "ARJ archive", .signatures = arj_signatures};
const format_hint file_hint_bz2 = {.extension = "bz2", .description = "bzip2 compressed data", .signatures = bz2_signatures};
const format_hint file_hint_cab = {.extension = "cab", .description = "Microsoft Cabinet archive", .signatures = cab_signatures};
const format_hint file_hint_cp_ = {.extension = "cp_", .description = "MS compress file (SZDD)", .signatures = cp_signatures};
const format_hint file_hint_dar = {.extension = "dar", .description = "dar archive", .signatures = dar_signatures};
const format_hint file_hint_lzh = {.extension = "lzh", .description = "lzh/LArc archive", .signatures = lzh_signatures};
const format_hint file_hint_lzo = {.extension = "lzo", .description = "lzo archive", .signatures = lzo_signatures};
const format_hint file_hint_rpm = {.extension = "rpm", .description = "RPM package", .signatures = rpm_signatures};
const format_hint file_hint_stuffit = {.extension = "sit", .description = "StuffIt Archive", .signatures = stuffit_signatures};
const format_hint file_hint_tar = {.extension = "tar", .description = "tar archive", .signatures = tar_signatures};
const format_hint file_hint_xar = {.extension = "xar", .description = "xar archive", .signatures = xar_signatures};
const format_hint file_hint_xz = {.extension = "xz", .description = "xz Archive", .signatures = xz_signatures};
const format_hint file_hint_par2 = {.extension = "par2", .description = "parchive", .signatures = par2_signatures};
