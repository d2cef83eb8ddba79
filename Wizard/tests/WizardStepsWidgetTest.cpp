#include <gtest/gtest.h>

#include <QMessageBox>
#include <map>

#include "App/AppInterfaceHooks.h"
#include "App/tests/QtTestApp.h"
#include "Wizard/tests/WizardFakes.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "platform/Dispatch.h"

namespace {

using namespace wizardtest;

// Top-level windows go before the test program's static application does.
struct CloseWindows : ::testing::Environment {
    void TearDown() override { qDeleteAll(QApplication::topLevelWidgets()); }
};
const auto* const closeWindows = ::testing::AddGlobalTestEnvironment(new CloseWindows);

class WizardWidgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtTestApp();
        platform::setMainQueue(&queue);
        table.add("sda", "", "Disk");
        table.add("sda1", "sda", "ntfs");
        table.add("sdb", "", "Disk");
        table.add("sdb1", "sdb", "apfs");
        table.mounts["/media/ntfs/"] = "sda1";
        disk = std::make_unique<NSViewCntrollerSelectDisk>(table);
    }
    void TearDown() override
    {
        disk.reset();
        platform::setMainQueue(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->deleteLater();
    }
    void choose(const std::string& name)
    {
        QTreeWidget* tree = disk->DiskSelectOutlineView();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).toStdString() == name + "-vol")
                tree->setCurrentItem(*it);
    }

    platform::ManualQueue queue;
    FakeTable table;
    std::unique_ptr<NSViewCntrollerSelectDisk> disk;
};

TEST_F(WizardWidgets, DiskStepListsPartitionsUnderTheirDisks)
{
    EXPECT_EQ(disk->getSelectDiskItem(), nullptr); // until the list is filled
    disk->LoadSelectDiskData();
    QTreeWidget* tree = disk->DiskSelectOutlineView();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "sda1-vol");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "DISK");
    EXPECT_EQ(disk->getSelectDiskItem()->BsdName, "sda");
    EXPECT_TRUE(NSViewCntrollerSelectDisk::showsSelectionMark(tree->topLevelItem(0)));
    choose("sda1");
    EXPECT_EQ(disk->getSelectDiskItem()->BsdName, "sda1");
    EXPECT_FALSE(NSViewCntrollerSelectDisk::showsSelectionMark(tree->topLevelItem(0)));
    EXPECT_TRUE(NSViewCntrollerSelectDisk::showsSelectionMark(tree->topLevelItem(0)->child(0)));
    tree->clearSelection();
    EXPECT_EQ(disk->getSelectDiskItem(), nullptr);
    EXPECT_TRUE(disk->showsScanModeSlot());
}

TEST_F(WizardWidgets, LegacyScanPageCountsAndShowsItsTexts)
{
    auto own = std::make_unique<FakeSource>();
    FakeSource* legacy = own.get();
    NSViewControllerScanFile page(std::move(own));
    page.StartSearchFile(table.items["sda1"], 0, {"IMAGE"});
    auto f = std::make_shared<DeletedFile>();
    f->FileName = "a.jpg";
    page.addDeletedFile(f);
    f = std::make_shared<DeletedFile>();
    f->FileName = "b.mp3";
    page.addDeletedFile(f);
    EXPECT_EQ(page.ScanFileNum(), 2);
    EXPECT_EQ(page.ScanFileNotNum(), 1);
    page.deepScanBytes(1500000000, 3000000000ull, 4);
    page.UpdataSearchProgress();
    EXPECT_TRUE(page.ScanFileText()->text().contains("1.50 GB")) << page.ScanFileText()->text().toStdString();
    EXPECT_EQ(legacy->calls, (std::vector<std::string>{"start"}));
}

TEST_F(WizardWidgets, LegacyScanPageStartsFollowsAndStopsItsScan)
{
    auto own = std::make_unique<FakeSource>();
    FakeSource* legacy = own.get();
    NSViewControllerScanFile page(std::move(own));
    // It takes the coordinator's delegates as it is made.
    EXPECT_EQ(legacy->delegate, &page);
    EXPECT_EQ(legacy->deep, &page);

    struct Case {
        int64_t mode;
        const char* call;
        const char* findText;
    } cases[] = {{0, "start", "Preparing the scan..."},
                 {2, "formattedScan", "Preparing the scan..."},
                 {1, "deepScan", "Reading the disk..."}};
    for (const Case& c : cases) {
        legacy->calls.clear();
        page.StartSearchFile(table.items["sda1"], c.mode, {"IMAGE"});
        EXPECT_EQ(legacy->calls, std::vector<std::string>{c.call}) << c.mode;
        EXPECT_TRUE(page.isTiming());
        page.UpdataSearchProgress();
        EXPECT_EQ(page.ScanFileText()->text(), "Scanning sda1-vol") << c.mode;
        EXPECT_EQ(page.FindFileText()->text(), c.findText) << c.mode;
    }
    EXPECT_EQ(legacy->deepStart, 0); // the whole medium
    EXPECT_EQ(legacy->deepEnd, 0);

    // The remaining time from the indicator: 10 s at 20 % leaves 40 s.
    AppInterfaceHooks texts;
    platform::setHooks(&texts);
    struct Restore {
        ~Restore() { platform::setHooks(nullptr); }
    } restore;
    page.scanProgress(20, 100, "/DCIM");
    for (int i = 0; i < 9; ++i)
        page.SearchTime();
    EXPECT_EQ(page.ScanTimeText()->text(), "Time remaining: 00:00:40");
    page.UpdataSearchProgress();
    EXPECT_EQ(page.ScanProgressIndicator()->maximum(), 100);
    EXPECT_EQ(page.ScanProgressIndicator()->value(), 20);
    EXPECT_EQ(page.FindFileText()->text(), "/DCIM");

    page.StopSearch();
    EXPECT_EQ(legacy->calls.back(), "stop");
    page.scanComplete();
    page.UpdataSearchProgress();
    EXPECT_FALSE(page.isTiming());

    // By recovery mode: above 4 a deep scan, 2 a deleted-file scan, any other nothing.
    const std::pair<int64_t, std::vector<std::string>> modes[] = {{5, {"deepScan"}}, {2, {"start"}}, {3, {}}};
    for (const auto& [mode, calls] : modes) {
        legacy->calls.clear();
        page.StartSearchFile(table.items["sda1"], RecoveryMode{mode}, {"IMAGE"});
        EXPECT_EQ(legacy->calls, calls) << mode;
        EXPECT_EQ(page.isTiming(), !calls.empty()) << mode;
        page.scanComplete();
        page.UpdataSearchProgress();
    }
}

TEST_F(WizardWidgets, RecoveryTargetOnAReadOnlyNtfsVolumeIsRefused)
{
    EXPECT_FALSE(disk->isDiskWritable("/media/ntfs/out"));
    table.items["sda1"]->MediaWritable = true;
    EXPECT_TRUE(disk->isDiskWritable("/media/ntfs/out"));
    EXPECT_TRUE(disk->isDiskWritable("/home/user/out"));
}

} // namespace
