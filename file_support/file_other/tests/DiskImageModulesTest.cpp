// The signature modules for disk and virtual-machine images, backups, forensic images and XFS
// metadata.
#include <gtest/gtest.h>

#include "ModuleCases.h"


namespace {

using namespace moduletest;
using namespace std::string_view_literals;

// A VDI header: version, image type, data offset, block size and count.
Bytes vdi(uint32_t type, uint32_t dataOffset, uint32_t blockSize, uint32_t blocks, std::string_view version = "\x01\0\x01\0"sv)
{
    Bytes b;
    at(b, 0, "<<< Oracle VM VirtualBox Disk Image >>>\n"sv);
    at(b, 64, "\x7F\x10\xDA\xBE"sv);
    at(b, 68, version);
    atLe32(b, 72, 400);
    atLe32(b, 76, type);
    atLe32(b, 340, 512);
    atLe32(b, 344, dataOffset);
    atLe32(b, 376, blockSize);
    atLe32(b, 384, blocks);
    padTo(b, 1024);
    return b;
}

// A WIM header with the resource headers given as (size, offset) at 48, 72, 96 and 124.
Bytes wim(std::initializer_list<std::pair<uint64_t, uint64_t>> resources)
{
    Bytes b = bytesOf("MSWIM\0\0\0"sv);
    le32(b, 208);
    padTo(b, 208);
    size_t i = 0;
    for (auto [size, offset] : resources) {
        const size_t at = std::array<size_t, 4>{48, 72, 96, 124}[i++];
        Bytes r;
        le64(r, size | uint64_t(0x02) << 56); // the flags byte is not part of the size
        le64(r, offset);
        std::copy(r.begin(), r.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return b;
}

// An XFS superblock with its sizes and their logarithms.
Bytes xfsSuperblock(uint32_t blockSize, uint8_t blockLog, uint16_t at102, uint8_t log121, uint16_t at104, uint8_t log122)
{
    Bytes b = bytesOf("XFSB"sv);
    be32(b, blockSize);
    atBe16(b, 102, at102);
    atBe16(b, 104, at104);
    at(b, 120, std::string_view(reinterpret_cast<const char*>(&blockLog), 1));
    at(b, 121, std::string_view(reinterpret_cast<const char*>(&log121), 1));
    at(b, 122, std::string_view(reinterpret_cast<const char*>(&log122), 1));
    padTo(b, blockSize, 0x11);
    return b;
}

// Bacula blocks of the given sizes, each with its header.
Bytes bacula(std::initializer_list<uint32_t> sizes)
{
    Bytes b;
    uint32_t n = 0;
    for (uint32_t size : sizes) {
        const size_t start = b.size();
        be32(b, 0xC0FFEE);
        be32(b, size);
        be32(b, n++);
        text(b, "BB02");
        padTo(b, start + std::max<uint32_t>(size, 24), 0x44);
    }
    fill(b, 512, 0x55);
    return b;
}

// An Acronis image of the second kind: sectors, the last of them ending in the end mark.
Bytes acronis(size_t sectors)
{
    Bytes b = bytesOf("\xCE\x24\xB9\xA2\x20\0\0"sv);
    padTo(b, sectors * 512, 0x66);
    at(b, sectors * 512 - 7, "\0\0\x20\xA2\xB9\x24\xCE"sv);
    fill(b, 2048, 0x77);
    return b;
}

Bytes e01(uint16_t segment)
{
    Bytes b = bytesOf("EVF\x09\x0D\x0A\xFF\0\x01"sv);
    le16(b, segment);
    padTo(b, 64);
    return b;
}

Bytes withField(Bytes b, size_t offset, std::string_view v)
{
    at(b, offset, v);
    return b;
}

TEST(DiskImageModules, CaseTable)
{
    const Bytes fixed = sample("fixed.vdi.gz");
    const Bytes wimSample = sample("notes.wim");
    Bytes xfsBadLog = sample("superblock.xfs");
    xfsBadLog[120] = 11;

    std::vector<ModuleCase> cases = {
        // Sized.
        {"fixed VDI made by qemu-img", fixed, &file_hint_vdi, "vdi", fixed.size(), fixed.size()},
        {"fixed VDI of more than 4 GiB", vdi(2, 1024, 1 << 20, 5000), &file_hint_vdi, "vdi", 1024 + 5000ull * (1 << 20),
         1024 + 5000ull * (1 << 20)},
        {"dynamic VDI made by qemu-img", sample("dynamic.vdi"), &file_hint_vdi, "vdi", 0, 0},
        {"VDI whose data lies inside its header", vdi(2, 256, 1 << 20, 1), nullptr},
        {"VDI of version 1.0", vdi(2, 1024, 1 << 20, 1, "\0\0\x01\0"sv), nullptr},
        {"WIM made by wimlib-imagex", wimSample, &file_hint_wim, "wim", wimSample.size(), wimSample.size()},
        {"WIM whose resources are all empty", wim({{0, 0}, {0, 0}, {0, 0}, {0, 0}}), &file_hint_wim, "wim", 208, 208},
        {"WIM whose integrity table lies furthest", wim({{300, 600}, {200, 900}, {0, 0}, {1000, 1100}}), &file_hint_wim, "wim",
         2100, 2100},
        {"WIM with a short header", [] { Bytes b = wim({}); atLe32(b, 8, 207); return b; }(), nullptr},
        {"XFS superblock made by mkfs.xfs", sample("superblock.xfs"), &file_hint_xfs, "xfs", 4096, 4096},
        {"XFS superblock, 256-byte inodes, 16 a block", xfsSuperblock(4096, 12, 256, 8, 16, 4), &file_hint_xfs, "xfs", 4096,
         4096},
        {"XFS superblock whose block-size log disagrees", xfsBadLog, nullptr},
        {"XFS allocation-group header", [] { Bytes b = bytesOf("XAGF\0\0\0\x01"sv); padTo(b, 512); return b; }(), &file_hint_xfs,
         "xfs", 0, 0},
        {"XFS inode B-tree block", [] { Bytes b = bytesOf("IABT\0\0\0\x01"sv); padTo(b, 512); return b; }(), &file_hint_xfs, "xfs",
         0, 0},
        {"XFS inode", [] { Bytes b = bytesOf("IN\x81\xA4\x02"sv); padTo(b, 256, 0); b[30] = 1; return b; }(), &file_hint_xfs,
         "xfs", 0, 0},
        {"XFS inode of version 3", [] { Bytes b = bytesOf("IN\x81\xA4\x03"sv); padTo(b, 256, 0); return b; }(), nullptr},
        {"Bacula volume of three blocks", bacula({3000, 2000, 1500}), &file_hint_bac, "bac", 0, 6500},
        {"Bacula volume across steps", bacula({3000, 4000, 2000}), &file_hint_bac, "bac", 0, 9000},
        // The walk ends after the first block, which the file must be larger than.
        {"Bacula volume whose second block is too small", bacula({3000, 20}), &file_hint_bac, "bac", 0, 0},
        {"Bacula block smaller than its header", bacula({20}), nullptr},
        {"Acronis image of three sectors", acronis(3), &file_hint_tib, "tib", 0, 1536},
        {"Acronis image across steps", acronis(20), &file_hint_tib, "tib", 0, 10240},
        {"Acronis image of the first kind", bytesOf("\xB4\x6E\x68\x44\0\0\0\0"sv), &file_hint_tib, "tib", 0, 0},

        // Recognised, never sized.
        {"MS Backup", [] { Bytes b = bytesOf("TAPE"sv); le16(b, 0); le16(b, 0); le16(b, 60); padTo(b, 128); return b; }(),
         &file_hint_bkf, "bkf", 0, 0},
        {"MS Backup of another format", [] { Bytes b = bytesOf("TAPE"sv); le16(b, 0); le16(b, 0); le16(b, 60); padTo(b, 128);
                                                b[48] = 3; return b; }(), nullptr},
        {"qcow2 made by qemu-img", sample("disk.qcow2.gz"), &file_hint_cow, "cow", 0, 0},
        {"VMware sparse extent made by qemu-img", sample("disk.vmdk.gz"), &file_hint_vmdk, "vmd", 0, 0},
        {"VMware sparse extent without a grain size", withField(sample("disk.vmdk.gz"), 20, "\0\0\0\0"sv), nullptr},
        {"VMware COWD extent", [] { Bytes b = bytesOf("COWD\x01\0\0\0"sv); le32(b, 3); le32(b, 0); le32(b, 2048); padTo(b, 600);
                                      return b; }(), &file_hint_vmdk, "vmd", 0, 0},
        {"SunPCI", [] { Bytes b(12, 0); text(b, "SPCI"); padTo(b, 64); return b; }(), &file_hint_diskimage, "diskimage", 0, 0},
        {"dump", [] { Bytes b; le32(b, 1); le32(b, 1600000000); padTo(b, 24); text(b, "\x6B\xEA\0\0"sv); padTo(b, 64); return b; }(),
         &file_hint_dump, "dmp", 0, 0},
        {"dump of another record type",
         [] { Bytes b; le32(b, 2); le32(b, 1600000000); padTo(b, 24); text(b, "\x6C\xEA\0\0"sv); padTo(b, 64); return b; }(),
         nullptr},
        {"EnCase segment 1", e01(1), &file_hint_e01, "E01", 0, 0},
        {"EnCase segment 100", e01(100), &file_hint_e01, "F00", 0, 0},
        {"SymBackup", bytesOf("SymBakUp  1.0\x0A\x1A\x01\0\0\0\0"sv), &file_hint_fbf, "fbf", 0, 0},
        {"Ghost", [] { Bytes b = bytesOf("\xFE\xEF\x01\0\0\0\0\0"sv); le64(b, 0x101); padTo(b, 64); return b; }(),
         &file_hint_gho, "gho", 0, 0},
        {"Parallels",
         [] { Bytes b = bytesOf("WithoutFreeSpace\x02\0\0\0"sv); for (int i = 0; i < 5; ++i) le32(b, 16); padTo(b, 64); return b; }(),
         &file_hint_hds, "hds", 0, 0},
        {"Parallels with an empty field",
         [] { Bytes b = bytesOf("WithoutFreeSpace\x02\0\0\0"sv); for (int i = 0; i < 5; ++i) le32(b, i == 2 ? 0 : 16); padTo(b, 64);
              return b; }(), nullptr},
        {"encrypted sparse image", bytesOf("encrcdsa\0\0\0\x02"sv), &file_hint_sparseimage, "img", 0, 0},
        {"ShadowProtect", bytesOf("SPFI\0\x02\0\0A\0\0\0\0\0"sv), &file_hint_spf, "spf", 0, 0},
        {"v2i", [] { Bytes b = bytesOf("$CAN"sv); padTo(b, 20); text(b, "\x13\x04\x08\0"sv); padTo(b, 64); return b; }(),
         &file_hint_v2i, "v2i", 0, 0},
        {"Veeam", bytesOf("\0\0\0\0\x01\0\0\0\x03\0\0\0md5\0"sv), &file_hint_vib, "vib", 0, 0},
    };
    runCases(cases);
}

} // namespace
