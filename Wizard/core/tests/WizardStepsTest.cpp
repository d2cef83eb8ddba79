#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "Wizard/core/DiskListRows.h"
#include "Wizard/core/FileTypeChoice.h"
#include "Wizard/core/RestartWithRights.h"
#include "Wizard/core/ScanRange.h"
#include "platform/Dispatch.h"

namespace {

struct FakeTable : DiskTable {
    std::vector<std::string> names;
    std::map<std::string, DiskItemPtr> items;
    void add(const std::string& name, const std::string& parent, const std::string& kind = "ntfs")
    {
        auto d = std::make_shared<DiskItem>();
        d->BsdName = name;
        d->ParentBsdName = parent;
        d->VolumeKind = parent.empty() ? "Disk" : kind;
        names.push_back(name);
        items[name] = d;
    }
    std::vector<std::string> getAllBSDName() const override { return names; }
    DiskItemPtr getDiskItem(const std::string& n) const override
    {
        auto it = items.find(n);
        return it == items.end() ? nullptr : it->second;
    }
};

TEST(DiskListRows, PartitionsGoUnderTheirParentNotByNameLength)
{
    FakeTable t;
    t.add("sda", "");
    t.add("sda1", "sda");
    t.add("nvme0n1", "");
    t.add("nvme0n1p1", "nvme0n1");
    t.add("sda10", "sda");
    t.add("sdz1", "sdz"); // its disk is not listed
    const auto rows = LoadSelectDiskData(t);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DiskInfo->BsdName, "sda");
    ASSERT_EQ(rows[0].ChildDisk.size(), 2u);
    EXPECT_EQ(rows[0].ChildDisk[0].DiskInfo->BsdName, "sda1");
    EXPECT_EQ(rows[0].ChildDisk[1].DiskInfo->BsdName, "sda10");
    EXPECT_EQ(rows[1].DiskInfo->BsdName, "nvme0n1");
    ASSERT_EQ(rows[1].ChildDisk.size(), 1u);
}

// A stick formatted whole, or a partition image attached to a loop device, is a row of its own and
// is offered its scans; a partitioned image's partitions go under their loop device.
TEST(DiskListRows, VolumesThatFillADeviceAreRowsOfTheirOwn)
{
    FakeTable t;
    t.add("loop0", "");
    t.items["loop0"]->VolumeKind = "ntfs";
    t.add("loop1", "");
    t.add("loop1p1", "loop1", "exfat");
    t.add("loop1p2", "loop1", "msdos");
    const auto rows = LoadSelectDiskData(t);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].DiskInfo->BsdName, "loop0");
    EXPECT_TRUE(rows[0].ChildDisk.empty());
    EXPECT_EQ(diskTypeText(*rows[0].DiskInfo), "NTFS");
    EXPECT_EQ(diskIconName(*rows[0].DiskInfo), "v6-disk_ico");
    EXPECT_EQ(offeredScanModes(rows[0].DiskInfo->VolumeKind), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(rows[1].DiskInfo->BsdName, "loop1");
    ASSERT_EQ(rows[1].ChildDisk.size(), 2u);
    EXPECT_EQ(rows[1].ChildDisk[0].DiskInfo->BsdName, "loop1p1");
    EXPECT_EQ(diskIconName(*rows[1].DiskInfo), "v6-disk_hd_ico");
    EXPECT_FALSE(offersScanModeStep(rows[1].DiskInfo->VolumeKind));
}

TEST(DiskListRows, CellTexts)
{
    DiskItem fat;
    fat.ParentBsdName = "sdb";
    fat.VolumeKind = "msdos";
    fat.VolumeType = "MS-DOS (FAT32)";
    EXPECT_EQ(diskTypeText(fat), "MS-DOS (FAT32)");
    fat.VolumeType = "MS-DOS (FAT16)";
    EXPECT_EQ(diskTypeText(fat), "MSDOS");
    EXPECT_EQ(diskNameText(fat), "nil");
    EXPECT_EQ(diskIconName(fat), "v6-disk_ico");
    fat.VolumePath = "file:///";
    EXPECT_EQ(diskIconName(fat), "v6-disk_os_ico");
    DiskItem whole;
    whole.VolumeKind = "Disk";
    EXPECT_EQ(diskTypeText(whole), "DISK");
    EXPECT_EQ(diskIconName(whole), "v6-disk_hd_ico");
    whole.VolumeKind = "物理磁盘";
    EXPECT_EQ(diskIconName(whole), "v6-disk_hd_ico");
    whole.MediaFreeSize = 0;
    EXPECT_EQ(diskFreeSpaceText(whole), "--"); // no free size known
    whole.hasMediaFreeSize = true;
    EXPECT_EQ(diskFreeSpaceText(whole), "0.00 MB");
    whole.MediaFreeSize = 1;
    whole.hasMediaFreeSize = true;
    EXPECT_EQ(diskFreeSpaceText(whole), "0.00 GB");
}

