#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <fstream>
#include <unistd.h>

#include "DiskLib/DiskManager.h"
#include "platform/InterfaceHooks.h"
#include "platform/RawDevice.h"
#include "ScanLib/DeepHitReadBack.h"
#include "ScanLib/ScanManager.h"
#include "testsupport/TestImages.h"

namespace {

constexpr uint64_t MiB = 1024 * 1024;

class Progress : public RecoverFileDataSource {
public:
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string& name) override
    {
        totals.push_back(total);
        seen.push_back(curr);
        names.push_back(name);
    }
    std::vector<uint64_t> totals, seen;
    std::vector<std::string> names;
};

// A device image: sparse, with a marker byte every MiB so pieces can be told apart.
std::string makeDevice(const testsupport::TempDir& dir, uint64_t size)
{
    const std::string path = dir.file("device.img");
    platform::FileDescriptor fd(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
    EXPECT_TRUE(fd.valid());
    EXPECT_EQ(::ftruncate(fd.get(), static_cast<off_t>(size)), 0);
    for (uint64_t at = 0; at < size; at += MiB) {
        const uint8_t b = static_cast<uint8_t>(at / MiB + 1);
        EXPECT_TRUE(platform::pwriteFull(fd.get(), &b, 1, static_cast<int64_t>(at)));
    }
    return path;
}

DeepScanFilePtr hit(uint64_t base, uint64_t offset, uint64_t size, const std::string& dev = "/dev/sdz8")
{
    auto h = std::make_shared<DeepScanFile>();
    h->Base = base;
    h->Offset = offset;
    h->FileSize = size;
    h->ReadBlockSize = 512;
    h->Extname = "jpg";
    h->VolumeName = dev;
    return h;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class DeepHitReadBackTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setDevicePathOverride("sdz8", makeDevice(dir, 100 * MiB)); }
    void TearDown() override { platform::clearDevicePathOverrides(); }
    testsupport::TempDir dir;
};

// Progress of a deep-hit write: 0 first, after every full 32 MiB piece, and the whole size last.
TEST_F(DeepHitReadBackTest, WritesIn32MiBPiecesWithTheirProgress)
{
    struct {
        uint64_t size;
        std::vector<uint64_t> seen;
    } cases[] = {
        {80 * MiB, {0, 32 * MiB, 64 * MiB, 80 * MiB}},
        {64 * MiB, {0, 32 * MiB, 64 * MiB, 64 * MiB}},
        {1000, {0, 1000}},
        {0, {0, 0}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Progress progress;
        DeepHitReadBack rb;
        ASSERT_TRUE(rb.open("sdz8", *hit(2 * MiB, 512, c.size)));
        const std::string out = dir.file("F000000" + std::to_string(++n) + ".jpg");
        ASSERT_TRUE(rb.save("F0000001.jpg", out, &progress));
        EXPECT_EQ(progress.seen, c.seen);
        EXPECT_EQ(progress.totals, std::vector<uint64_t>(c.seen.size(), c.size));
        EXPECT_EQ(progress.names.front(), "F0000001.jpg");
        struct stat st {};
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(static_cast<uint64_t>(st.st_size), c.size);
        // The output's byte at 1 MiB - 512 is the device's marker of its 3rd MiB.
        if (c.size > MiB) {
            platform::FileDescriptor fd(platform::openPathReadOnly(out));
            uint8_t b = 0;
            ASSERT_EQ(platform::preadFull(fd.get(), &b, 1, MiB - 512), 1);
            EXPECT_EQ(b, 4);
        }
    }
}

TEST_F(DeepHitReadBackTest, ReadsTheHitsBytes)
{
    DeepHitReadBack rb(MiB);
    ASSERT_TRUE(rb.open("sdz8", *hit(MiB, 0, 3 * MiB + 7)));
    const FileBytes data = rb.read();
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 3 * MiB + 7);
    EXPECT_EQ((*data)[0], 2);
    EXPECT_EQ((*data)[2 * MiB], 4);
    EXPECT_EQ((*data)[3 * MiB], 5);
}

