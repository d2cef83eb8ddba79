// Backup sets and forensic images: Bacula, Acronis, MS Backup, dump/restore, EnCase, SymBackup,
// Ghost, ShadowProtect, v2i and Veeam.
#include "file_support/file_other/carve_module.h"

#include <array>

namespace {

using namespace carve;

// Bacula blocks: a CRC, the block's size, its number and "BB02".
constexpr uint64_t kBaculaBlockHeader = 24;

int bac_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    while (w.visible(rec.expected_size, kBaculaBlockHeader)) {
        const platform::ByteView block = w.at(rec.expected_size);
        const uint32_t size = block.be32(4);
        if (!block.equals(12, "BB02", 4) || size < kBaculaBlockHeader) {
            carve_log_printf(128, "file_bac: invalid block at %llu\n", static_cast<unsigned long long>(rec.expected_size));
            return DATA_CHECK_STOP;
        }
        rec.expected_size += size;
    }
    return DATA_CHECK_CONTINUE;
}

int header_check_bac(const header_check_input& in, file_recovery& rec)
{
    rec.min_size = in.buffer.be32(4);
    rec.expected_size = 0;
    if (rec.block_size >= kBaculaBlockHeader) {
        rec.data_check = bac_data_check;
        rec.file_check = carve_file_check_by_size;
    }
    return 1;
}

constexpr carve_signature bac_signatures[] = {
    {.offset = 8, .value = "\0\0\0\0BB02"sv, .tests = {be32(4) >= kBaculaBlockHeader}, .check = header_check_bac},
};

// Acronis images of the second kind end with a sector whose last bytes repeat the signature
// backwards.
constexpr uint64_t kSector = 512;
constexpr std::string_view kTibEnd = "\0\0\x20\xA2\xB9\x24\xCE"sv;

int tib_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    while (rec.expected_size + w.H >= w.F && rec.expected_size + kSector <= w.F + w.H) {
        rec.expected_size += kSector;
        if (w.at(rec.expected_size - kTibEnd.size()).equals(0, kTibEnd.data(), kTibEnd.size()))
            return DATA_CHECK_STOP;
    }
    return DATA_CHECK_CONTINUE;
}

int header_check_tib2(const header_check_input&, file_recovery& rec)
{
    if (rec.block_size >= kSector) {
        rec.data_check = tib_data_check;
        rec.file_check = carve_file_check_stored; // the last sector that holds data
    }
    return 1;
}

constexpr carve_signature tib_signatures[] = {
    {.value = "\xB4\x6E\x68\x44"sv},
    {.value = "\xCE\x24\xB9\xA2\x20\0\0"sv, .check = header_check_tib2},
};

constexpr carve_signature bkf_signatures[] = {
    {.value = "TAPE"sv,
     .tests = {le64(20) == 0, le32(36) == 0, u8(48) <= 2, le16(8) >= 52},
     .min_size = 52,
     .file_check = carve_file_check_stored}, // footer "SFMB"
};

int header_check_dump(const header_check_input& in, file_recovery& rec)
{
    rec.file_time = static_cast<int32_t>(in.buffer.le32(4));
    return 1;
}

constexpr carve_signature dump_signatures[] = {
    {.offset = 24, .value = "\x6B\xEA\0\0"sv, .tests = {le32(0) == 1}, .extension = "dmp", .check = header_check_dump},
    {.offset = 24, .value = "\x6C\xEA\0\0"sv, .tests = {le32(0) == 1}, .extension = "dmp", .check = header_check_dump},
};

// EnCase segments are named E01 to E99, then F00 and on: a letter for each hundred. Every
// extension is a constant of its own, so a record keeps the name it was given.
constexpr size_t kSegmentLetters = '~' - 'E' + 1;
using SegmentNames = std::array<std::array<char, 4>, kSegmentLetters * 100>;
constexpr SegmentNames segmentNames()
{
    SegmentNames names{};
    for (size_t s = 0; s < names.size(); ++s)
        names[s] = {static_cast<char>('E' + s / 100), static_cast<char>('0' + s % 100 / 10), static_cast<char>('0' + s % 10), 0};
    return names;
}
constexpr SegmentNames kSegmentNames = segmentNames();

int header_check_e01(const header_check_input& in, file_recovery& rec)
{
    const uint16_t segment = in.buffer.le16(9);
    if (segment < kSegmentNames.size())
        rec.extension = kSegmentNames[segment].data();
    rec.file_check = carve_file_check_stored; // footer "next", else "done"
    return 1;
}

constexpr carve_signature e01_signatures[] = {
    {.value = "EVF\x09\x0D\x0A\xFF\0\x01"sv, .check = header_check_e01},
};

constexpr carve_signature fbf_signatures[] = {
    {.value = "SymBakUp  1.0\x0A\x1A\x01"sv},
};
constexpr carve_signature gho_signatures[] = {
    {.value = "\xFE\xEF\x01"sv, .tests = {le64(8) == 0x101}},
};
constexpr carve_signature spf_signatures[] = {
    {.value = "SPFI\0\x02\0\0A\0\0\0"sv, .file_check = carve_file_check_stored}, // blocks up to the last one
};
constexpr carve_signature v2i_signatures[] = {
    {.value = "$CAN"sv, .tests = {bytes(20, "\x13\x04\x08\x00"sv)}},
};
constexpr carve_signature vib_signatures[] = {
    {.offset = 4, .value = "\x01\0\0\0\x03\0\0\0md5\0"sv},
};

} // namespace

const format_hint file_hint_bac = {.extension = "bac", .description = "Bacula backup", .signatures = bac_signatures};
const format_hint file_hint_tib = {.extension = "tib", .description = "Acronis True Image", .signatures = tib_signatures};
const format_hint file_hint_bkf = {
    .extension = "bkf", .description = "MS Backup file", .max_size = 18446744073709551615u, .signatures = bkf_signatures};
const format_hint file_hint_dump = {
    .extension = "dump", .description = "Dump/Restore archive", .max_size = 8589934591, .signatures = dump_signatures};
const format_hint file_hint_e01 = {.extension = "e01", .description = "Encase", .signatures = e01_signatures};
const format_hint file_hint_fbf = {.extension = "fbf", .description = "SymBackup", .signatures = fbf_signatures};
const format_hint file_hint_gho = {.extension = "gho", .description = "Ghost", .signatures = gho_signatures};
const format_hint file_hint_spf = {.extension = "spf", .description = "ShadowProtect", .signatures = spf_signatures};
const format_hint file_hint_v2i = {.extension = "v2i", .description = "v2i backup", .signatures = v2i_signatures};
const format_hint file_hint_vib = {
    .extension = "vib", .description = "Veeam Incremental Backup", .signatures = vib_signatures};
