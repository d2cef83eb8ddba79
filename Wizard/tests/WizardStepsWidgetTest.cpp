#include <gtest/gtest.h>

#include <QMessageBox>
#include <map>

#include "App/AppInterfaceHooks.h"
#include "App/tests/QtTestApp.h"
#include "Wizard/tests/WizardFakes.h"
#include "Wizard/WizardHost.h"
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
        auto s = std::make_unique<FakeSource>();
        source = s.get();
        host = std::make_unique<WizardHost>(table, std::move(s));
        host->head()->core().setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
    }
    void TearDown() override
    {
        host.reset();
        platform::setMainQueue(nullptr);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                w->deleteLater();
    }
    void choose(const std::string& name)
    {
        QTreeWidget* tree = host->diskStep()->DiskSelectOutlineView();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).toStdString() == name + "-vol")
                tree->setCurrentItem(*it);
    }
    int openAlerts(const char* name)
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                ++n;
        return n;
    }

    platform::ManualQueue queue;
    FakeTable table;
    FakeSource* source = nullptr;
    std::unique_ptr<WizardHost> host;
};

TEST_F(WizardWidgets, DiskStepListsPartitionsUnderTheirDisks)
{
    EXPECT_EQ(host->step(), WizardHost::DiskStep);
    EXPECT_EQ(host->diskStep()->getSelectDiskItem(), nullptr); // until the list is filled
    host->diskStep()->LoadSelectDiskData();
    QTreeWidget* tree = host->diskStep()->DiskSelectOutlineView();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "sda1-vol");
    EXPECT_EQ(tree->topLevelItem(0)->text(1), "DISK");
    EXPECT_EQ(host->diskStep()->getSelectDiskItem()->BsdName, "sda");
    EXPECT_TRUE(NSViewCntrollerSelectDisk::showsSelectionMark(tree->topLevelItem(0)));
    choose("sda1");
    EXPECT_EQ(host->diskStep()->getSelectDiskItem()->BsdName, "sda1");
    EXPECT_FALSE(NSViewCntrollerSelectDisk::showsSelectionMark(tree->topLevelItem(0)));
    EXPECT_TRUE(NSViewCntrollerSelectDisk::showsSelectionMark(tree->topLevelItem(0)->child(0)));
    tree->clearSelection();
    EXPECT_EQ(host->diskStep()->getSelectDiskItem(), nullptr);
    EXPECT_TRUE(host->diskStep()->showsScanModeSlot());
}

TEST_F(WizardWidgets, WalksDiskModeTypesAndRangeToADeepScan)
{
    host->diskStep()->LoadSelectDiskData();
    choose("sda1");
    host->Next();
    ASSERT_EQ(host->step(), WizardHost::ScanModeStep);
    EXPECT_EQ(host->scanModeStep()->offeredModes(), (std::vector<int64_t>{0, 1, 2}));
    EXPECT_EQ(host->scanModeStep()->getScanMode(), 0);
    host->scanModeStep()->SelectScanModeEvent(1);
    host->scanModeStep()->SelectScanModeEvent(7); // below the last row: nothing changes
    EXPECT_EQ(host->scanModeStep()->getScanMode(), 1);

    host->Next();
    ASSERT_EQ(host->step(), WizardHost::FileTypeStep);
    NSViewControllerSelectFileType* types = host->fileTypeStep();
    EXPECT_FALSE(types->RangeBt()->isHidden());
    EXPECT_EQ(types->getSelectFileType().size(), 6u);

    // The range dialog: half the medium from the middle.
    types->RangeBtEvent();
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    EXPECT_TRUE(range.isVisible());
    EXPECT_EQ(range.EndLeng(), 1000000000);
    ASSERT_TRUE(range.SizeSlider()->block());
    range.SizeSlider()->block()(50.f, 100.f); // the slider reports its left thumb at 50
    EXPECT_EQ(range.StartLeng(), 500000000);
    EXPECT_EQ(range.StartPoint()->text().toStdString(), "500.00 MB");
    range.OKBtEvent();
    EXPECT_FALSE(range.isVisible());
    EXPECT_EQ(types->lStartScanPoint(), 500000000);
    EXPECT_EQ(types->lEndScanPoint(), 1000000000);

    // No category: the scan does not start.
    types->SelectAllButton()->click();
    EXPECT_TRUE(types->getSelectFileType().empty());
    host->Scan();
    EXPECT_EQ(host->step(), WizardHost::FileTypeStep);
    EXPECT_EQ(openAlerts("HostAlert"), 1);
    types->box("IMAGE")->click();
    EXPECT_EQ(types->getSelectFileType(), (std::vector<std::string>{"IMAGE"}));

    host->Scan();
    ASSERT_EQ(host->step(), WizardHost::ScanStep);
    ASSERT_EQ(source->calls, (std::vector<std::string>{"deepScan"}));
    EXPECT_EQ(source->deepStart, 499999744); // aligned down to the 512-byte blocks
    EXPECT_EQ(source->deepEnd, 1000000000);
    EXPECT_FALSE(host->backButton()->isEnabled());
    EXPECT_TRUE(host->head()->PauseBt()->isVisibleTo(host.get()));

    auto hit = std::make_shared<DeepScanFile>();
    hit->Extname = "jpg";
    source->deep->deepScanBytes(250000000, 500000000, 0);
    source->deep->deepScanFile(hit);
    source->deep->deepScanRefresh();
    queue.runPending();
    ASSERT_TRUE(host->resultPage()->state().tree(ResultPageState::TypeTree));
    EXPECT_EQ(host->resultPage()->state().tree(ResultPageState::TypeTree)->files().size(), 1u);
    EXPECT_DOUBLE_EQ(host->head()->barFraction(), 0.5);
    source->deep->deepScanDiskComplete();
    queue.runPending();
    EXPECT_TRUE(host->backButton()->isEnabled());
    EXPECT_FALSE(host->head()->PauseBt()->isVisibleTo(host.get()));
    EXPECT_FALSE(host->head()->StopBt()->isVisibleTo(host.get()));
}

