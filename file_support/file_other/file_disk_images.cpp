// Disk and virtual-machine images and file-system blocks: VirtualBox, VMware, QEMU, Parallels,
// SunPCI, encrypted sparse images, Windows imaging files and XFS metadata.
#include "file_support/file_other/carve_module.h"

#include <algorithm>

namespace {

using namespace carve;

uint64_t saturatingAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// A fixed image holds every block after its data offset; a dynamic one is not sized.
int header_check_vdi(const header_check_input& in, file_recovery& rec)
{
    if (in.buffer.le32(76) != 2)
        return 1;
    if (!in.buffer.has(376, 4) || !in.buffer.has(384, 4))
        return 0;
    rec.expected_size = in.buffer.le32(344) + uint64_t(in.buffer.le32(376)) * in.buffer.le32(384);
    rec.data_check = carve_data_check_by_size;
    rec.file_check = carve_file_check_by_size;
    return 1;
}

constexpr carve_signature vdi_signatures[] = {
    {.offset = 64,
     .value = "\x7F\x10\xDA\xBE"sv,
     .tests = {bytes(68, "\x01\x00\x01\x00"sv), le32(344) >= 512},
     .check = header_check_vdi},
};

// A WIM file ends with its header or its furthest resource: the lookup table, the XML data, the
// boot metadata and the integrity table.
int header_check_wim(const header_check_input& in, file_recovery& rec)
{
    uint64_t end = in.buffer.le32(8);
    for (const uint64_t at : {48, 72, 96, 124}) {
        if (!in.buffer.has(at, 16))
            return 0;
        const uint64_t size = in.buffer.le64(at) & 0x00FFFFFFFFFFFFFF;
        if (size != 0)
            end = std::max(end, saturatingAdd(size, in.buffer.le64(at + 8)));
    }
    rec.expected_size = end;
    return 1;
}

constexpr carve_signature wim_signatures[] = {
    {.value = "MSWIM\0\0\0"sv, .tests = {le32(8) >= 208}, .size = by_size_const(0), .check = header_check_wim},
};

// Metadata blocks of an XFS file system, found only to be passed over.
int xfs_data_check_stop(platform::ByteView, file_recovery&) { return DATA_CHECK_STOP; }

uint32_t power(uint8_t log) { return uint32_t(1) << (log % 32); }

// A superblock whose sizes agree with their logarithms: the found file is its block.
int header_check_xfs_sb(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(120, 3) || !b.has(102, 4))
        return 0;
    if (power(b.u8(121)) != b.be16(102) || b.be32(4) != power(b.u8(120)) || power(b.u8(122)) != b.be16(104))
        return 0;
    rec.expected_size = b.be32(4);
    return 1;
}

#define XFS_BLOCK(magic) {.value = magic "\0\0\0\x01"sv, .min_size = 512, .data_check = xfs_data_check_stop}
constexpr carve_signature xfs_signatures[] = {
    {.value = "XFSB"sv, .size = by_size_const(0), .check = header_check_xfs_sb},
    XFS_BLOCK("XAGF"),
    XFS_BLOCK("XAGI"),
    XFS_BLOCK("ABTB"),
    XFS_BLOCK("ABTC"),
    XFS_BLOCK("IABT"),
    {.value = "IN"sv, .tests = {u8(4) == 2, zeros(22, 29)}, .data_check = xfs_data_check_stop},
};
#undef XFS_BLOCK

// Version 1 keeps its backing-file name and L1 table after the header; later versions also
// their refcount table and snapshots: the furthest of these in front of the data bounds the file.
int header_check_cow(const header_check_input& in, file_recovery& rec)
{
    const platform::ByteView b = in.buffer;
    if (!b.has(0, 72))
        return 0;
    const uint64_t backing = b.be64(8);
    if (b.u8(7) == 1) {
        rec.file_time = b.be32(20);
        rec.min_size = std::max(backing, b.be64(40));
    } else if (backing < b.be64(40)) {
        rec.min_size = b.be64(40);
    } else if (backing < b.be64(48)) {
        rec.min_size = b.be64(48);
    } else {
        rec.min_size = std::max(backing, b.be64(64));
    }
    return 1;
}

constexpr carve_signature cow_signatures[] = {
    {.value = "QFI\xFB\0\0\0\x01"sv, .check = header_check_cow},
    {.value = "QFI\xFB\0\0\0\x02"sv, .check = header_check_cow},
    {.value = "QFI\xFB\0\0\0\x03"sv, .check = header_check_cow},
};

constexpr carve_signature diskimage_signatures[] = {
    {.offset = 12, .value = "SPCI"sv},
};

constexpr carve_signature hds_signatures[] = {
    {.value = "WithoutFreeSpace\x02\0\0\0"sv, .tests = {le32(20) != 0, le32(24) != 0, le32(28) != 0, le32(36) != 0}},
};

constexpr carve_signature sparseimage_signatures[] = {
    {.value = "encrcdsa"sv, .extension = "img"},
};

// A sparse extent needs a capacity; a hosted one grains of some size.
int header_check_kdmv(const header_check_input& in, file_recovery&)
{
    return in.buffer.has(44, 4) && static_cast<uint32_t>(in.buffer.le32(44) * in.buffer.le32(20)) != 0;
}

#define VMDK_SPARSE(version) \
    {.value = "KDMV" version "\0\0\0"sv, .extension = "vmd", .min_size = 512, .check = header_check_kdmv}
constexpr carve_signature vmdk_signatures[] = {
    {.value = "COWD\x01\0\0\0"sv, .tests = {le32(16) != 0}, .extension = "vmd", .min_size = 512},
    VMDK_SPARSE("\x01"), VMDK_SPARSE("\x02"), VMDK_SPARSE("\x03"),
};
#undef VMDK_SPARSE

} // namespace

const format_hint file_hint_vdi = {
    .extension = "vdi", .description = "Virtual desktop infrastructure 1.1", .signatures = vdi_signatures};
const format_hint file_hint_wim = {.extension = "wim", .description = "Windows imaging (WIM) image", .signatures = wim_signatures};
const format_hint file_hint_xfs = {.extension = "xfs", .description = "xfs structure", .max_size = 0, .signatures = xfs_signatures};
const format_hint file_hint_cow = {.extension = "cow", .description = "Qemu Image", .signatures = cow_signatures};
const format_hint file_hint_diskimage = {
    .extension = "diskimage", .description = "SunPCI Disk Image", .signatures = diskimage_signatures};
const format_hint file_hint_hds = {.extension = "hds", .description = "Parallels disk image", .signatures = hds_signatures};
const format_hint file_hint_sparseimage = {
    .extension = "sparseimage", .description = "Filevault", .signatures = sparseimage_signatures};
const format_hint file_hint_vmdk = {
    .extension = "vmdk", .description = "VMWare", .max_size = 2199023255552, .signatures = vmdk_signatures};