TEST_F(DeepHitReadBackTest, ExistingOutputIsUntouched)
{
    const std::string out = dir.file("F0000001.jpg");
    std::ofstream(out) << "keep me";
    Progress progress;
    DeepHitReadBack rb;
    ASSERT_TRUE(rb.open("sdz8", *hit(0, 0, 4096)));
    EXPECT_FALSE(rb.save("F0000001.jpg", out, &progress));
    EXPECT_EQ(slurp(out), "keep me");
    EXPECT_TRUE(progress.seen.empty());
}

TEST_F(DeepHitReadBackTest, HitsOutsideTheDeviceAreRefused)
{
    struct {
        uint64_t base, offset, size;
        bool opens;
    } cases[] = {
        {0, 0, 100 * MiB, true},
        {99 * MiB, MiB - 1, 1, true},
        {99 * MiB, MiB, 1, false},
        {0, 0, 100 * MiB + 1, false},
        {UINT64_MAX, 2, 1, false},
        {1, 0, UINT64_MAX, false},
    };
    for (const auto& c : cases) {
        DeepHitReadBack rb;
        EXPECT_EQ(rb.open("sdz8", *hit(c.base, c.offset, c.size)), c.opens) << c.base << "+" << c.offset;
    }
}

TEST_F(DeepHitReadBackTest, AShortReadIsAFailedRead)
{
    DeepHitReadBack rb;
    ASSERT_TRUE(rb.open("sdz8", *hit(90 * MiB, 0, 5 * MiB)));
    ASSERT_EQ(::truncate(platform::devicePath("sdz8").c_str(), static_cast<off_t>(92 * MiB)), 0);
    EXPECT_FALSE(rb.read());
    EXPECT_TRUE(rb.readFailed());
    const std::string out = dir.file("short.jpg");
    DeepHitReadBack again;
    ASSERT_EQ(::truncate(platform::devicePath("sdz8").c_str(), static_cast<off_t>(100 * MiB)), 0);
    ASSERT_TRUE(again.open("sdz8", *hit(90 * MiB, 0, 5 * MiB)));
    ASSERT_EQ(::truncate(platform::devicePath("sdz8").c_str(), static_cast<off_t>(92 * MiB)), 0);
    EXPECT_FALSE(again.save("short.jpg", out, nullptr));
    EXPECT_TRUE(again.readFailed());
}

