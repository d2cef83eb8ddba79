// Raw pictures and catalogues of digital cameras (the TIFF-based raw formats are the camera raw
// handler's: their records are carried here, never registered).
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

constexpr carve_signature x3i_signatures[] = {
    {.value = "FOVi\0\0\x01\0"sv},
};
constexpr carve_signature x3f_signatures[] = {
    {.value = "FOVb"sv, .tests = {le32(28) != 0, le32(32) != 0, one_of(le32(36), {0, 90, 180, 270})}},
};

// The header, the offset block and the sensor data at its bits per sample.
int header_check_mrw(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(0, 33))
        return 0;
    const uint64_t pixels = uint64_t(b.be16(24)) * b.be16(26);
    rec.expected_size = uint64_t(b.be32(4)) + 8 + (pixels * b.u8(32) + 7) / 8;
    return 1;
}

constexpr carve_signature mrw_signatures[] = {
    {.value = "\0MRM"sv, .tests = {bytes(8, "\0PRD"sv)}, .size = by_size_const(0), .check = header_check_mrw},
};

// The file ends at the furthest of the preview, the sensor header and the sensor data; only
// version "01" files are sized.
int header_check_raf(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    uint64_t end = 0;
    for (uint64_t at : {84, 92, 100}) {
        uint32_t offset, length;
        if (!b.readBe32(at, offset) || !b.readBe32(at + 4, length) || (offset != 0 && offset < 108))
            return 0;
        end = std::max(end, uint64_t(offset) + length);
    }
    if (end <= 107)
        return 0;
    rec.expected_size = end;
    if (b.equals(60, "01", 2)) {
        rec.data_check = carve_data_check_by_size;
        rec.file_check = carve_file_check_by_size;
    } else {
        rec.file_check = carve_file_check_min_size;
    }
    return 1;
}

constexpr carve_signature raf_signatures[] = {
    {.value = "FUJIFILMCCD-RAW "sv, .check = header_check_raf},
};

constexpr carve_signature crw_signatures[] = {
    {.value = "II"sv, .tests = {bytes(6, "HEAPCCDR"sv)}, .file_check = carve_file_check_stored},
    {.value = "MM"sv, .tests = {bytes(6, "HEAPCCDR"sv)}, .file_check = carve_file_check_stored},
};
constexpr carve_signature raw_signatures[] = {
    {.offset = 25, .value = "ARECOYK"sv},
};
constexpr carve_signature rdc_signatures[] = {
    {.value = "DSC-Image"sv},
};
// The check needs a kilobyte of the file in view (the readable bytes, not the 256 every check
// may take as given).
int header_check_dsc(const header_check_input& in, file_recovery&) { return in.buffer.size() >= 1024; }

// Beyond the looked-up offsets: registered, never found.
constexpr carve_signature dsc_signatures[] = {
    {.offset = 588, .value = "MLT"sv, .check = header_check_dsc},
};
constexpr carve_signature qkt_signatures[] = {
    {.value = "qktk\0\0\0\x08"sv},
};
// A DCIM path after the drive letter.
constexpr carve_signature ctg_signatures[] = {
    {.offset = 1, .value = ":\\DCIM\\"sv},
};
constexpr carve_signature cam_signatures[] = {
    {.value = "\x07\x20MM"sv},
};

} // namespace

const format_hint file_hint_x3i = {
    .extension = "x3i", .description = "Sigma/Foveon X3 raw picture", .signatures = x3i_signatures};
const format_hint file_hint_x3f = {
    .extension = "x3f", .description = "Sigma/Foveon X3 raw picture", .signatures = x3f_signatures};
const format_hint file_hint_mrw = {.extension = "mrw", .description = "Minolta Raw picture", .signatures = mrw_signatures};
const format_hint file_hint_raf = {
    .extension = "raf", .description = "Raw Fujifilm picture", .signatures = raf_signatures};
const format_hint file_hint_crw = {.extension = "crw", .description = "Canon Raw picture", .signatures = crw_signatures};
const format_hint file_hint_raw = {.extension = "raw", .description = "Contax picture RAW", .signatures = raw_signatures};
const format_hint file_hint_rdc = {.extension = "rdc", .description = "Rollei picture", .signatures = rdc_signatures};
const format_hint file_hint_dsc = {.extension = "dsc",
                                   .description = "Nikon dsc",
                                   .max_size = 1048576,
                                   .enabled_by_default = 0,
                                   .signatures = dsc_signatures};
const format_hint file_hint_qkt = {
    .extension = "qkt", .description = "Apple QuickTake 100", .max_size = 1073741824, .signatures = qkt_signatures};
const format_hint file_hint_ctg = {
    .extension = "ctg", .description = "Canon catalog", .max_size = 4634, .signatures = ctg_signatures};
const format_hint file_hint_cam = {.extension = "cam",
                                   .description = "Casio QV Digital Camera Image",
                                   .max_size = 10485760,
                                   .signatures = cam_signatures};

// Carried, never registered.
const format_hint file_hint_tif = {.extension = "tif",
                                   .description = "Tag Image File Format and some raw file formats (pef/nef/dcr/sr2/cr2)",
                                   .max_size = 104857600};
const format_hint file_hint_orf = {.extension = "orf", .description = "Olympus Raw Format picture"};
const format_hint file_hint_rw2 = {.extension = "rw2", .description = "Panasonic/Leica RAW"};
const format_hint file_hint_wdp = {.extension = "wdp", .description = "JPEG XR"};
