// Camera and surveillance recordings: Magic Lantern, RED, ARRI, Blue Iris, Dahua and RT60 DVR
// files.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

bool ownFormat(const file_recovery& current, const format_hint& hint)
{
    return current.stat && current.stat->hint == &hint;
}

// Magic Lantern: blocks of a four-character type and a size. A continuation file of a recording
// begins with its header block like the first file, and its blocks are walked after it.
uint64_t mlvBlock(platform::ByteView block)
{
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = block.u8(i);
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return 0;
    }
    const uint32_t size = block.le32(4);
    return size >= 16 ? size : 0;
}
constexpr data_check_t mlv_data_check = carve_record_walk<8, mlvBlock>;

int header_check_mlv(const header_check_input& in, file_recovery& rec)
{
    const uint16_t number = in.buffer.le16(24), count = in.buffer.le16(26);
    if (count == 0 && number != 0)
        rec.expected_size = in.buffer.le32(4);
    else if (number >= count && count != 0)
        return 0;
    rec.data_check = mlv_data_check;
    return 1;
}

constexpr carve_signature mlv_signatures[] = {
    {.value = "MLVI"sv, .tests = {le32(4) >= 52}, .file_check = carve_file_check_stored, .check = header_check_mlv},
};

// RED: big-endian sized blocks; the end block ("REO") ends the file.
int r3d_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    while (w.visible(pos, 7)) {
        const platform::ByteView block = w.at(pos);
        const uint32_t size = block.be32(0);
        if (size < 8 || block.u8(4) != 'R')
            return DATA_CHECK_STOP;
        pos += size;
        if (block.u8(5) == 'E' && block.u8(6) == 'O') {
            // The end is known: what remains of the end block is counted by size.
            if (pos <= w.F + w.H)
                return DATA_CHECK_STOP;
            rec.data_check = carve_data_check_by_size;
            return DATA_CHECK_CONTINUE;
        }
    }
    return DATA_CHECK_CONTINUE;
}

constexpr carve_signature r3d_signatures[] = {
    {.offset = 4, .value = "RED1"sv, .tests = {be32(0) >= 8, bytes(10, "R1"sv)}, .data_check = r3d_data_check,
     .file_check = carve_file_check_by_size},
    {.offset = 4, .value = "RED2"sv, .tests = {bytes(10, "R2"sv)}},
};

constexpr carve_signature ari_signatures[] = {
    {.value = "ARRI\x12\x34\x56\x78\0\x10\0\0"sv, .tests = {le32(12) != 0, le32(20) != 0, le32(24) != 0},
     .min_size = 4096},
};

// Blue Iris: "BLUE" blocks, each a 32-byte header and the size it names; a size of 0 is the last.
int bvr_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    while (w.visible(pos, 16)) {
        const platform::ByteView block = w.at(pos);
        if (!block.equals(0, "BLUE", 4))
            return DATA_CHECK_STOP;
        const uint32_t size = block.le32(12);
        pos += uint64_t(size) + 32;
        if (size == 0)
            return DATA_CHECK_STOP;
    }
    return DATA_CHECK_CONTINUE;
}

int refuseOwnNoted(const header_check_input& in, const format_hint& hint, file_recovery& rec)
{
    if (!ownFormat(in.current, hint))
        return 1;
    carve_note_skipped_header(&rec);
    return 0;
}

int header_check_bvr(const header_check_input& in, file_recovery& rec)
{
    return refuseOwnNoted(in, file_hint_bvr, rec);
}

constexpr carve_signature bvr_signatures[] = {
    {.value = "BLUE \0\x10\0"sv, .data_check = bvr_data_check, .file_check = carve_file_check_by_size,
     .check = header_check_bvr},
};

// Dahua: "DHAV" blocks that carry their own size.
uint64_t dhavBlock(platform::ByteView block)
{
    const uint32_t size = block.le32(12);
    return block.equals(0, "DHAV", 4) && size >= 16 ? size : 0;
}
constexpr data_check_t dad_data_check = carve_record_walk<15, dhavBlock>;

// A block inside the recording the last hit walked belongs to it.
int header_check_dad(const header_check_input& in, file_recovery& rec)
{
    rec.min_size = in.buffer.le32(12);
    return refuseOwnNoted(in, file_hint_dad, rec);
}

constexpr carve_signature dad_signatures[] = {
    {.value = "DHAV"sv, .tests = {le32(12) >= 16}, .data_check = dad_data_check,
     .file_check = carve_file_check_max_size, .check = header_check_dad},
};

int header_check_dvr(const header_check_input& in, file_recovery&) { return !ownFormat(in.current, file_hint_dvr); }

constexpr carve_signature dvr_signatures[] = {
    {.value = "RT60"sv, .tests = {bytes(8, "XVID"sv)}, .min_size = 16, .check = header_check_dvr},
};

} // namespace

const format_hint file_hint_mlv = {.extension = "mlv", .description = "Magic Lantern Video", .signatures = mlv_signatures};
const format_hint file_hint_r3d = {.extension = "r3d", .description = "RED r3d camera", .signatures = r3d_signatures};
const format_hint file_hint_ari = {.extension = "ari", .description = "ARRI Raw Video", .signatures = ari_signatures};
const format_hint file_hint_bvr = {.extension = "bvr", .description = "Blue Iris DVR", .signatures = bvr_signatures};
const format_hint file_hint_dad = {.extension = "dad", .description = "Micae DVR", .signatures = dad_signatures};
const format_hint file_hint_dvr = {.extension = "dvr", .description = "RT60", .signatures = dvr_signatures};