TEST_F(WizardWidgets, VolumeWithoutScanModesGoesStraightToTypes)
{
    host->diskStep()->LoadSelectDiskData();
    choose("sdb1");
    EXPECT_FALSE(host->diskStep()->showsScanModeSlot());
    host->Next();
    ASSERT_EQ(host->step(), WizardHost::FileTypeStep);
    EXPECT_EQ(host->scanModeStep()->getScanMode(), 1);
    host->Back();
    EXPECT_EQ(host->step(), WizardHost::DiskStep);
}

TEST_F(WizardWidgets, DeletedFileScanHidesTheRangeButton)
{
    host->diskStep()->LoadSelectDiskData();
    choose("sda1");
    host->Next();
    host->Next();
    EXPECT_TRUE(host->fileTypeStep()->RangeBt()->isHidden());
    host->Scan();
    EXPECT_EQ(source->calls, (std::vector<std::string>{"start"}));
}

TEST_F(WizardWidgets, MediaChangesKeepTheChosenDiskByNameOrStartOver)
{
    host->diskStep()->LoadSelectDiskData();
    choose("sda1");
    host->Next();
    ASSERT_EQ(host->step(), WizardHost::ScanModeStep);
    // Another medium arrives: the choice stays.
    table.add("sdc", "", "Disk");
    host->diskStep()->removableDiskAppeared(nullptr, nullptr, "sdc", "", "");
    EXPECT_EQ(host->step(), WizardHost::ScanModeStep);
    EXPECT_EQ(host->chosenDisk()->BsdName, "sda1");
    EXPECT_EQ(host->diskStep()->getSelectDiskItem()->BsdName, "sda1");
    // The chosen medium leaves: back to the disk list.
    table.remove("sda1");
    host->diskStep()->removableDiskDisappeared(nullptr, "sda1", "", "");
    EXPECT_EQ(host->step(), WizardHost::DiskStep);
    EXPECT_EQ(host->chosenDisk(), nullptr);
}

TEST_F(WizardWidgets, RangeDialogCancelLeavesTheRange)
{
    host->diskStep()->LoadSelectDiskData();
    choose("sda1");
    host->Next();
    host->scanModeStep()->SelectScanModeEvent(1);
    host->Next();
    host->fileTypeStep()->RangeBtEvent();
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    EXPECT_EQ(range.StartLeng(), 0); // each opening starts from the whole medium
    range.SizeSlider()->block()(0.f, 10.f);
    range.CancelBtEvent();
    EXPECT_EQ(host->fileTypeStep()->lStartScanPoint(), 0);
    EXPECT_EQ(host->fileTypeStep()->lEndScanPoint(), 0);
    host->Scan();
    EXPECT_EQ(source->deepStart, 0);
    EXPECT_EQ(source->deepEnd, 0);
}

TEST_F(WizardWidgets, StopSheetStopsOnlyOnItsSecondButton)
{
    host->diskStep()->LoadSelectDiskData();
    choose("sda1");
    host->Next();
    host->Next();
    host->Scan();
    host->head()->StopBtEvent();
    auto* sheet = host->head()->findChild<QMessageBox*>("StopSheet");
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->buttons().size(), 2);
    QAbstractButton* cancel = nullptr;
    QAbstractButton* ok = nullptr;
    for (QAbstractButton* b : sheet->buttons())
        (sheet->buttonRole(b) == QMessageBox::RejectRole ? cancel : ok) = b;
    cancel->click();
    EXPECT_EQ(std::count(source->calls.begin(), source->calls.end(), "stop"), 0);
    host->head()->StopBtEvent();
    QMessageBox* second = nullptr;
    for (QMessageBox* b : host->head()->findChildren<QMessageBox*>("StopSheet"))
        if (b->isVisible())
            second = b;
    ASSERT_NE(second, nullptr);
    for (QAbstractButton* b : second->buttons())
        if (second->buttonRole(b) == QMessageBox::AcceptRole)
            b->click();
    EXPECT_EQ(std::count(source->calls.begin(), source->calls.end(), "stop"), 1);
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
    EXPECT_FALSE(host->diskStep()->isDiskWritable("/media/ntfs/out"));
    table.items["sda1"]->MediaWritable = true;
    EXPECT_TRUE(host->diskStep()->isDiskWritable("/media/ntfs/out"));
    EXPECT_TRUE(host->diskStep()->isDiskWritable("/home/user/out"));
}

TEST_F(WizardWidgets, FailedDeepScanWithoutRootOffersTheRestart)
{
    host->head()->core().setRootCheck([] { return false; });
    host->diskStep()->LoadSelectDiskData();
    choose("sdb1");
    host->Next();
    host->Scan();
    source->deep->deepError();
    queue.runPending();
    auto* offer = host->head()->findChild<QMessageBox*>("RestartOffer");
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->text().contains("restart the App"));
    ASSERT_EQ(offer->buttons().size(), 2);
    EXPECT_TRUE(host->backButton()->isEnabled());
    for (QAbstractButton* b : offer->buttons())
        if (offer->buttonRole(b) == QMessageBox::RejectRole)
            b->click(); // Cancel: the program goes on
    EXPECT_EQ(host->step(), WizardHost::ScanStep);
}

} // namespace