TEST_F(DeepHitReadBackTest, CoordinatorReadsBackOnlyFromKnownDisks)
{
    ScanManager& sm = ScanManager::shareInstance();
    sm.setKnownDiskLookup([](const std::string& name) { return name == "sdz8"; });
    struct {
        const char* volumeName;
        const char* name;
    } cases[] = {
        {"/dev/sdz8", "sdz8"}, {"/dev/sdz7", ""},    {"/dev/", ""},     {"/dev/..", ""},   {"/dev/../sdz8", ""},
        {"/dev/a/sdz8", ""},   {"/tmp/sdz8", ""},    {"sdz8", ""},      {"/dev/rsdz8", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sm.checkedDeviceName(*hit(0, 0, 1, c.volumeName)), c.name) << c.volumeName;

    Progress progress;
    sm.setRecoverFileDataSource(&progress);
    EXPECT_TRUE(sm.SaveDeepFile(hit(MiB, 0, 600), "F0000001.jpg", dir.file("a.jpg")));
    EXPECT_EQ(progress.seen, (std::vector<uint64_t>{0, 600}));
    EXPECT_FALSE(sm.SaveDeepFile(hit(MiB, 0, 600, "/dev/sdz7"), "F0000002.jpg", dir.file("b.jpg")));
    EXPECT_FALSE(sm.SaveDeepFile(hit(100 * MiB, 0, 600), "F0000003.jpg", dir.file("c.jpg")));
    EXPECT_TRUE(sm.getDeepFileData(hit(MiB, 0, 600)));
    EXPECT_FALSE(sm.getDeepFileData(hit(MiB, 0, 600, "/dev/sdz7")));
    EXPECT_FALSE(sm.getDeepFilePreview(hit(MiB, 0, 600)));
    sm.setRecoverFileDataSource(nullptr);
    sm.setKnownDiskLookup(nullptr);
}

TEST_F(DeepHitReadBackTest, ByDefaultTheKnownDisksAreThoseDiskManagerLists)
{
    ScanManager& sm = ScanManager::shareInstance();
    sm.setKnownDiskLookup(nullptr);
    EXPECT_EQ(sm.checkedDeviceName(*hit(0, 0, 1)), "");
    EXPECT_FALSE(sm.getDeepFileData(hit(0, 0, 1)));
    auto item = std::make_shared<DiskItem>();
    item->BsdName = "sdz8";
    DiskManager::shareInstance().addDisk(item, "sdz8");
    EXPECT_EQ(sm.checkedDeviceName(*hit(0, 0, 1)), "sdz8");
    EXPECT_TRUE(sm.getDeepFileData(hit(0, 0, 1)));
    DiskManager::shareInstance().removeDisk("sdz8");
    EXPECT_EQ(sm.checkedDeviceName(*hit(0, 0, 1)), "");
}

// A driver reads back through the descriptor the coordinator opened and checked.
class ReadingDriver : public DeepScanDriver {
public:
    static inline std::vector<std::string> calls;
    void setVolumeType(uint64_t) override {}
    void setClusterSize(uint64_t) override {}
    void initFileSupport(const std::vector<std::string>*) override {}
    void setBlock(int64_t) override {}
    void scan(const std::string&, int64_t, int64_t, int64_t) override {}
    uint64_t getFindedFileCount() override { return 0; }
    FileBytes getFileData(const DeepScanFile& hit, int fd) override
    {
        calls.push_back(std::string("getFileData") + (fd >= 0 ? " fd" : " nofd"));
        return DeepScanDriver::getFileData(hit, fd);
    }
    PreviewPtr getPreview(const DeepScanFile&, int fd) override
    {
        calls.push_back(std::string("getPreview") + (fd >= 0 ? " fd" : " nofd"));
        return std::make_shared<const PreviewObject>();
    }
    PreviewBytes getPreviewThumbnail(const DeepScanFile&, int) override { return nullptr; }
};

TEST_F(DeepHitReadBackTest, ReadBacksGoThroughTheDriverWhenThereIsOne)
{
    ScanManager& sm = ScanManager::shareInstance();
    sm.setKnownDiskLookup([](const std::string& name) { return name == "sdz8"; });
    sm.setScannerRegistry(std::make_shared<const ScannerRegistry>(std::vector<ScannerEntry>{},
                                                                  deepScanDriver<ReadingDriver>));
    ReadingDriver::calls.clear();
    Progress progress;
    sm.setRecoverFileDataSource(&progress);
    EXPECT_TRUE(sm.SaveDeepFile(hit(MiB, 0, 600), "F0000001.jpg", dir.file("a.jpg")));
    EXPECT_EQ(progress.seen, (std::vector<uint64_t>{0, 600}));
    const FileBytes data = sm.getDeepFileData(hit(MiB, 0, 600));
    ASSERT_TRUE(data);
    EXPECT_EQ((*data)[0], 2);
    EXPECT_TRUE(sm.getDeepFilePreview(hit(MiB, 0, 600)));
    EXPECT_FALSE(sm.getDeepFilePreview(hit(100 * MiB, 0, 600)));
    EXPECT_EQ(ReadingDriver::calls, (std::vector<std::string>{"getFileData fd", "getPreview fd"}));
    sm.setRecoverFileDataSource(nullptr);
    sm.setScannerRegistry(nullptr);
    sm.setKnownDiskLookup(nullptr);
}

} // namespace
