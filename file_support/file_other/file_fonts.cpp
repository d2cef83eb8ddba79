// Font files: TrueType, WOFF and FontLab.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

constexpr uint64_t kTtfTableRecord = 16;
constexpr uint64_t kTtfDirectory = 12;

// The table directory's search fields follow from its table count; the file ends with its last
// table, padded to four bytes. A directory that does not fit in the bytes given leaves no size.
int header_check_ttf(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const uint32_t n = b.be16(4);
    unsigned e = 0;
    while (n >= 2 && (2u << e) <= n)
        ++e;
    const uint32_t searchRange = 16u << e;
    if (b.be16(8) != e || b.be16(6) != searchRange || 16 * n != uint32_t(b.be16(10)) + searchRange)
        return 0;
    if (kTtfDirectory + kTtfTableRecord * n > in.buffer_size)
        return 1;
    if (!b.has(0, kTtfDirectory + kTtfTableRecord * n))
        return 0;
    uint64_t end = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t at = kTtfDirectory + i * kTtfTableRecord;
        end = std::max(end, uint64_t(b.be32(at + 8)) + b.be32(at + 12));
    }
    rec.expected_size = (end + 3) & ~uint64_t(3);
    rec.data_check = carve_data_check_by_size;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature ttf_signatures[] = {{.value = "\0\x01\0\0\0"sv, .check = header_check_ttf}};

int header_check_woff(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    const uint64_t length = rec.expected_size;
    if (!b.has(0, 44))
        return 0;
    const uint64_t meta = b.be32(24), priv = b.be32(36);
    return (meta == 0 || meta >= 44) && (priv == 0 || priv >= 44) && meta + b.be32(28) <= length &&
           priv + b.be32(40) <= length;
}

constexpr carve_signature woff_signatures[] = {
    {.value = "wOFF"sv, .tests = {be32(8) >= 44, le16(14) == 0}, .size = by_size(be32(8)),
     .check = header_check_woff},
};

constexpr carve_signature vfb_signatures[] = {{.value = "\x1AWLF10\x03\0"sv}};

} // namespace

const format_hint file_hint_ttf = {.extension = "ttf", .description = "TrueType Font", .signatures = ttf_signatures};
const format_hint file_hint_woff = {
    .extension = "woff", .description = "Web Open Font Format", .signatures = woff_signatures};
const format_hint file_hint_vfb = {.extension = "vfb", .description = "FontLab", .signatures = vfb_signatures};