TEST(DiskListRows, WritableTargets)
{
    auto ntfs = std::make_shared<DiskItem>();
    ntfs->VolumeKind = "ntfs";
    EXPECT_FALSE(isDiskWritable(ntfs));
    ntfs->MediaWritable = true;
    EXPECT_TRUE(isDiskWritable(ntfs));
    auto ext = std::make_shared<DiskItem>();
    ext->VolumeKind = "exfat";
    EXPECT_TRUE(isDiskWritable(ext));
    EXPECT_TRUE(isDiskWritable(nullptr));
}

TEST(ScanModes, OfferedByVolumeKind)
{
    EXPECT_EQ(offeredScanModes("ntfs"), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(offeredScanModes("exfat"), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(offeredScanModes("hfs+"), (std::vector<int64_t>{0, 1}));
    EXPECT_TRUE(offersScanModeStep("hfs+"));
    EXPECT_FALSE(offersScanModeStep("apfs"));
    EXPECT_FALSE(offersScanModeStep("Disk"));
}

TEST(FileTypeChoice, TickRules)
{
    FileTypeChoice c;
    const std::vector<std::string> six{"IMAGE", "DOCUMENT", "EMAIL", "AUDIO", "VIDEO", "OTHER"};
    EXPECT_EQ(c.getSelectFileType(), six);
    EXPECT_TRUE(c.isAllTicked());

    c.setCategory("IMAGE", false);
    EXPECT_FALSE(c.isAllTicked());
    EXPECT_EQ(c.getSelectFileType().size(), 5u);
    c.setCategory("IMAGE", true);
    EXPECT_TRUE(c.isAllTicked());
    EXPECT_EQ(c.getSelectFileType().back(), "IMAGE");

    c.setAll(false);
    EXPECT_TRUE(c.getSelectFileType().empty());
    EXPECT_FALSE(c.isTicked("VIDEO"));
    c.setCategory("VIDEO", true);
    c.setCategory("AUDIO", true);
    EXPECT_EQ(c.getSelectFileType(), (std::vector<std::string>{"VIDEO", "AUDIO"}));
    c.setAll(true);
    EXPECT_EQ(c.getSelectFileType(), six);
}

TEST(ScanRange, SliderAndChecks)
{
    const ScanRange half = rangeFromSlider(50, 100, 1000000000);
    EXPECT_EQ(half.start, 500000000);
    EXPECT_EQ(half.end, 1000000000);
    const struct {
        ScanRange r;
        bool ok;
    } cases[] = {
        {{0, 0}, true},     {{0, 1000}, true},   {{999, 1000}, true}, {{1000, 1000}, false},
        {{0, 1001}, false}, {{-1, 10}, false},   {{500, 100}, false}, {{0, 1}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidScanRange(c.r, 1000), c.ok) << c.r.start << " " << c.r.end;
}

TEST(RestartWithRights, ArgumentsAndOutcome)
{
    EXPECT_EQ(restartArguments("/usr/bin/velmor"), (std::vector<std::string>{"pkexec", "/usr/bin/velmor"}));
    // Arguments for the new instance stay words of their own, whatever they hold.
    EXPECT_EQ(restartArguments("/opt/v m/velmor", {"sudo", "a; b"}),
              (std::vector<std::string>{"pkexec", "/opt/v m/velmor", "sudo", "a; b"}));
    EXPECT_TRUE(restartArguments("").empty());
    EXPECT_TRUE(restartArguments("velmor", {"sudo"}).empty());
    EXPECT_FALSE(ownExecutablePath().empty());
    const struct {
        bool started, replaced;
        int code;
        bool ends, dismissed;
    } cases[] = {{false, false, -1, false, false}, {true, false, 126, false, true}, {true, false, 127, false, false},
                 {true, false, 0, true, false},    {true, false, 1, true, false},   {true, true, -1, true, false}};
    for (const auto& c : cases) {
        platform::LaunchResult r;
        r.started = c.started;
        r.replaced = c.replaced;
        r.exitCode = c.code;
        EXPECT_EQ(restartEndsProgram(r), c.ends) << c.code;
        EXPECT_EQ(restartDismissed(r), c.dismissed) << c.code;
    }
    EXPECT_EQ(restartOfferTexts(1).restart, "重启");
    EXPECT_EQ(restartOfferTexts(7).restart, "Restart");
}

// The launch waits off the calling thread; its outcome arrives through the main queue.
TEST(RestartWithRights, TheOutcomeArrivesOnTheMainQueue)
{
    platform::ManualQueue queue;
    platform::setMainQueue(&queue);
    const struct {
        std::vector<std::string> argv;
        bool started;
        int code;
    } cases[] = {{{"false"}, true, 1}, {{"/no/such/launcher"}, false, -1}};
    for (const auto& c : cases) {
        std::optional<platform::LaunchResult> outcome;
        restartWithRights(c.argv, [&outcome](const platform::LaunchResult& r) { outcome = r; });
        for (int i = 0; i < 500 && !outcome; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            queue.runPending();
        }
        ASSERT_TRUE(outcome) << c.argv[0];
        EXPECT_EQ(outcome->started, c.started) << c.argv[0];
        if (c.started) {
            EXPECT_EQ(outcome->exitCode, c.code);
        }
    }
    platform::setMainQueue(nullptr);
}

} // namespace
