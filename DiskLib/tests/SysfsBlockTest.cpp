#include <gtest/gtest.h>

#include "DiskLib/SysfsBlock.h"

namespace {

TEST(SysfsBlock, NumbersFillTheWholeTrimmedText)
{
    const struct {
        const char* text;
        bool ok;
        uint64_t value;
    } cases[] = {
        {"8192\n", true, 8192},     {" 512 ", true, 512},   {"0\n", true, 0},
        {"", false, 0},             {"12a\n", false, 0},    {"-1\n", false, 0},
        {"18446744073709551615\n", true, UINT64_MAX},       {"18446744073709551616\n", false, 0},
    };
    for (const auto& c : cases) {
        uint64_t v = 7;
        EXPECT_EQ(parseSysfsUnsigned(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(SysfsBlock, DevNumbers)
{
    unsigned a = 0, b = 0;
    EXPECT_TRUE(parseDevNumber("259:3\n", a, b));
    EXPECT_EQ(a, 259u);
    EXPECT_EQ(b, 3u);
    EXPECT_FALSE(parseDevNumber("259\n", a, b));
    EXPECT_FALSE(parseDevNumber(":3", a, b));
    EXPECT_FALSE(parseDevNumber("8:x", a, b));
}

TEST(SysfsBlock, TheParentIsTheFolderAboveAPartition)
{
    // Linux names do not follow a length rule: a tenth disk, NVMe and MMC names, loop partitions.
    const std::pair<const char*, const char*> cases[] = {
        {"/sys/devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", "sda"},
        {"/sys/devices/pci0000:00/0000:00:1d.0/usb2/2-1/2-1:1.0/host9/target9:0:0/9:0:0:0/block/sdj/sdj12", "sdj"},
        {"/sys/devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p3", "nvme0n1"},
        {"/sys/devices/platform/mmc0/mmc_host/mmc0/mmc0:0001/block/mmcblk0/mmcblk0p1/", "mmcblk0"},
        {"/sys/devices/virtual/block/loop3/loop3p1", "loop3"},
        {"sda1", ""},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(parentFromDevicePath(path), parent) << path;
}

TEST(SysfsBlock, FillsADiskFromItsAttributes)
{
    SysfsBlockEntry e;
    e.name = "sdb";
    e.devicePath = "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb";
    e.attributes = {{"size", "30031872\n"}, {"dev", "8:16\n"}, {"removable", "1\n"}, {"ro", "0\n"},
                    {"queue/logical_block_size", "512\n"}, {"device/model", "Ultra Fit       \n"},
                    {"device/vendor", "SanDisk \n"}};
    DiskDescription d;
    fillFromSysfs(e, d);
    EXPECT_EQ(d.name, "sdb");
    EXPECT_EQ(d.parentName, "");
    EXPECT_EQ(d.sectors512, 30031872u);
    EXPECT_TRUE(d.hasDevNumber);
    EXPECT_EQ(d.devMajor, 8u);
    EXPECT_EQ(d.devMinor, 16u);
    EXPECT_TRUE(d.removable);
    EXPECT_TRUE(d.onUsb);
    EXPECT_FALSE(d.isLoop);
    EXPECT_EQ(d.logicalBlockSize, 512u);
    EXPECT_EQ(d.model, "Ultra Fit");
    EXPECT_EQ(d.vendor, "SanDisk");
}

TEST(SysfsBlock, APartitionTakesTheDisksFlagsAndBlockSize)
{
    SysfsBlockEntry e;
    e.name = "loop0p2";
    e.devicePath = "/sys/devices/virtual/block/loop0/loop0p2";
    e.attributes = {{"size", "2048\n"}, {"dev", "259:1\n"}, {"partition", "2\n"}, {"ro", "1\n"}};
    e.parentAttributes = {{"size", "8192\n"}, {"removable", "0\n"}, {"queue/logical_block_size", "4096\n"},
                          {"loop/backing_file", "/home/u/card.img\n"}};
    DiskDescription d;
    fillFromSysfs(e, d);
    EXPECT_EQ(d.parentName, "loop0");
    EXPECT_EQ(d.partitionNumber, 2u);
    EXPECT_EQ(d.sectors512, 2048u);
    EXPECT_TRUE(d.readOnly);
    EXPECT_EQ(d.logicalBlockSize, 4096u);
    EXPECT_TRUE(d.isLoop);
    EXPECT_EQ(d.loopBackingFile, "/home/u/card.img");
}

TEST(SysfsBlock, UdevEscapesDecode)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Ultra\\x20Fit\\x20\\x20", "Ultra Fit  "}, {"a\\x2fb", "a/b"}, {"\\x", "\\x"}, {"\\xZZ", "\\xZZ"},
        {"end\\x2", "end\\x2"}, {"\\xe4\\xb8\\xad", "\xe4\xb8\xad"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decodeUdevText(in), out) << in;
}

} // namespace
