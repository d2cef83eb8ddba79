#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "ExFATLib/ExFATVolume.h"
#include "ExFATLib/tests/ExFATImageBuilder.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

using namespace exfattest;

namespace {

class ExFATVolumeTest : public ::testing::Test {
protected:
    // 8 MiB, 4096-byte clusters.
    ExFATImageBuilder builder{8u << 20, 3};
    testsupport::TempDir dir;

    void TearDown() override { platform::clearDevicePathOverrides(); }

    void save()
    {
        const std::string path = dir.file("volume.img");
        ASSERT_TRUE(builder.save(path));
        platform::setDevicePathOverride("exfattest0", path);
    }
    std::unique_ptr<CExFATVolume> open(const std::wstring& root = L"/mnt/usb/")
    {
        save();
        return std::make_unique<CExFATVolume>("exfattest0", root);
    }

    void patch(uint64_t offset, std::vector<uint8_t> bytes)
    {
        const int fd = ::open(dir.file("volume.img").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
        ::close(fd);
    }
};

TEST_F(ExFATVolumeTest, BootSectorGivesTheGeometry)
{
    auto v = open();
    ASSERT_TRUE(v->IsOpened());
    EXPECT_EQ(v->GetSectorSize(), 512);
    EXPECT_EQ(v->GetClusterSize(), 4096u);
    EXPECT_EQ(v->GetClusterCount(), builder.clusterCount());
    EXPECT_EQ(v->GetRootDirCluster(), builder.rootCluster());
    EXPECT_EQ(v->GetBaseOffset(), 0u);
}

TEST_F(ExFATVolumeTest, ForeignOrUnsupportedBootSectorsLeaveTheVolumeClosed)
{
    struct Case {
        const char* what;
        uint64_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"two FATs (TexFAT)", 110, {2}},
        {"file-system name", 3, {'N', 'T', 'F', 'S'}},
        {"boot signature", 510, {0x55, 0x55}},
        {"sector shift 8", 108, {8}},
        {"sector shift 13", 108, {13}},
        {"clusters over 32 MiB", 109, {17}},
    };
    for (const auto& c : cases) {
        builder = ExFATImageBuilder{8u << 20, 3};
        save();
        patch(c.offset, c.bytes);
        CExFATVolume v("exfattest0", L"");
        EXPECT_FALSE(v.IsOpened()) << c.what;
    }
    CExFATVolume missing("no-such-device-name", L"");
    EXPECT_FALSE(missing.IsOpened());
}

TEST_F(ExFATVolumeTest, ClusterReadsStayInsideTheHeap)
{
    const uint32_t c = builder.allocate(1, true);
    builder.writeCluster(c, 0, std::vector<uint8_t>(4096, 0x5A));
    auto v = open();
    std::vector<uint8_t> buf(8192, 0);
    ASSERT_TRUE(v->ReadCluster(c, buf.data(), 4096));
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_EQ(buf[4095], 0x5A);
    EXPECT_FALSE(v->ReadCluster(1, buf.data(), 4096));
    EXPECT_FALSE(v->ReadCluster(c, buf.data(), 0));
    EXPECT_FALSE(v->ReadCluster(c, nullptr, 4096));
    EXPECT_FALSE(v->ReadCluster(c, buf.data(), 8192)) << "more than a cluster";
    EXPECT_FALSE(v->ReadCluster(v->GetLastCluster() + 1, buf.data(), 4096));
    EXPECT_TRUE(v->ReadCluster(v->GetLastCluster(), buf.data(), 4096));
    EXPECT_FALSE(v->ReadClusters(v->GetLastCluster(), 2, buf.data()));
}

struct ChainCase {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> fat; // cluster -> entry
    uint64_t sizeLimit;
    bool ok;
    std::vector<uint32_t> list;
};

TEST_F(ExFATVolumeTest, ClusterChains)
{
    const ChainCase cases[] = {
        {"one cluster", {{10, 0xFFFFFFFF}}, 0, true, {10}},
        {"three clusters", {{10, 11}, {11, 12}, {12, 0xFFFFFFFF}}, 0, true, {10, 11, 12}},
        {"free entry", {{10, 11}, {11, 0}}, 0, false, {}},
        {"invalid entry", {{10, 1}}, 0, false, {}},
        {"bad cluster", {{10, 0xFFFFFFF7}}, 0, false, {}},
        {"reserved value", {{10, 0xFFFFFFFA}}, 0, false, {}},
        {"points at itself", {{10, 10}}, 0, false, {}},
        {"longer than its size", {{10, 11}, {11, 12}, {12, 0xFFFFFFFF}}, 8192, false, {}},
        {"as long as its size", {{10, 11}, {11, 12}, {12, 0xFFFFFFFF}}, 12288, true, {10, 11, 12}},
        {"loop without a limit", {{10, 11}, {11, 12}, {12, 10}}, 0, false, {}},
        {"outside the volume", {{10, 0x00FFFFFF}}, 0, false, {}},
    };
    for (const auto& c : cases) {
        ExFATImageBuilder fresh{8u << 20, 3};
        for (auto [cluster, entry] : c.fat)
            fresh.setFat(cluster, entry);
        builder = fresh;
        auto v = open();
        std::vector<uint32_t> list{99};
        EXPECT_EQ(v->GetFileClusterList(10, list, c.sizeLimit), c.ok) << c.what;
        EXPECT_EQ(list, c.list) << c.what;
    }
}

TEST_F(ExFATVolumeTest, FatEntriesComeFromTheCachedPage)
{
    builder.setFat(1500, 1501);
    builder.setFat(3, 0xFFFFFFFF);
    auto v = open();
    uint32_t e = 0;
    ASSERT_TRUE(v->GetFATEntry(1500, e));
    EXPECT_EQ(e, 1501u);
    ASSERT_TRUE(v->GetFATEntry(3, e));
    EXPECT_EQ(e, 0xFFFFFFFFu);
    EXPECT_FALSE(v->GetFATEntry(v->GetClusterCount() + 2, e));
}

TEST_F(ExFATVolumeTest, RecoverPercentOfDeletedAndLiveSets)
{
    FileSpec f;
    f.name = u"a.bin";
    f.size = 10000;
    f.firstCluster = 50;
    f.flags = 1;
    f.deleted = true;
    const std::vector<uint8_t> deleted = EntrySet(f);
    f.deleted = false;
    f.firstCluster = 60;
    const std::vector<uint8_t> live = EntrySet(f);
    builder.setFat(51, 0xFFFFFFFF); // one of the deleted file's clusters is in use again
    builder.setFat(60, 61);
    builder.setFat(61, 62);
    builder.setFat(62, 0xFFFFFFFF);
    auto v = open();
    EXPECT_EQ(v->GetRecoverPercent(platform::ByteView(deleted.data(), deleted.size())), 66);
    EXPECT_EQ(v->GetRecoverPercent(platform::ByteView(live.data(), live.size())), 100);

    ExFATImageBuilder fresh{8u << 20, 3};
    builder = fresh;
    v = open();
    EXPECT_EQ(v->GetRecoverPercent(platform::ByteView(deleted.data(), deleted.size())), 100);
    EXPECT_EQ(v->GetRecoverPercent(platform::ByteView(live.data(), live.size())), 0) << "its chain is gone";
}

TEST_F(ExFATVolumeTest, OnlyTheRootFolderIsFoundByPath)
{
    auto v = open(L"/mnt/usb/");
    EXPECT_EQ(v->FindPathCluster(L"/mnt/usb/"), builder.rootCluster());
    EXPECT_EQ(v->FindPathCluster(L"/mnt/usb/photos"), CExFATVolume::kNoCluster);
    EXPECT_EQ(v->FindPathCluster(L"/mnt"), CExFATVolume::kNoCluster);
    EXPECT_EQ(v->FindPathCluster(nullptr), CExFATVolume::kNoCluster);
}

} // namespace
