#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/RawDevice.h"
#include "ScanLib/ScanManager.h"
#include "testsupport/TestImages.h"

#include "ScanFakes.h"

using namespace std::chrono_literals;

namespace {

DiskItemPtr disk(const std::string& kind, const std::string& type = "", const std::string& bsd = "sdz9")
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = bsd;
    d->VolumeKind = kind;
    d->VolumeType = type;
    d->VolumeName = "CARD";
    d->VolumePath = "file:///media/u/CARD/";
    d->MediaBlockSize = 512;
    return d;
}

// Waits for a condition, bounded; the bound is a deadlock guard, not a speed target.
template <class F>
bool eventually(F f, std::chrono::milliseconds bound = 5s)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!f()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

class ScanManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes::record().clear();
        fakes::deepRecord().clear();
        sm.setScannerRegistry(fakes::fakeRegistry());
        sm.setDelegate(&delegate);
        sm.setDeepScanDelegate(&delegate);
        sm.setKnownDiskLookup(nullptr);
        std::ofstream(emptyDevice).flush();
    }
    void TearDown() override
    {
        sm.stop();
        sm.waitForScanEnd();
        sm.setScannerRegistry(nullptr);
        sm.setDelegate(nullptr);
        sm.setDeepScanDelegate(nullptr);
        platform::clearDevicePathOverrides();
    }
    void startMode(int mode)
    {
        if (mode == 0)
            sm.start("/media/u/CARD/", true, "/media/u/CARD/");
        else if (mode == 2)
            sm.formattedScan();
        else
            sm.deepScan("/media/u/CARD/", {"FILE_TYPE_JPG"}, 0, 0, 0);
    }

    ScanManager& sm = ScanManager::shareInstance();
    fakes::RecordingDelegate delegate;
    testsupport::TempDir dir;
    const std::string emptyDevice = dir.file("empty.img"); // a device that opens and holds nothing
};

struct KindCase {
    const char* kind;
    const char* type;
    int mode;
    const char* call; // what the fake scanners record; "" for none
};

TEST_F(ScanManagerTest, PicksTheScannerOfTheKindAndMode)
{
    const KindCase cases[] = {
        {"exfat", "", 0, "scanner1.scan sdz9|/media/u/CARD/|/media/u/CARD/"},
        {"exfat", "", 2, "scanner1.formattedScan sdz9|/media/u/CARD/"},
        {"msdos", "MS-DOS (FAT32)", 0, "scanner2.scan sdz9|/media/u/CARD/|/media/u/CARD/"},
        {"msdos", "MS-DOS (FAT32)", 2, "scanner2.formattedScan sdz9|/media/u/CARD/"},
        {"msdos", "MS-DOS (FAT16)", 0, ""},
        {"msdos", "MS-DOS (FAT16)", 2, ""},
        {"ntfs", "", 0, "scanner9.scan sdz9|/media/u/CARD/|/media/u/CARD/"},
        {"ntfs", "", 2, "scanner9.formattedScan sdz9"},
        {"hfs+", "", 0, "scanner4.scan sdz9|/media/u/CARD/|/media/u/CARD/"},
        {"hfs+", "", 2, ""},
        {"hfs", "", 0, "scanner4.scan sdz9|/media/u/CARD/|/media/u/CARD/"},
        {"apfs", "", 0, "scanner4.scan sdz9|/media/u/CARD/|/media/u/CARD/"},
        {"hfsx", "", 0, ""},
        {"fat32", "", 0, ""},
        {"NTFS", "", 0, ""},
        {"Disk", "", 0, ""},
        {"Disk", "", 2, ""},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.type + " mode " + std::to_string(c.mode));
        fakes::record().clear();
        sm.setDiskItem(disk(c.kind, c.type));
        const int before = delegate.endings();
        startMode(c.mode);
        ASSERT_TRUE(delegate.waitForEndings(before + 1));
        sm.waitForScanEnd();
        const auto calls = fakes::record().snapshot();
        if (*c.call) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], c.call);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        EXPECT_EQ(delegate.endings(), before + 1);
    }
}

TEST_F(ScanManagerTest, UnmountedVolumeIsScannedFormattedUnderItsName)
{
    auto d = disk("exfat");
    d->VolumePath.clear();
    sm.setDiskItem(d);
    sm.formattedScan();
    ASSERT_TRUE(delegate.waitForEndings(1));
    sm.waitForScanEnd();
    EXPECT_EQ(fakes::record().snapshot().at(0), "scanner1.formattedScan sdz9|/CARD/");
}

