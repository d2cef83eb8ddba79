#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/ByteView.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

using namespace platform;

TEST(RawDevice, RegularFileGivesItsSizeAndReadsStopAtTheEnd)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("img");
    {
        FileDescriptor w(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
        std::vector<unsigned char> bytes(1500, 0xAB);
        ASSERT_TRUE(pwriteFull(w.get(), bytes.data(), bytes.size(), 0));
    }
    setDevicePathOverride("fake0", path);
    FileDescriptor fd(openDeviceReadOnly("fake0"));
    clearDevicePathOverrides();
    ASSERT_TRUE(fd.valid());
    EXPECT_TRUE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC);
    Geometry g;
    ASSERT_TRUE(deviceGeometry(fd.get(), g));
    EXPECT_EQ(g.byteSize, 1500u);
    EXPECT_EQ(g.sectorSize, 512u);
    std::vector<unsigned char> buf(1024);
    EXPECT_EQ(preadFull(fd.get(), buf.data(), buf.size(), 1024), 476);
    EXPECT_EQ(preadFull(fd.get(), buf.data(), buf.size(), 4096), 0);
    EXPECT_EQ(preadFull(fd.get(), buf.data(), buf.size(), -1), -1);
}

TEST(RawDevice, NamesThatLeaveDevAreRefused)
{
    EXPECT_EQ(devicePath("sda1"), "/dev/sda1");
    EXPECT_EQ(openDeviceReadOnly("../etc/passwd"), -1);
    EXPECT_EQ(openDeviceReadOnly(""), -1);
}

// A FIFO in the device's place has no writer: a blocking open would never return.
TEST(RawDevice, OnlyImageFilesAndBlockDevicesOpen)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string path;
    } cases[] = {{"fifo", dir.file("fifo")}, {"folder", dir.path()}, {"character device", "/dev/null"}};
    for (const auto& c : cases) {
        setDevicePathOverride("fake1", c.path);
        errno = 0;
        EXPECT_EQ(openDeviceReadOnly("fake1"), -1) << c.what;
        EXPECT_EQ(errno, ENODEV) << c.what;
    }
    clearDevicePathOverrides();
}

TEST(ByteView, ReadsOutsideTheViewYieldNothing)
{
    const unsigned char raw[] = {0x01, 0x02, 0x03, 0x04, 0xFF};
    ByteView v(raw, sizeof raw);
    EXPECT_EQ(v.le32(0), 0x04030201u);
    EXPECT_EQ(v.be16(0), 0x0102u);
    EXPECT_EQ(v.le32(2), 0u); // crosses the end
    EXPECT_EQ(v.le16(UINT64_MAX), 0u);
    uint32_t x = 7;
    EXPECT_FALSE(v.readLe32(3, x));
    EXPECT_EQ(x, 7u);
    EXPECT_EQ(v.leSignedN(4, 1), -1);
    EXPECT_TRUE(v.sub(4, 2).empty());
    EXPECT_FALSE(v.has(UINT64_MAX, 2));
}

TEST(ByteView, Utf16JoinsSurrogatePairsAndReplacesLoneHalves)
{
    // "A", U+1F600 as a pair, a lone high surrogate, "B"
    const unsigned char le[] = {0x41, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x3D, 0xD8, 0x42, 0};
    ByteView v(le, sizeof le);
    EXPECT_EQ(v.utf16le(0, 5), std::wstring(L"A\U0001F600\uFFFDB"));
    EXPECT_TRUE(v.utf16le(0, 6).empty());
}
