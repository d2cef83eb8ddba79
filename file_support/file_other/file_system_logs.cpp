// Operating-system files, logs and browser and network data: Windows event logs, registry hives,
// migration backups, time-zone files, browser history and caches, Mozilla bookmarks and type
// libraries, capture files, AppleSingle/AppleDouble, Visual Studio resources and Zope databases.
#include "file_support/file_other/carve_module.h"

namespace {

using namespace carve;

// Event records and the end-of-file record (0x11111111, 0x22222222, ... after its length) chain
// by their length at +0, from the end of the 48-byte file header.
uint64_t evt_record_length(platform::ByteView r)
{
    const uint32_t marker = r.le32(4);
    const bool record = r.equals(4, "LfLe", 4) || marker == 0x11111111 || marker == 0x22222222 ||
                        marker == 0x33333333 || marker == 0x44444444;
    const uint64_t n = r.le32(0);
    return record && n >= 8 ? n : 0;
}

constexpr carve_signature evt_signatures[] = {
    {.value = "\x30\x00\x00\x00LfLe"sv,
     .tests = {le32(48) >= 8},
     .size = expected_const(48),
     .data_check = carve_record_walk<8, evt_record_length>,
     .file_check = carve_file_check_by_size},
};

int header_check_regf(const header_check_input& in, file_recovery& rec)
{
    rec.file_time = carve_ntfs_time_to_unix(in.buffer.le64(12));
    return 1;
}

// Windows 9x hives: the first data block ("RGDB") lies where the header says.
int header_check_creg(const header_check_input& in, file_recovery&)
{
    const uint64_t at = in.buffer.le32(8);
    return at + 4 <= in.buffer_size && in.buffer.equals(at, "RGDB", 4);
}

constexpr carve_signature reg_signatures[] = {
    {.value = "regf"sv, .tests = {le32(28) <= 1}, .min_size = 4096, .check = header_check_regf},
    {.value = "CREG"sv, .min_size = 4096, .check = header_check_creg},
};
constexpr carve_signature mig_signatures[] = {
    {.value = "1giM\x02\x00\x00\x00"sv, .tests = {bytes(52, "MRTS"sv)}},
};
constexpr carve_signature tz_signatures[] = {
    {.value = "TZif\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv},
    {.value = "TZif2\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv},
};
constexpr carve_signature dat_signatures[] = {
    {.value = "0~\0\0\0\0\0\0"sv, .min_size = 8},
    {.value = "Client UrlCache MMF Ver 5.2\0"sv, .tests = {le32(28) >= 32}, .min_size = 32, .size = by_size(le32(28))},
    {.offset = 4, .value = "NFPKDDAT"sv, .tests = {bytes(48, "BrowserVisit"sv)}, .min_size = 60},
    {.offset = 10, .value = "NFPKDDAT"sv, .tests = {bytes(54, "BrowserVisit"sv)}, .min_size = 66},
};
constexpr carve_signature http_signatures[] = {
    {.value = "HTTP/1.1 200 OK\r\nDate:"sv},
};

// A length of an LZ4 sequence whose 4-bit part is 15 goes on in bytes of 255 and one below it.
// False while those bytes are not all in view.
bool lz4_length(const carve_walk& w, uint64_t& at, uint64_t& n)
{
    if (n != 15)
        return true;
    while (w.visible(at, 1)) {
        const uint8_t b = w.at(at).u8(0);
        ++at;
        n += b;
        if (b != 255)
            return true;
    }
    return false;
}

// The bookmarks are one LZ4 block after the 12-byte header, which gives only the size of the
// decompressed data: the block's sequences are followed until they have produced that many bytes,
// which happens in a last sequence of literals. Kept in the record: expected_size the position of
// the next token or match offset (or of the end), check_scratch 0 at a token, 16 + the match's
// 4-bit length at a match offset or kLz4End at the end, resume_offset the bytes produced,
// resume_state the bytes to produce.
constexpr uint32_t kLz4End = 1;
int jsonlz4_data_check(platform::ByteView buffer, file_recovery& rec)
{
    const carve_walk w(buffer, rec);
    uint64_t& pos = rec.expected_size;
    uint64_t& produced = rec.resume_offset;
    const uint64_t total = rec.resume_state;
    for (;;) {
        // The end is answered once the step that holds it is given.
        if (rec.check_scratch == kLz4End)
            return pos <= w.F + w.H ? DATA_CHECK_STOP : DATA_CHECK_CONTINUE;
        if (pos + w.H < w.F)
            return DATA_CHECK_STOP; // a sequence's lengths longer than a step: not a block to follow
        if (rec.check_scratch == 0) {
            if (!w.visible(pos, 1))
                return DATA_CHECK_CONTINUE;
            const uint8_t token = w.at(pos).u8(0);
            uint64_t at = pos + 1, literals = token >> 4;
            if (!lz4_length(w, at, literals))
                return DATA_CHECK_CONTINUE;
            produced += literals;
            pos = at + literals;
            rec.check_scratch = produced >= total ? kLz4End : 16 + (token & 15);
            continue;
        }
        if (!w.visible(pos, 2))
            return DATA_CHECK_CONTINUE;
        const uint64_t distance = w.at(pos).le16(0);
        if (distance == 0 || distance > produced)
            return DATA_CHECK_STOP; // no match of LZ4 data: the file ends where it would be
        uint64_t at = pos + 2, match = rec.check_scratch - 16;
        if (!lz4_length(w, at, match))
            return DATA_CHECK_CONTINUE;
        produced += match + 4;
        pos = at;
        rec.check_scratch = produced >= total ? kLz4End : 0;
    }
}

int header_check_jsonlz4(const header_check_input& in, file_recovery& rec)
{
    rec.expected_size = 12;
    rec.resume_state = in.buffer.le32(8);
    rec.resume_offset = 0;
    rec.check_scratch = 0;
    return 1;
}

constexpr carve_signature jsonlz4_signatures[] = {
    {.value = "mozLz40\0"sv,
     .tests = {le32(8) != 0},
     .data_check = jsonlz4_data_check,
     .file_check = carve_file_check_max_size,
     .check = header_check_jsonlz4},
};
constexpr carve_signature xpt_signatures[] = {
    {.value = "XPCOM\nTypeLib\r\n\x1A"sv, .tests = {be32(20) >= 65}, .min_size = 65, .size = by_size(be32(20))},
};
constexpr carve_signature pcap_signatures[] = {
    {.value = "\xD4\xC3\xB2\xA1\x01\x00"sv, .extension = "pcp"},
    {.value = "\xD4\xC3\xB2\xA1\x02\x00"sv, .extension = "pcp"},
};
constexpr carve_signature apple_signatures[] = {
    {.value = "\x00\x05\x16\x07\x00\x02\x00\x00"sv},
};
constexpr carve_signature res_signatures[] = {
    {.value = "\x00\x00\x00\x00\x20\x00\x00\x00\xFF\xFF\x00\x00\xFF\xFF"sv},
};

// FileStorage transactions from the end of the 4-byte magic: id, length (big-endian, the
// redundant length after the record not counted) and a status byte.
uint64_t fs_record_length(platform::ByteView r)
{
    const uint64_t n = r.be64(8);
    const uint8_t status = r.u8(16);
    const bool known = status == ' ' || status == 'c' || status == 'p' || status == 'u';
    return known && n >= 15 && n <= UINT64_MAX - 8 ? n + 8 : 0;
}

constexpr carve_signature fs_signatures[] = {
    {.value = "FS21"sv,
     .tests = {be64(12) >= 15, one_of(u8(20), {' ', 'c', 'p', 'u'})},
     .size = expected_const(4),
     .data_check = carve_record_walk<17, fs_record_length>,
     .file_check = carve_file_check_by_size},
};

} // namespace

const format_hint file_hint_evt = {
    .extension = "evt", .description = "Windows Event Log", .signatures = evt_signatures};
const format_hint file_hint_reg = {.extension = "reg", .description = "Windows Registry", .signatures = reg_signatures};
const format_hint file_hint_mig = {
    .extension = "mig", .description = "Windows Migration Backup", .signatures = mig_signatures};
const format_hint file_hint_tz = {.extension = "tz", .description = "Timezone info", .signatures = tz_signatures};
const format_hint file_hint_dat = {.extension = "dat",
                                   .description = "IE History, Glavna Knjiga account data",
                                   .max_size = 2097152,
                                   .signatures = dat_signatures};
const format_hint file_hint_http = {
    .extension = "http", .description = "HTTP Cache", .enabled_by_default = 0, .signatures = http_signatures};
const format_hint file_hint_jsonlz4 = {
    .extension = "jsonlz4", .description = "Mozilla bookmarks", .max_size = 1048576, .signatures = jsonlz4_signatures};
const format_hint file_hint_xpt = {
    .extension = "xpt", .description = "Mozilla XPCOM Type Library", .signatures = xpt_signatures};
const format_hint file_hint_pcap = {
    .extension = "pcap", .description = "tcpdump capture file", .signatures = pcap_signatures};
const format_hint file_hint_apple = {
    .extension = "apple", .description = "AppleSingle/AppleDouble", .signatures = apple_signatures};
const format_hint file_hint_res = {
    .extension = "res", .description = "Microsoft Visual Studio Resource file", .signatures = res_signatures};
const format_hint file_hint_fs = {
    .extension = "fs", .description = "Zope", .max_size = 209715200, .signatures = fs_signatures};
