#include <gtest/gtest.h>

#include "DiskLib/DiskRecordRules.h"

namespace {

TEST(DiskRecordRules, KindsOfFileSystemTypes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ntfs", "ntfs"},   {"ufsd_NTFS", "ntfs"}, {"fuseblk_ntfs", "ntfs"},
        {"exfat", "exfat"}, {"vfat", "msdos"},  {"msdos", "msdos"},    {"hfsplus", "hfs"},
        {"hfs", "hfs"},     {"apfs", "apfs"},   {"ext4", "ext4"},      {"", ""},
    };
    for (const auto& [type, kind] : cases)
        EXPECT_EQ(volumeKindOf(type), kind) << type;
}

TEST(DiskRecordRules, TypesOfVolumes)
{
    const struct {
        const char* kind;
        const char* version;
        const char* fsType;
        const char* type;
    } cases[] = {
        {"msdos", "FAT32", "vfat", "MS-DOS (FAT32)"},
        {"msdos", "FAT16", "vfat", "MS-DOS (FAT16)"},
        {"msdos", "FAT12", "vfat", "MS-DOS (FAT12)"},
        {"msdos", "", "vfat", "MS-DOS"},
        {"ntfs", "", "ntfs", "Windows NT File System (NTFS)"},
        {"exfat", "1.0", "exfat", "ExFAT"},
        {"hfs+", "", "hfsplus", "Mac OS Extended"},
        {"hfsx", "", "hfsplus", "Mac OS Extended (Case-sensitive)"},
        {"apfs", "", "apfs", "APFS"},
        {"ext4", "1.0", "ext4", "ext4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(volumeTypeOf(c.kind, c.version, c.fsType), c.type) << c.kind << " " << c.version;
}

TEST(DiskRecordRules, WholeDiskKindByLanguage)
{
    EXPECT_EQ(wholeDiskKind(0), "Disk");
    EXPECT_EQ(wholeDiskKind(1), "物理磁盘");
    EXPECT_EQ(wholeDiskKind(2), "Disk");
}

DiskDescription usbDisk()
{
    DiskDescription d;
    d.name = "sdb";
    d.properties = {{"ID_VENDOR_ENC", "SanDisk\\x20"}, {"ID_MODEL_ENC", "Ultra\\x20Fit\\x20\\x20\\x20"},
                    {"ID_MODEL", "Ultra_Fit"}, {"ID_SERIAL_SHORT", "4C530001"}};
    return d;
}

TEST(DiskRecordRules, MediaNamesComeFromModelSerialAndLabelNeverTheKernelName)
{
    DiskDescription disk = usbDisk();
    EXPECT_EQ(mediaNameOf(disk), "SanDisk Ultra Fit 4C530001");

    DiskDescription replugged = usbDisk();
    replugged.name = "sdc";
    EXPECT_EQ(mediaNameOf(replugged), mediaNameOf(disk));

    DiskDescription sysfsOnly;
    sysfsOnly.name = "sda";
    sysfsOnly.vendor = "ATA";
    sysfsOnly.model = "Samsung SSD 860";
    sysfsOnly.serial = "S3Z9NB0K";
    EXPECT_EQ(mediaNameOf(sysfsOnly), "ATA Samsung SSD 860 S3Z9NB0K");

    DiskDescription bare;
    bare.name = "vda";
    EXPECT_EQ(mediaNameOf(bare), "Disk");
    bare.properties["ID_PART_TABLE_UUID"] = "6f1c-22";
    EXPECT_EQ(mediaNameOf(bare), "Disk 6f1c-22");

    DiskDescription loop;
    loop.name = "loop0";
    loop.isLoop = true;
    loop.loopBackingFile = "/home/user/images/card.img (deleted)";
    EXPECT_EQ(mediaNameOf(loop), "Disk Image card.img");

    DiskDescription part = usbDisk();
    part.name = "sdb1";
    part.parentName = "sdb";
    part.partitionNumber = 1;
    EXPECT_EQ(mediaNameOf(part), "SanDisk Ultra Fit 4C530001 1");
    part.properties["ID_PART_ENTRY_NAME"] = "Basic\\x20data";
    EXPECT_EQ(mediaNameOf(part), "Basic data");
    part.properties["ID_FS_LABEL_ENC"] = "MY\\x2fPHO\\x01TOS\\x20";
    EXPECT_EQ(mediaNameOf(part), "MY_PHO_TOS");
    part.properties["ID_FS_LABEL_ENC"] = "..";
    EXPECT_EQ(mediaNameOf(part), "SanDisk Ultra Fit 4C530001"); // nothing usable left of the label
}

TEST(DiskRecordRules, SafeFileNames)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Photos 2024", "Photos 2024"},
        {"a/b\\c", "a_b_c"},
        {"tab\there", "tab_here"},
        {"  .hidden  ", "hidden"},
        {"..", ""},
        {".", ""},
        {"bad\xff utf8", "bad_ utf8"},
        {"\xc0\xaf", "__"}, // overlong "/"
        {"\xe4\xb8\xad\xe6\x96\x87", "\xe4\xb8\xad\xe6\x96\x87"},
        {std::string(300, 'x'), std::string(200, 'x')},
        {std::string("nul\0x", 5), "nul_x"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(safeFileName(in), out) << in;
    // A cut never splits a character.
    std::string longWide;
    for (int i = 0; i < 100; ++i)
        longWide += "\xe4\xb8\xad";
    EXPECT_EQ(safeFileName(longWide).size(), 198u);
}

TEST(DiskRecordRules, HiddenMediaNamesAreExact)
{
    EXPECT_TRUE(isHiddenMediaName("EFI System Partition"));
    EXPECT_TRUE(isHiddenMediaName("Recovery HD"));
    EXPECT_TRUE(isHiddenMediaName("Recovery"));
    EXPECT_TRUE(isHiddenMediaName("VM"));
    EXPECT_TRUE(isHiddenMediaName("Preboot"));
    EXPECT_FALSE(isHiddenMediaName("Recovery HD 2"));
    EXPECT_FALSE(isHiddenMediaName("efi system partition"));
}

} // namespace
