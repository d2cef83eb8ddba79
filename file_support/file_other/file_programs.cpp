// Programs, compiled code and installers: ELF, Java classes, Dalvik, Python byte code, PalmOS
// applications, InstallShield, Flash movies and torrents.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

// The larger of the two header-table offsets, in the byte order and width byte 4 and 5 announce.
int header_check_elf(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const bool big = b.u8(5) == 2;
    auto field = [&](uint64_t at, unsigned width) {
        return width == 4 ? uint64_t(big ? b.be32(at) : b.le32(at)) : big ? b.be64(at) : b.le64(at);
    };
    if (!b.has(0, 48) || field(20, 4) != 1)
        return 0;
    rec.min_size = b.u8(4) == 1 ? std::max(field(28, 4), field(32, 4)) : std::max(field(32, 8), field(40, 8));
    return 1;
}

constexpr carve_signature elf_signatures[] = {
    {.value = "\x7F" "ELF\x01"sv, .tests = {one_of(u8(5), {1, 2})}, .check = header_check_elf},
    {.value = "\x7F" "ELF\x02"sv, .tests = {one_of(u8(5), {1, 2})}, .check = header_check_elf},
};

constexpr carve_signature class_signatures[] = {
    {.value = "\xCA\xFE\xBA\xBE"sv, .tests = {be16(6) >= 45, be16(6) <= 100, be16(8) != 0}},
};

// The header lies inside the file.
int header_check_dex(const header_check_input& in, file_recovery&) { return in.buffer.le32(36) < in.buffer.le32(32); }

constexpr carve_signature dex_signatures[] = {
    {.value = "dex\x0A"sv,
     .tests = {digit(4), digit(5), digit(6), u8(7) == 0, le32(36) >= 40},
     .size = by_size(le32(32)),
     .check = header_check_dex},
};

int header_check_pyc(const header_check_input& in, file_recovery& rec)
{
    rec.file_time = in.buffer.le32(4);
    return 1;
}

#define PYC_MAGIC(m) {.value = m "\x0D\x0A"sv, .tests = {u8(8) == 'c', zeros(9, 11)}, .check = header_check_pyc}
constexpr carve_signature pyc_signatures[] = {
    PYC_MAGIC("\x99\x4E"), PYC_MAGIC("\x87\xC6"), PYC_MAGIC("\x2A\xEB"), PYC_MAGIC("\x2D\xED"), PYC_MAGIC("\x3B\xF2"),
    PYC_MAGIC("\x6D\xF2"), PYC_MAGIC("\xB3\xF2"), PYC_MAGIC("\xD1\xF2"), PYC_MAGIC("\x03\xF3"), PYC_MAGIC("\x3B\x0C"),
    PYC_MAGIC("\x4F\x0C"), PYC_MAGIC("\x6C\x0C"), PYC_MAGIC("\x9E\x0C"), PYC_MAGIC("\xEE\x0C"),
};
#undef PYC_MAGIC

int header_check_prc(const header_check_input& in, file_recovery& rec)
{
    rec.file_time = in.buffer.be32(38);
    return 1;
}

constexpr carve_signature prc_signatures[] = {
    {.offset = 48, .value = "\0\0\0\0\0\0\0\0\0\0\0\0appl"sv, .tests = {le32(68) == 0}, .check = header_check_prc},
};

// An InstallShield header of a cabinet set (no size of its own) or of a header file.
int header_check_hdr(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.le16(16) == 0 && in.buffer.le32(20) == 512) {
        rec.extension = "cab";
        rec.data_check = nullptr;
        rec.file_check = nullptr;
    }
    return 1;
}

constexpr carve_signature hdr_signatures[] = {
    {.value = "ISc("sv, .tests = {le16(6) == 0x0100, le32(8) == 0}, .size = by_size(le32(20)), .check = header_check_hdr},
};

// Flash movies. A compressed one stores the length of its uncompressed form, an upper bound; an
// uncompressed one starts its frame with a rectangle from 0, 0.
int header_check_cws(const header_check_input& in, file_recovery& rec)
{
    rec.file_check = carve_file_check_max_size;
    return (in.buffer.u8(8) & 0x0F) == 8;
}

// Four signed fields of w bits, most significant bit first, after the 5-bit width at byte 8.
int header_check_fws(const header_check_input& in, file_recovery&)
{
    const unsigned w = in.buffer.u8(8) >> 3;
    if (!in.buffer.has(8, (5 + 4 * w + 7) / 8))
        return 0;
    uint64_t bit = 8 * 8 + 5;
    int64_t field[4];
    for (int64_t& f : field) {
        uint64_t v = 0;
        for (unsigned i = 0; i < w; ++i, ++bit)
            v = v << 1 | ((in.buffer.u8(bit / 8) >> (7 - bit % 8)) & 1);
        f = (v >> (w - 1)) & 1 ? static_cast<int64_t>(v) - (int64_t(1) << w) : static_cast<int64_t>(v);
    }
    return field[0] == 0 && field[1] > 0 && field[2] == 0 && field[3] > 0;
}

constexpr carve_signature swf_signatures[] = {
    {.value = "CWS"sv,
     .tests = {u8(3) >= 6, u8(3) <= 20, le32(4) >= 9},
     .extension = "swc",
     .size = by_size(le32(4)),
     .check = header_check_cws},
    {.value = "FWS"sv,
     .tests = {u8(3) >= 3, u8(3) <= 20, le32(4) >= 9, u8(8) >= 16},
     .size = by_size(le32(4)),
     .check = header_check_fws},
};

constexpr carve_signature torrent_signatures[] = {
    {.value = "d8:announce"sv, .tests = {digit(11)}},
};

} // namespace

const format_hint file_hint_elf = {
    .extension = "elf", .description = "Executable and Linking Format", .max_size = 10485760, .signatures = elf_signatures};
const format_hint file_hint_class = {.extension = "class", .description = "Java Class", .signatures = class_signatures};
const format_hint file_hint_dex = {.extension = "dex", .description = "Dalvik", .signatures = dex_signatures};
const format_hint file_hint_pyc = {.extension = "pyc", .description = "Python Compiled Script", .signatures = pyc_signatures};
const format_hint file_hint_prc = {.extension = "prc", .description = "PalmOS application", .signatures = prc_signatures};
const format_hint file_hint_hdr = {.extension = "hdr", .description = "InstallShield", .signatures = hdr_signatures};
const format_hint file_hint_swf = {.extension = "swf", .description = "Macromedia Flash (Compiled)", .signatures = swf_signatures};
const format_hint file_hint_torrent = {.extension = "torrent", .description = "Torrent", .signatures = torrent_signatures};