TEST_F(ScanManagerTest, CountersComeBackExceptFromTheHfsScan)
{
    struct {
        const char* kind;
        uint64_t records, found, ignored;
    } cases[] = {{"ntfs", 9, 18, 27}, {"exfat", 1, 2, 3}, {"hfs+", 0, 0, 0}, {"Disk", 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        sm.setDiskItem(disk(c.kind));
        sm.setFindFileCount(99);
        sm.start("/", true, "/");
        sm.waitForScanEnd();
        EXPECT_EQ(sm.FileRecordCount(), c.records);
        EXPECT_EQ(sm.FindFileCount(), c.found);
        EXPECT_EQ(sm.IgnoreFileCount(), c.ignored);
    }
}

// Every start ends with exactly one completion: scanners that forget it (as when they cannot open
// their volume) or send it twice, kinds without a scanner, and the built-in table of today.
TEST_F(ScanManagerTest, EveryStartEndsWithExactlyOneCompletion)
{
    const char* kinds[][2] = {{"exfat", ""}, {"msdos", "MS-DOS (FAT32)"}, {"msdos", "MS-DOS (FAT12)"}, {"ntfs", ""},
                              {"hfs+", ""},  {"hfs", ""},                 {"apfs", ""},                 {"hfsx", ""},
                              {"fat32", ""}, {"Disk", ""},                {"", ""}};
    struct Behaviour {
        bool builtIn, completes, twice;
    } behaviours[] = {{false, true, false}, {false, false, false}, {false, true, true}, {true, true, false}};
    for (const Behaviour& b : behaviours) {
        sm.setScannerRegistry(b.builtIn ? nullptr : fakes::fakeRegistry());
        for (const auto& k : kinds) {
            for (int mode : {0, 2}) {
                SCOPED_TRACE(std::string(k[0]) + " " + k[1] + " mode " + std::to_string(mode) +
                             (b.builtIn ? " built-in" : b.completes ? (b.twice ? " twice" : "") : " silent"));
                fakes::record().clear();
                fakes::record().completes = b.completes;
                fakes::record().sendsTwice = b.twice;
                sm.setDiskItem(disk(k[0], k[1]));
                const int before = delegate.completes;
                startMode(mode);
                sm.waitForScanEnd();
                EXPECT_EQ(delegate.completes, before + 1);
            }
        }
    }
    EXPECT_EQ(delegate.diskCompletes + delegate.errors, 0);
}

TEST_F(ScanManagerTest, NoDiskStillCompletes)
{
    sm.setDiskItem(nullptr);
    sm.start("", true, "");
    sm.waitForScanEnd();
    sm.deepScan("", {}, 0, 0, 0);
    sm.waitForScanEnd();
    EXPECT_EQ(delegate.completes, 1);
    EXPECT_EQ(delegate.errors, 1);
}

TEST_F(ScanManagerTest, PauseHoldsTheScanAndStartResumesIt)
{
    fakes::record().loopsUntilStop = true;
    sm.setDiskItem(disk("ntfs"));
    sm.start("/", true, "/");
    ASSERT_TRUE(eventually([] { return fakes::record().units > 3; }));
    sm.Pause();
    EXPECT_TRUE(sm.isPause());
    // At most the unit in progress finishes once the pause is seen.
    std::this_thread::sleep_for(50ms);
    const uint64_t held = fakes::record().units;
    std::this_thread::sleep_for(1200ms);
    EXPECT_LE(fakes::record().units, held + 1);
    sm.Start();
    EXPECT_TRUE(eventually([&] { return fakes::record().units > held + 3; }));
    EXPECT_EQ(delegate.completes, 0);
    sm.stop();
    EXPECT_TRUE(delegate.waitForEndings(1));
    sm.waitForScanEnd();
    EXPECT_EQ(delegate.completes, 1);
}

TEST_F(ScanManagerTest, StopDuringPauseEndsTheScanWithinAboutASecond)
{
    fakes::record().loopsUntilStop = true;
    sm.setDiskItem(disk("exfat"));
    sm.start("/", true, "/");
    ASSERT_TRUE(eventually([] { return fakes::record().units > 0; }));
    sm.Pause();
    std::this_thread::sleep_for(100ms);
    sm.stop();
    EXPECT_TRUE(delegate.waitForEndings(1, 2500ms));
    sm.waitForScanEnd();
    EXPECT_EQ(delegate.completes, 1);
}

TEST_F(ScanManagerTest, NextScanDoesNotInheritThePause)
{
    fakes::record().loopsUntilStop = true;
    sm.setDiskItem(disk("exfat"));
    sm.start("/", true, "/");
    ASSERT_TRUE(eventually([] { return fakes::record().units > 0; }));
    sm.Pause();
    sm.stop();
    ASSERT_TRUE(delegate.waitForEndings(1));
    sm.waitForScanEnd();
    fakes::record().units = 0;
    sm.start("/", true, "/");
    EXPECT_FALSE(sm.isPause());
    EXPECT_TRUE(eventually([] { return fakes::record().units > 3; }));
}

// A start while a scan runs: the old scan ends (with its completion), the new one runs after it,
// never beside it.
TEST_F(ScanManagerTest, AStartWaitsForThePreviousScanThread)
{
    fakes::record().loopsUntilStop = true;
    sm.setDiskItem(disk("ntfs"));
    sm.start("/", true, "/");
    ASSERT_TRUE(eventually([] { return fakes::record().units > 0; }));
    sm.start("/", true, "/");
    ASSERT_TRUE(eventually([] { return fakes::record().snapshot().size() == 2; }));
    EXPECT_EQ(delegate.completes, 1);
    sm.stop();
    ASSERT_TRUE(delegate.waitForEndings(2));
    sm.waitForScanEnd();
    EXPECT_EQ(fakes::record().maxRunning, 1);
    EXPECT_EQ(delegate.completes, 2);
}

// The switch to the deep scan starts it from the deleted-file scan's completion.
TEST_F(ScanManagerTest, DeepScanStartedFromScanCompleteRunsAfterIt)
{
    class Switching : public fakes::RecordingDelegate {
    public:
        void scanComplete() override
        {
            fakes::RecordingDelegate::scanComplete();
            ScanManager::shareInstance().stop();
            ScanManager::shareInstance().deepScan("/", {}, 0, 0, 0);
        }
    } switching;
    platform::setDevicePathOverride("sdz9", emptyDevice);
    sm.setDelegate(&switching);
    sm.setDeepScanDelegate(&switching);
    sm.setDiskItem(disk("ntfs"));
    sm.start("/", true, "/");
    ASSERT_TRUE(switching.waitForEndings(2));
    sm.waitForScanEnd();
    EXPECT_EQ(switching.completes, 1);
    EXPECT_EQ(switching.diskCompletes, 1);
}

TEST_F(ScanManagerTest, DeepScanSetsUpTheDriverAndEndsOnce)
{
    platform::setDevicePathOverride("sdz9", emptyDevice);
    auto d = disk("msdos", "MS-DOS (FAT32)");
    d->MediaBlockSize = 4096;
    d->ParentBsdName = "sdz";
    sm.setDiskItem(d);
    sm.deepScan("/x/", {"FILE_TYPE_JPG", "FILE_TYPE_PNG"}, 10, 20, 5);
    sm.waitForScanEnd();
    std::vector<std::string> calls;
    {
        std::lock_guard<std::mutex> l(fakes::deepRecord().lock);
        calls = fakes::deepRecord().calls;
    }
    const std::vector<std::string> expected = {"volumeType 1", "clusterSize 512",
                                               "types FILE_TYPE_JPG FILE_TYPE_PNG", "wholeDisk sdz", "block 4096",
                                               "scan sdz9 10 20 5"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(sm.FindFileCount(), 7u);
    EXPECT_EQ(sm.lScanStartPoint(), 10);
    EXPECT_EQ(sm.lScanEndPoint(), 20);
    EXPECT_EQ(sm.lScanCurrentoffset(), 5);
    EXPECT_EQ(delegate.diskCompletes, 1);
    EXPECT_EQ(delegate.cancels, 0);
}

struct DeepCase {
    const char* name;
    bool driver;
    bool deviceOpens;
    std::function<void(DeepScanDriver&)> behaviour;
    int diskCompletes, errors;
};

TEST_F(ScanManagerTest, DeepScanEndsWithExactlyOneOfCompleteAndError)
{
    const DeepCase cases[] = {
        {"no driver, device opens", false, true, nullptr, 1, 0},
        {"no driver, device missing", false, false, nullptr, 0, 1},
        {"driver completes", true, true, nullptr, 1, 0},
        {"driver reports an error", true, false, [](DeepScanDriver& d) { d.delegate->deepError(); }, 0, 1},
        {"driver says nothing, device opens", true, true, [](DeepScanDriver&) {}, 1, 0},
        {"driver says nothing, device missing", true, false, [](DeepScanDriver&) {}, 0, 1},
        {"driver completes twice", true, true,
         [](DeepScanDriver& d) {
             d.delegate->deepScanDiskComplete();
             d.delegate->deepError();
             d.delegate->deepScanDiskComplete();
         },
         1, 0},
    };
    for (const DeepCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakes::RecordingDelegate deep;
        sm.setDeepScanDelegate(&deep);
        sm.setScannerRegistry(fakes::fakeRegistry(c.driver ? deepScanDriver<fakes::FakeDeepDriver> : nullptr));
        fakes::deepRecord().behaviour = c.behaviour;
        platform::clearDevicePathOverrides();
        platform::setDevicePathOverride("sdz9", c.deviceOpens ? emptyDevice : "/nonexistent/velmor");
        sm.setDiskItem(disk("Disk"));
        sm.deepScan("/", {}, 0, 0, 0);
        sm.waitForScanEnd();
        EXPECT_EQ(deep.diskCompletes, c.diskCompletes);
        EXPECT_EQ(deep.errors, c.errors);
        EXPECT_EQ(deep.completes, 0);
    }
    sm.setDeepScanDelegate(&delegate);
}

TEST_F(ScanManagerTest, StoppedDeepScanHearsDeepThreadCancel)
{
    platform::setDevicePathOverride("sdz9", emptyDevice);
    fakes::deepRecord().behaviour = [](DeepScanDriver& d) {
        while (!d.scanManagerDelegate->isStop())
            std::this_thread::sleep_for(2ms);
        d.delegate->deepScanDiskComplete();
    };
    sm.setDiskItem(disk("Disk"));
    sm.deepScan("/", {}, 0, 0, 0);
    std::this_thread::sleep_for(20ms);
    sm.stop();
    sm.waitForScanEnd();
    EXPECT_EQ(delegate.diskCompletes, 1);
    EXPECT_EQ(delegate.cancels, 1);
}

TEST(ScanManagerKinds, OfferedScansAndVolumeTypeCodes)
{
    struct {
        const char* kind;
        const char* type;
        bool deleted, formatted;
        uint64_t code;
    } cases[] = {
        {"exfat", "", true, true, 3},
        {"msdos", "MS-DOS (FAT32)", true, true, 1},
        {"msdos", "MS-DOS (FAT16)", true, true, 0},
        {"ntfs", "", true, true, 4},
        {"hfs+", "", true, false, 6},
        {"hfs", "", true, false, 5},
        {"apfs", "", false, false, 8},
        {"hfsx", "", true, false, 7},
        {"fat32", "", true, true, 0},
        {"Disk", "", false, false, 0},
        {"物理磁盘", "", false, false, 0},
        {"NTFS", "", false, false, 0},
        {"", "", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ScanManager::isDeleteScan(c.kind), c.deleted);
        EXPECT_EQ(ScanManager::isFormattedScan(c.kind), c.formatted);
        EXPECT_TRUE(ScanManager::isDeepScan(c.kind));
        EXPECT_EQ(ScanManager::volumeTypeCode(c.kind, c.type), c.code);
    }
}

TEST(ScanManagerKinds, GetVolumeTypeReadsTheStoredDisksType)
{
    ScanManager& sm = ScanManager::shareInstance();
    sm.setDiskItem(disk("msdos", "MS-DOS (FAT32)"));
    EXPECT_EQ(sm.getVolumeType("msdos"), 1u);
    sm.setDiskItem(disk("msdos", "MS-DOS (FAT16)"));
    EXPECT_EQ(sm.getVolumeType("msdos"), 0u);
    EXPECT_EQ(sm.getVolumeType("ntfs"), 4u);
}

TEST(ScanManagerKinds, FormattedScanPath)
{
    DiskItem d;
    d.VolumeName = "CARD";
    d.VolumePath = "file:///media/u/CARD/";
    EXPECT_EQ(ScanManager::formattedScanPath(d), "/media/u/CARD/");
    d.VolumePath.clear();
    EXPECT_EQ(ScanManager::formattedScanPath(d), "/CARD/");
}

} // namespace
