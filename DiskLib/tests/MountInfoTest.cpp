#include <gtest/gtest.h>

#include "DiskLib/MountInfo.h"

namespace {

const char kTable[] =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "28 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw,errors=remount-ro\n"
    "40 28 8:17 / /media/user/USB\\040STICK rw,nosuid,nodev shared:30 master:2 - vfat /dev/sdb1 rw,fmask=0022\n"
    "41 28 8:33 / /media/user/USB rw,nosuid - ntfs3 /dev/sdc1 rw\n"
    "42 28 8:49 / /media/user/USB2 ro,nosuid - exfat /dev/sdd1 ro\n"
    "43 41 8:65 / /media/user/USB/inner rw - ext4 /dev/sde1 rw\n"
    "44 28 8:33 /sub /srv/bind rw - ntfs3 /dev/sdc1 rw\n"
    "45 28 8:81 / /mnt/tab\\011and\\012line\\134 rw - ext4 /dev/sdf1 rw\n"
    "46 28 8:97 / /mnt/ro rw - ext4 /dev/sdg1 ro\n"
    "garbage line\n"
    "47 28 x:y / /bad rw - ext4 /dev/x rw\n"
    "48 28 8:1 / /short rw -\n";

TEST(MountInfo, ParsesEntriesAndSkipsMalformedLines)
{
    const auto t = parseMountInfo(kTable);
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[1].mountPoint, "/");
    EXPECT_EQ(t[1].fsType, "ext4");
    EXPECT_EQ(t[1].source, "/dev/sda2");
    EXPECT_EQ(t[2].major, 8u);
    EXPECT_EQ(t[2].minor, 17u);
    EXPECT_EQ(t[2].fsType, "vfat"); // after two optional fields
    EXPECT_EQ(t[2].superOptions, "rw,fmask=0022");
}

TEST(MountInfo, DecodesTheKernelsOctalEscapes)
{
    const auto t = parseMountInfo(kTable);
    EXPECT_EQ(t[2].mountPoint, "/media/user/USB STICK");
    EXPECT_EQ(t[7].mountPoint, "/mnt/tab\tand\nline\\");
    const std::pair<const char*, const char*> cases[] = {
        {"a\\040b", "a b"}, {"\\134", "\\"}, {"end\\04", "end\\04"}, {"\\999", "\\999"}, {"\\", "\\"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(decodeMountField(in), out) << in;
}

TEST(MountInfo, ReadOnlyFromEitherOptionList)
{
    const auto t = parseMountInfo(kTable);
    EXPECT_FALSE(t[3].readOnly());
    EXPECT_TRUE(t[4].readOnly());
    EXPECT_TRUE(t[8].readOnly()); // per-mount rw, super-block ro
}

TEST(MountInfo, PathWithinComparesWholeComponents)
{
    const struct {
        const char* path;
        const char* mount;
        bool within;
    } cases[] = {
        {"/media/user/USB", "/media/user/USB", true},  {"/media/user/USB/a", "/media/user/USB", true},
        {"/media/user/USB2", "/media/user/USB", false}, {"/media/user/USB2/a", "/media/user/USB", false},
        {"/anything", "/", true},                       {"/media", "/media/user", false},
        {"/x", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pathWithin(c.path, c.mount), c.within) << c.path << " in " << c.mount;
}

TEST(MountInfo, DeepestMountHoldsAPath)
{
    const auto t = parseMountInfo(kTable);
    const struct {
        const char* path;
        const char* mount;
    } cases[] = {
        {"/media/user/USB2/photos", "/media/user/USB2"},
        {"/media/user/USB/photos", "/media/user/USB"},
        {"/media/user/USB/inner/x", "/media/user/USB/inner"},
        {"/media/user/USB STICK/DCIM", "/media/user/USB STICK"},
        {"/home/user", "/"},
    };
    for (const auto& c : cases) {
        const MountEntry* m = mountHoldingPath(t, c.path);
        ASSERT_NE(m, nullptr) << c.path;
        EXPECT_EQ(m->mountPoint, c.mount) << c.path;
    }
}

TEST(MountInfo, ALaterMountOverTheSamePointCoversTheEarlier)
{
    const auto t = parseMountInfo("30 1 8:1 / /mnt rw - ext4 /dev/sda1 rw\n"
                                  "31 30 8:17 / /mnt rw - vfat /dev/sdb1 rw\n");
    EXPECT_EQ(mountHoldingPath(t, "/mnt/a")->source, "/dev/sdb1");
}

TEST(MountInfo, DeviceMountPrefersTheWholeFileSystem)
{
    const auto t = parseMountInfo("44 28 8:33 /sub /srv/bind rw - ntfs3 /dev/sdc1 rw\n"
                                  "41 28 8:33 / /media/user/USB rw - ntfs3 /dev/sdc1 rw\n");
    EXPECT_EQ(mountOfDevice(t, 8, 33)->mountPoint, "/media/user/USB");
    EXPECT_EQ(mountOfDevice(t, 8, 34), nullptr);
    const auto onlyBind = parseMountInfo("44 28 8:33 /sub /srv/bind rw - ntfs3 /dev/sdc1 rw\n");
    EXPECT_EQ(mountOfDevice(onlyBind, 8, 33)->mountPoint, "/srv/bind");
}

} // namespace
