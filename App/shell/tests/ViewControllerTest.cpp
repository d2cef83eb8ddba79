// The main window's step frame on made-up disks and a recording scan coordinator: which step
// each kind of volume reaches, the bar of every step, the refusals, the resume offer, the bar's
// commands and their usage events, the appearance and the layout of the bar and the title.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyleFactory>
#include <QToolButton>
#include <map>

#include "App/AppInterfaceHooks.h"
#include "App/NSLanguageText.h"
#include "App/ResourcePaths.h"
#include "App/shell/ViewController.h"
#include "App/shell/tests/ShellTestApp.h"
#include "Results/RecoveryCommand.h"
#include "Wizard/NSRangeSetWindow.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerScanFile.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Wizard/NSViewRecoveryHead.h"
#include "Wizard/core/ScanRecordFile.h"
#include "Wizard/tests/WizardFakes.h"
#include "platform/Dispatch.h"

namespace {

using namespace wizardtest;

// Top-level windows go before the test program's static application does.
struct CloseWindows : ::testing::Environment {
    void TearDown() override { qDeleteAll(QApplication::topLevelWidgets()); }
};
// Registered before main runs the tests. Googletest takes ownership of the environment and deletes
// it itself, so the plain new needs no counterpart.
const auto* const closeWindows = ::testing::AddGlobalTestEnvironment(new CloseWindows);

// Every question of the recover command answered by the test.
struct NoDialogs : RecoveryDialogs {
    // Counts how often a recovery got as far as its confirmation. A test that expects an earlier
    // refusal checks that this stayed 0.
    int confirms = 0;
    bool askRecoverWhileScanning() override { return true; }
    bool confirmRecovery(uint64_t, bool&) override
    {
        ++confirms;
        return false;
    }
    std::optional<std::string> chooseTargetFolder() override { return std::nullopt; }
    void refuseTarget(TargetVolumeCheck::Verdict) override {}
    bool warnSameVolume() override { return false; }
    bool showFinishReport(const RecoveryReport&) override { return false; }
};

// Answers the request for a save path with none, as a cancelled panel would, and counts the
// requests, so a test can tell that a save was begun without a file being written.
struct NoSave : ScanRecordSaveDialogs {
    int asked = 0;
    // Yes, so that a save asked for during a scan goes on to the path panel, where it is counted.
    bool askSaveWhileScanning(QWidget*) override { return true; }
    std::optional<std::string> chooseSavePath(QWidget*, const std::string&) override
    {
        ++asked;
        return std::nullopt;
    }
};

// Fusion's standard palette with three roles replaced: a window colour of about 46 on the 0 to 255
// scale under text at 230. The appearance test expects the window to take this for the dark look.
QPalette darkPalette()
{
    QPalette p = QStyleFactory::create("Fusion")->standardPalette();
    p.setColor(QPalette::Window, QColor(45, 46, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(33, 34, 35));
    return p;
}

// Gives each test a new window on two made-up disks: sda with the ntfs volume sda1, whose walk
// includes the scan mode step, and sdb with the apfs volume sdb1, whose walk skips it. Questions,
// links, usage events and record paths are led into members of the fixture, so a test drives the
// steps and then reads what was recorded.
class MainWindowSteps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to come first: Qt allows no widget before the QApplication exists, and the folders
        // in the environment are set by the same call.
        shellTestApp();
        // Work posted to the main queue stays there until a test calls queue.runPending(). This is
        // why the scan callbacks below are followed by that call before anything is checked.
        platform::setMainQueue(&queue);
        table.add("sda", "", "Disk");
        table.add("sda1", "sda", "ntfs");
        table.add("sdb", "", "Disk");
        table.add("sdb1", "sdb", "apfs");
        table.mounts["/media/ntfs/"] = "sda1";
        // The raw pointer is taken before the source is moved into the window. It stays usable
        // only as long as the window lives; the same goes for dialogs with the command and saves
        // with the result page.
        auto s = std::make_unique<FakeSource>();
        source = s.get();
        auto d = std::make_unique<NoDialogs>();
        dialogs = d.get();
        command = std::make_unique<RecoveryCommand>(std::move(d), &NSRecvoeryFileWindow::shareInstance());
        // The command's own events are dropped, so that usage holds only what the window queues
        // and can be compared as a whole list.
        command->setUsageSink([](const UsageEvent&) {});
        // Only the first source is watched through the source member; calls to the second one
        // leave no trace in source->calls.
        vc = std::make_unique<ViewController>(table, std::move(s), std::make_unique<FakeSource>());
        // Reports success without writing, so scans started here leave no resume record behind.
        // The resume test writes its record itself.
        vc->head()->core().setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
        vc->setRecoveryCommand(command.get());
        vc->setUsageSink([this](const std::string& code) { usage.push_back(code); });
        vc->setOpenUrl([this](const QUrl& url) { opened.push_back(url.toString().toStdString()); });
        // One file per media name in the fixture's own temporary folder. Without a record put
        // there by the test, no offer to resume comes up.
        vc->setResumeRecordPath([this](const std::string& media) { return records.file(media); });
        // Counts the question and gives the prepared answer, which is no unless the test changes
        // resumeAnswer.
        vc->setResumeQuestion([this] {
            ++resumeAsked;
            return resumeAnswer;
        });
        auto save = std::make_unique<NoSave>();
        saves = save.get();
        vc->resultPage()->setSaveDialogs(std::move(save));
        // The window must be shown, since isVisible() is false for a child of a hidden window and
        // the checks of the bar and of the sheets rely on it.
        vc->show();
    }
    void TearDown() override
    {
        // The window goes before the command because it was given a plain pointer to it. The main
        // queue is unset after both, while the fixture's queue still exists.
        vc.reset();
        command.reset();
        platform::setMainQueue(nullptr);
        // The palette belongs to the whole application, so the dark one would otherwise carry over
        // into the next test of the same process.
        QApplication::setPalette(QApplication::style()->standardPalette());
        // Message boxes that did not go with the window are removed, or sheet() could find one
        // left open by an earlier test. The list is a copy, so deleting while walking it does not
        // disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }
    // Selects a volume as a click in the disk list would: "sda1" picks the row whose first column
    // reads "sda1-vol". A name without a row selects nothing and reports nothing, so a mistyped
    // name shows up only in the checks that follow.
    void choose(const std::string& name)
    {
        // The rows are rebuilt from the table first, so that volumes added or changed since the
        // last load can be found.
        vc->diskStep()->LoadSelectDiskData();
        QTreeWidget* tree = vc->diskStep()->DiskSelectOutlineView();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).toStdString() == name + "-vol")
                tree->setCurrentItem(*it);
    }
    // Finds a message box by its object name among the top-level windows. Hidden ones are passed
    // over, so a box that was already answered does not count; null means that none is open.
    QMessageBox* sheet(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible())
                return qobject_cast<QMessageBox*>(w);
        return nullptr;
    }
    std::string text(const QAbstractButton* b) { return b->text().toStdString(); }
    std::string imageOf(const QWidget* w) { return vc->imageNameOf(w).toStdString(); }

    platform::ManualQueue queue;
    // The window works on this very table, not on a copy: what a test adds, removes or changes
    // here takes effect at the next load of the disk step.
    FakeTable table;
    FakeSource* source = nullptr;
    NoDialogs* dialogs = nullptr;
    NoSave* saves = nullptr;
    std::unique_ptr<RecoveryCommand> command;
    std::unique_ptr<ViewController> vc;
    // Codes in the order they were queued. Tests that check a later step clear the list first,
    // since the comparison is with the complete list.
    std::vector<std::string> usage;
    std::vector<std::string> opened;
    testsupport::TempDir records;
    int resumeAsked = 0;
    bool resumeAnswer = false;
};

// The bar of each step: which buttons show, their titles and pictures.
TEST_F(MainWindowSteps, EveryStepShowsItsBar)
{
    struct Bar {
        int64_t step;
        bool next, back, recovery, stop;
        // Compared at every step, hidden or not: the title stays "Scan" on the scan and result
        // steps, where the button is not shown.
        const char* nextTitle;
        const char* backTitle; // "" while hidden
        const char* backImage;
        const char* saveTitle;
        const char* saveImage;
    };
    // The rows are in walking order, each step being reached from the one before. ScanFile is a
    // detour: its row ends by going back to the file types, from where Next leads on to Recovery.
    const Bar bars[] = {
        {ViewController::SelectDisk, true, false, false, false, "Next", "", "", "Load Scan", "v6-import_bt"},
        {ViewController::DiskScanMode, true, true, false, false, "Next", "Back", "v6-back", "Load Scan", "v6-import_bt"},
        {ViewController::SelectFileType, true, true, false, false, "Scan", "Back", "v6-back", "Load Scan", "v6-import_bt"},
        {ViewController::ScanFile, false, false, false, true, "Scan", "", "", "Load Scan", "v6-import_bt"},
        {ViewController::Recovery, false, true, true, false, "Scan", "Home", "v6-back_home", "Save Scan", "v6-save_scan"},
    };
    // An ntfs volume is needed here, because an apfs one would skip the DiskScanMode row.
    choose("sda1");
    for (const Bar& bar : bars) {
        SCOPED_TRACE(bar.step);
        switch (bar.step) {
        case ViewController::SelectDisk: break;
        case ViewController::ScanFile: vc->ShowScanFileView(); break;
        default: vc->NextButtonEvent();
        }
        ASSERT_EQ(vc->e_HomeType(), bar.step);
        // The step constants double as page indexes of the stacked widget, so reordering the pages
        // or the constants alone breaks this.
        EXPECT_EQ(vc->HomeRecoveryView()->currentIndex(), bar.step);
        EXPECT_EQ(vc->NextButton()->isVisible(), bar.next);
        EXPECT_EQ(vc->BackHomeButton()->isVisible(), bar.back);
        EXPECT_EQ(vc->RecoveryButton()->isVisible(), bar.recovery);
        EXPECT_EQ(vc->StopScanButton()->isVisible(), bar.stop);
        EXPECT_EQ(text(vc->NextButton()), bar.nextTitle);
        if (bar.back) {
            EXPECT_EQ(text(vc->BackHomeButton()), bar.backTitle);
            EXPECT_EQ(imageOf(vc->BackHomeButton()), bar.backImage);
        }
        EXPECT_EQ(text(vc->SaveScanButton()), bar.saveTitle);
        EXPECT_EQ(imageOf(vc->SaveScanButton()), bar.saveImage);
        EXPECT_EQ(text(vc->RecoveryButton()), "Recover");
        EXPECT_EQ(text(vc->MobileButton()), "Phone Recovery");
        EXPECT_EQ(text(vc->QQButton()), "Online Support");
        if (bar.step == ViewController::ScanFile) {
            EXPECT_TRUE(vc->StopScanButton()->isEnabled());
            // The older page runs its own scan.
            vc->StopScanButton()->click();
            EXPECT_FALSE(vc->StopScanButton()->isEnabled());
            // Called directly because the Back button is hidden on this step.
            vc->BackHomeButtonEvent();
            ASSERT_EQ(vc->e_HomeType(), ViewController::SelectFileType);
        }
    }
    // The single entry comes from the last Next, which starts the scan of mode 0. The run of the
    // older page does not appear in this source.
    EXPECT_EQ(source->calls, (std::vector<std::string>{"start"}));
}

// Which step Next leads to from the disk step, by the kind of volume chosen, and where Back
// returns from the file types.
TEST_F(MainWindowSteps, TheVolumeKindDecidesTheNextStep)
{
    struct Case {
        const char* kind;
        int64_t next;
        // The scan modes offered for this kind; left empty where the mode step is skipped and
        // nothing is compared.
        std::vector<int64_t> modes;
        std::vector<std::string> usage;
    };
    const Case cases[] = {
        {"ntfs", ViewController::DiskScanMode, {0, 1, 2}, {}},
        {"exfat", ViewController::DiskScanMode, {0, 1, 2}, {}},
        {"msdos", ViewController::DiskScanMode, {0, 1, 2}, {}},
        {"hfs+", ViewController::DiskScanMode, {0, 1}, {}},
        {"apfs", ViewController::SelectFileType, {}, {"OnDeepRecover"}},
        {"Disk", ViewController::SelectFileType, {}, {"OnDeepRecover"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        table.add("sdz", "", c.kind);
        vc->ShowSelectDiskView();
        // Cleared for each kind, so that the list holds only what leaving the disk step queues.
        usage.clear();
        choose("sdz");
        vc->NextButtonEvent();
        ASSERT_EQ(vc->e_HomeType(), c.next);
        // Where the mode step is skipped, the deep scan is already settled when the disk step is
        // left, and its event is queued there. For the other kinds it waits until the mode step is
        // left.
        EXPECT_EQ(usage, c.usage);
        if (c.next == ViewController::DiskScanMode) {
            EXPECT_EQ(vc->scanModeStep()->offeredModes(), c.modes);
            vc->NextButtonEvent();
            ASSERT_EQ(vc->e_HomeType(), ViewController::SelectFileType);
            // isHidden() tells whether the button itself was hidden, whatever its parents do. Mode
            // 0, left as it was by the plain Next above, offers no range.
            EXPECT_TRUE(vc->fileTypeStep()->RangeBt()->isHidden());
        } else {
            // Nobody chose a mode on this path; the disk step set the deep scan, mode 1, by
            // itself.
            EXPECT_EQ(vc->scanModeStep()->getScanMode(), 1);
            EXPECT_FALSE(vc->fileTypeStep()->RangeBt()->isHidden());
        }
        vc->BackHomeButtonEvent();
        EXPECT_EQ(vc->e_HomeType(), c.next == ViewController::DiskScanMode ? ViewController::DiskScanMode
                                                                          : ViewController::SelectDisk);
        // Taken out again, so that the next kind can be added under the same name without a second
        // entry.
        table.remove("sdz");
    }
}

TEST_F(MainWindowSteps, NextWithoutADiskOrCategoryStaysPut)
{
    choose("sda1");
    // Clearing the selection leaves the tree's current item in place. The null checked next
    // therefore shows that the step goes by the selection.
    vc->diskStep()->DiskSelectOutlineView()->clearSelection();
    ASSERT_EQ(vc->diskStep()->getSelectDiskItem(), nullptr);
    vc->NextButtonEvent();
    EXPECT_EQ(vc->e_HomeType(), ViewController::SelectDisk);

    choose("sdb1");
    vc->NextButtonEvent();
    // One click empties the choice because every category is ticked when the step is first
    // reached.
    vc->fileTypeStep()->SelectAllButton()->click();
    ASSERT_TRUE(vc->fileTypeStep()->getSelectFileType().empty());
    vc->NextButtonEvent();
    EXPECT_EQ(vc->e_HomeType(), ViewController::SelectFileType);
    QMessageBox* box = sheet("SelectRecoverType");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText().toStdString(), "Please select at least one file type.");
    EXPECT_TRUE(source->calls.empty());
}

// A partition this user may not read: the sheet says why and its help opens the help page.
TEST_F(MainWindowSteps, AnUnreadableDiskShowsTheProtectionSheet)
{
    // Set on the shared item before choose(), so that the reloaded list already carries the mark
    // when Next looks at it.
    table.items["sda1"]->isSIP = true;
    choose("sda1");
    vc->NextButtonEvent();
    EXPECT_EQ(vc->e_HomeType(), ViewController::SelectDisk);
    QMessageBox* box = sheet("ProtectionSheet");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box->informativeText().indexOf("permission"), -1) << box->informativeText().toStdString();
    ASSERT_EQ(box->buttons().size(), 2);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == "Help")
            b->click();
    EXPECT_EQ(opened, (std::vector<std::string>{NSLanguageText::URL("HighSierraHelpUrl")}));
    EXPECT_EQ(vc->e_HomeType(), ViewController::SelectDisk);
}

TEST_F(MainWindowSteps, WalksDiskModeTypesAndRangeToADeepScan)
{
    choose("sda1");
    vc->NextButtonEvent();
    vc->scanModeStep()->SelectScanModeEvent(1);
    vc->NextButtonEvent();
    EXPECT_EQ(usage, (std::vector<std::string>{"OnDeepRecover"}));
    NSViewControllerSelectFileType* types = vc->fileTypeStep();
    types->RangeBtEvent();
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    // Calls the slider's callback as dragging its handles would, with both ends in percent of the
    // medium.
    range.SizeSlider()->block()(50.f, 100.f);
    range.OKBtEvent();
    // The first click unticks everything, the second ticks IMAGE alone, so exactly one category
    // goes into the scan.
    types->SelectAllButton()->click();
    types->box("IMAGE")->click();
    vc->NextButtonEvent();
    ASSERT_EQ(vc->e_HomeType(), ViewController::Recovery);
    ASSERT_EQ(source->calls, (std::vector<std::string>{"deepScan"}));
    // Half of 1000000000 is 500000000, which is 976562.5 blocks; rounded down to 976562 blocks of
    // 512 bytes this gives 499999744. The end is 1953125 whole blocks and stays as it is.
    EXPECT_EQ(source->deepStart, 499999744); // aligned down to the 512-byte blocks
    EXPECT_EQ(source->deepEnd, 1000000000);
    // The Back button waits for the scan's end.
    EXPECT_FALSE(vc->BackHomeButton()->isEnabled());
    auto hit = std::make_shared<DeepScanFile>();
    hit->Extname = "jpg";
    // The test now plays the scan: it reports progress, one found file and a refresh through the
    // callbacks the window handed to the source. Nothing shows on the page until the queue is run.
    source->deep->deepScanBytes(250000000, 500000000, 0);
    source->deep->deepScanFile(hit);
    source->deep->deepScanRefresh();
    queue.runPending();
    EXPECT_EQ(vc->resultPage()->state().tree(ResultPageState::TypeTree)->files().size(), 1u);
    source->deep->deepScanDiskComplete();
    queue.runPending();
    EXPECT_TRUE(vc->BackHomeButton()->isEnabled());

    // Home: the disk step again, the results cleared, and a fresh walk from step 1.
    vc->BackHomeButtonEvent();
    EXPECT_EQ(vc->e_HomeType(), ViewController::SelectDisk);
    // A null tree, not an empty one, marks the cleared results.
    EXPECT_EQ(vc->resultPage()->state().tree(ResultPageState::TypeTree), nullptr);
    EXPECT_FALSE(vc->BackHomeButton()->isVisible());
    choose("sda1");
    vc->NextButtonEvent();
    EXPECT_EQ(text(vc->BackHomeButton()), "Back");
    // The deep scan chosen on the first walk is forgotten, and the mode step starts again from
    // mode 0.
    EXPECT_EQ(vc->scanModeStep()->getScanMode(), 0);
}

TEST_F(MainWindowSteps, EachScanModeQueuesItsUsageEvent)
{
    const std::pair<int, const char*> modes[] = {{0, "OnRecoverFile"}, {1, "OnDeepRecover"}, {2, "OnFormattedRecover"}};
    for (const auto& [row, code] : modes) {
        usage.clear();
        vc->ShowSelectDiskView();
        choose("sda1");
        vc->NextButtonEvent();
        vc->scanModeStep()->SelectScanModeEvent(row);
        vc->NextButtonEvent();
        // Compared as a whole list: one walk queues exactly one event, and leaving the disk step
        // of an ntfs volume adds none.
        EXPECT_EQ(usage, (std::vector<std::string>{code}));
    }
}

// Each usage operation queues its code for the arguments it knows and nothing for any other.
TEST_F(MainWindowSteps, TheUsageOperationsQueueTheirCodesAndNothingElse)
{
    using Call = void (*)(ViewController&, int);
    // Lambdas without captures convert to plain function pointers, which lets one table hold calls
    // to three different operations.
    const Call scanType = [](ViewController& v, int n) { v.AddUserActionScanType(n); };
    const Call scanRecord = [](ViewController& v, int n) { v.AddUserActionScanRecord(n); };
    const Call other = [](ViewController& v, int n) { v.AddUserActionOtheEvent(n); };
    const struct {
        Call call;
        int argument;
        const char* code;
    } cases[] = {
        {scanType, 0, "OnRecoverFile"}, {scanType, 1, "OnDeepRecover"},   {scanType, 2, "OnFormattedRecover"},
        {scanType, 3, ""},              {scanType, -1, ""},               {scanRecord, 1, "OnLoadScanRecord"},
        {scanRecord, 2, "OnSaveScanRecord"}, {scanRecord, 0, ""},         {scanRecord, 3, ""},
        {other, 1, "OnStopScan"},       {other, 0, ""},                   {other, 2, ""},
    };
    for (const auto& c : cases) {
        usage.clear();
        c.call(*vc, c.argument);
        EXPECT_EQ(usage, *c.code ? std::vector<std::string>{c.code} : std::vector<std::string>{})
            << c.argument << " " << c.code;
    }
}

TEST_F(MainWindowSteps, MediaChangesKeepTheChosenDiskByNameOrStartOver)
{
    choose("sda1");
    vc->NextButtonEvent();
    table.add("sdc", "", "Disk");
    // The table is changed first and the handler called afterwards, in the order a real change of
    // media would be seen. The reload must find sda1 again by its name.
    vc->diskStep()->removableDiskAppeared(nullptr, nullptr, "sdc", "", "");
    EXPECT_EQ(vc->e_HomeType(), ViewController::DiskScanMode);
    EXPECT_EQ(vc->chosenDisk()->BsdName, "sda1");
    table.remove("sda1");
    vc->diskStep()->removableDiskDisappeared(nullptr, "sda1", "", "");
    EXPECT_EQ(vc->e_HomeType(), ViewController::SelectDisk);
    EXPECT_EQ(vc->chosenDisk(), nullptr);
}

// The offer to continue an interrupted deep scan: only for the record of the same medium, and
// a continued scan starts 0xA00000 bytes behind the stored position.
TEST_F(MainWindowSteps, TheResumeOfferContinuesTheDeepScanBehindItsPosition)
{
    // The record window's thread waits for steps of the main thread.
    QtMainQueue mainQueue;
    platform::setMainQueue(&mainQueue);
    IOScanNotesWindow notes;
    vc->setScanNotesWindow(&notes);
    std::optional<NSViewControllerRecovery::ScanStart> started;
    // Takes the start parameters in place of a real scan, so that mode and offset can be checked.
    vc->resultPage()->setScanStarter([&](const NSViewControllerRecovery::ScanStart& s) { started = s; });
    const DiskItemPtr disk = table.items["sda1"];
    // Made while the volume is still ntfs, so it fits the two ntfs cases below and not the exfat
    // one. Its mode 1 is the deep scan.
    ScanResumeRecord record = NewScanResumeRecord(*disk, 1, {"IMAGE"});
    SetScanRecordPosition(record, 4096, 0, 0);
    ASSERT_TRUE(writeScanResumeRecord(records.file(disk->MediaName), record));

    struct Case {
        const char* kind;
        bool answer;
        // The running total of questions over all cases, not the count of a single one: 0, then 1,
        // then 2.
        int asked;
        int64_t step;
    } cases[] = {
        {"exfat", true, 0, ViewController::DiskScanMode}, // another kind under the same media name
        {"ntfs", false, 1, ViewController::DiskScanMode}, // declined: the wizard goes on
        {"ntfs", true, 2, ViewController::Recovery},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        vc->ShowSelectDiskView();
        // Changed on the shared item before choose() reloads the list; the media name, and with it
        // the record's path, stays the same.
        disk->VolumeKind = c.kind;
        resumeAnswer = c.answer;
        choose("sda1");
        vc->NextButtonEvent();
        EXPECT_EQ(resumeAsked, c.asked);
        // The record is handled on a thread of its own, so the step may be checked only after that
        // thread has ended.
        notes.waitUntilEnded();
        EXPECT_EQ(vc->e_HomeType(), c.step);
    }
    EXPECT_EQ(vc->ScanOffsetPost(), 0xA00000u);
    ASSERT_TRUE(started);
    EXPECT_EQ(started->mode, 1);
    // 0xA00000 is 10485760 bytes, or 10 MiB, so the scan starts at 4096 + 10485760 = 10489856.
    EXPECT_EQ(started->offset, 4096u + 0xA00000u);
    // Neither declining nor continuing removes the record: it can still be read after all three
    // cases.
    EXPECT_TRUE(readScanRecord(records.file(disk->MediaName)));
    // The notes window is local to this test and goes before TearDown deletes the main window, so
    // it must be detached here.
    vc->setScanNotesWindow(nullptr);
}

TEST_F(MainWindowSteps, TheSaveButtonLoadsOnTheWizardAndSavesOnTheResults)
{
    int panels = 0;
    vc->setImportPanel([&]() -> std::optional<QUrl> {
        ++panels;
        return std::nullopt;
    });
    vc->SaveScanButton()->click();
    EXPECT_EQ(panels, 1);
    // The event is queued by the click itself; the cancelled panel does not take it back.
    EXPECT_EQ(usage, (std::vector<std::string>{"OnLoadScanRecord"}));
    EXPECT_EQ(saves->asked, 0);

    choose("sda1");
    // Three times Next: to the scan mode, to the file types and to the results, with the scan left
    // running.
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    ASSERT_EQ(vc->e_HomeType(), ViewController::Recovery);
    usage.clear();
    vc->SaveScanButton()->click();
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(saves->asked, 1);
    EXPECT_EQ(usage, (std::vector<std::string>{"OnSaveScanRecord"}));

    // While a save or load runs the button is off.
    vc->IOScanNotesStratNotify();
    // The two notifications are called by hand, so the button is checked without a real save.
    EXPECT_FALSE(vc->SaveScanButton()->isEnabled());
    vc->IOScanNotesEndNotify();
    EXPECT_TRUE(vc->SaveScanButton()->isEnabled());
}

TEST_F(MainWindowSteps, RecoveringNothingSaysSo)
{
    choose("sdb1");
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    // The scan ends without having reported a file, so the result page has nothing that could be
    // ticked.
    source->deep->deepScanDiskComplete();
    queue.runPending();
    vc->RecoveryButton()->click();
    EXPECT_EQ(vc->e_RecoveryType(), 1);
    // The refusal comes before the confirmation, so the recover command's question is never
    // reached.
    EXPECT_EQ(dialogs->confirms, 0);
    QMessageBox* box = sheet("SelectRecoverFile");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText().toStdString(), "Please select the files you want to recover.");
}

TEST_F(MainWindowSteps, TheServiceButtonOpensTheServicePage)
{
    vc->QQButton()->click();
    EXPECT_EQ(opened, (std::vector<std::string>{NSLanguageText::URL("ServiceURL")}));
}

// The bar's pictures and title colours follow the appearance.
TEST_F(MainWindowSteps, TheAppearanceSwitchesTheBarsPicturesAndColours)
{
    // One step further than the disk list, because the Back button and its picture belong to the
    // bar only from there on.
    choose("sda1");
    vc->NextButtonEvent();
    struct Look {
        bool dark;
        const char* state;
        const char* background;
        const char* line;
        const char* back;
        QColor nextTitle;
    } looks[] = {
        {true, "NSAppearanceNameDarkAqua", "NavigationBackground_black", "v6-bottom_line_black", "v6-back_black", Qt::black},
        {false, "NSAppearanceNameAqua", "NavigationBackground_white", "v6-bottom_line", "v6-back", QColor(0, 147, 221)},
    };
    // Dark comes first, so the second row also proves that the window finds its way back to the
    // light look.
    for (const Look& l : looks) {
        SCOPED_TRACE(l.state);
        QApplication::setPalette(l.dark ? darkPalette() : QApplication::style()->standardPalette());
        // Serves the change events that the new palette causes, before the pictures are looked at.
        QApplication::processEvents();
        EXPECT_EQ(vc->NSAppearanceNameAquaState().toStdString(), l.state);
        EXPECT_EQ(imageOf(vc->NavigationBackground()), l.background);
        EXPECT_EQ(imageOf(vc->LineView()), l.line);
        EXPECT_EQ(imageOf(vc->BackHomeButton()), l.back);
        EXPECT_EQ(imageOf(vc->QQButton()), std::string("v6-service_bt") + (l.dark ? "_black" : ""));
        EXPECT_EQ(vc->NextButton()->palette().color(QPalette::ButtonText), l.nextTitle);
        // A language change keeps the pictures of the appearance shown.
        vc->setLanguage(0);
        EXPECT_EQ(imageOf(vc->NavigationBackground()), l.background);
    }
}

// The bar's left buttons in a row from x = 10, 20 apart, at least 48 wide; the line and the
// Back button after them. The frames are given from the bar's bottom edge.
TEST_F(MainWindowSteps, TheBarLaysItsButtonsOutInARow)
{
    choose("sda1");
    vc->NextButtonEvent();
    const int bar = ViewController::kBarHeight;
    int x = 10;
    for (QWidget* b : {static_cast<QWidget*>(vc->MobileButton()), static_cast<QWidget*>(vc->QQButton()),
                       static_cast<QWidget*>(vc->SaveScanButton())}) {
        EXPECT_EQ(b->x(), x);
        // Qt counts y from the top, so a frame 8 above the bottom edge and 76 high starts at bar -
        // 8 - 76.
        EXPECT_EQ(b->y(), bar - 8 - 76);
        EXPECT_EQ(b->height(), 76);
        EXPECT_GE(b->width(), 48);
        // QRect::right() is the last column inside the rectangle, hence the + 1 before the gap of
        // 20. A button at 10 that is 48 wide ends at 57, and the next one starts at 78.
        x = b->geometry().right() + 1 + 20;
    }
    EXPECT_EQ(vc->LineView()->geometry(), QRect(x, bar - 8 - 76, 10, 76));
    // The line's width of 10 and a gap of 20 make the 30.
    EXPECT_EQ(vc->BackHomeButton()->x(), x + 30);
    EXPECT_EQ(vc->BackHomeButton()->y(), bar - 13 - 64);
    EXPECT_GE(vc->BackHomeButton()->width(), 31);
    // A short title keeps the button 48 wide.
    vc->MobileButton()->setText("A");
    vc->adapterbButton();
    EXPECT_EQ(vc->MobileButton()->width(), 48);
}

TEST_F(MainWindowSteps, TheNameAndTheLogoAreCentredTogether)
{
    const QRect name = vc->AppName()->geometry(), logo = vc->Logo()->geometry();
    EXPECT_EQ(vc->AppName()->text().toStdString(), "Velmor Data Recovery");
    // The logo's first free column plus a gap of 5 is where the name begins.
    EXPECT_EQ(logo.right() + 1 + 5, name.x());
    // The middle of the logo and the name taken as one block, from the logo's left edge to the
    // name's right edge. The tolerance of 5 below leaves room for rounding and the measured text
    // width.
    const int middle = (logo.x() + name.right() + 1) / 2;
    EXPECT_NEAR(middle, vc->AppView()->width() / 2, 5);
    EXPECT_EQ(name.y(), ViewController::kTitleHeight - 14 - 19);
}

TEST_F(MainWindowSteps, ALanguageRetitlesTheBar)
{
    // The texts are loaded before the window is told, since setLanguage takes the titles from the
    // shared store. That store outlives the test, so language 0 is loaded again at the end.
    NSLanguageText::shareInstance().LoadLanguageTextData(5);
    vc->setLanguage(5);
    EXPECT_EQ(text(vc->NextButton()), "Weiter");
    EXPECT_EQ(text(vc->SaveScanButton()), "Scan laden");
    NSLanguageText::shareInstance().LoadLanguageTextData(0);
    vc->setLanguage(0);
    EXPECT_EQ(text(vc->NextButton()), "Next");
}

TEST_F(MainWindowSteps, ADeletedFileScanHasNoRangeAndStartsTheDeletedFileScan)
{
    choose("sda1");
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    EXPECT_TRUE(vc->fileTypeStep()->RangeBt()->isHidden());
    vc->NextButtonEvent();
    // No mode was chosen, so the walk keeps mode 0, which calls "start" on the source where a deep
    // scan would call "deepScan".
    EXPECT_EQ(source->calls, (std::vector<std::string>{"start"}));
}

TEST_F(MainWindowSteps, RangeDialogCancelLeavesTheRange)
{
    choose("sda1");
    vc->NextButtonEvent();
    vc->scanModeStep()->SelectScanModeEvent(1);
    vc->NextButtonEvent();
    vc->fileTypeStep()->RangeBtEvent();
    NSRangeSetWindow& range = NSRangeSetWindow::shareInstance();
    EXPECT_EQ(range.StartLeng(), 0); // each opening starts from the whole medium
    // Moves the range away from its initial state, so that Cancel has something to discard.
    range.SizeSlider()->block()(0.f, 10.f);
    range.CancelBtEvent();
    EXPECT_EQ(vc->fileTypeStep()->lStartScanPoint(), 0);
    EXPECT_EQ(vc->fileTypeStep()->lEndScanPoint(), 0);
    vc->NextButtonEvent();
    // With no range accepted, the deep scan gets 0 for both ends, not the size of the medium.
    EXPECT_EQ(source->deepStart, 0);
    EXPECT_EQ(source->deepEnd, 0);
}

TEST_F(MainWindowSteps, StopSheetStopsOnlyOnItsSecondButton)
{
    choose("sda1");
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    vc->head()->StopBtEvent();
    auto* stop = vc->head()->findChild<QMessageBox*>("StopSheet");
    ASSERT_NE(stop, nullptr);
    ASSERT_EQ(stop->buttons().size(), 2);
    // Buttons are told apart by role, not by title, so the test does not depend on the language.
    // Rejecting must leave the scan running.
    for (QAbstractButton* b : stop->buttons())
        if (stop->buttonRole(b) == QMessageBox::RejectRole)
            b->click();
    EXPECT_EQ(std::count(source->calls.begin(), source->calls.end(), "stop"), 0);
    vc->head()->StopBtEvent();
    QMessageBox* second = nullptr;
    // The first sheet may still be a hidden child under the same name, so the open one is picked
    // by its visibility.
    for (QMessageBox* b : vc->head()->findChildren<QMessageBox*>("StopSheet"))
        if (b->isVisible())
            second = b;
    ASSERT_NE(second, nullptr);
    for (QAbstractButton* b : second->buttons())
        if (second->buttonRole(b) == QMessageBox::AcceptRole)
            b->click();
    EXPECT_EQ(std::count(source->calls.begin(), source->calls.end(), "stop"), 1);
}

TEST_F(MainWindowSteps, FailedDeepScanWithoutRootOffersTheRestart)
{
    // Replaces the real check, so the outcome does not depend on the user who runs the tests.
    vc->head()->core().setRootCheck([] { return false; });
    choose("sdb1");
    vc->NextButtonEvent();
    vc->NextButtonEvent();
    source->deep->deepError();
    queue.runPending();
    auto* offer = vc->head()->findChild<QMessageBox*>("RestartOffer");
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->text().contains("restart the App"));
    ASSERT_EQ(offer->buttons().size(), 2);
    // A failed scan must free the Back button just as a finished one does, or the user would be
    // stuck on the results.
    EXPECT_TRUE(vc->BackHomeButton()->isEnabled());
    for (QAbstractButton* b : offer->buttons())
        if (offer->buttonRole(b) == QMessageBox::RejectRole)
            b->click(); // Cancel: the program goes on
    EXPECT_EQ(vc->e_HomeType(), ViewController::Recovery);
}

TEST_F(MainWindowSteps, TheInstanceIsKnownWhileItLives)
{
    EXPECT_EQ(ViewController::shareInstance(), vc.get());
    // Deletes the window early; the reset in TearDown then finds nothing left to delete.
    vc.reset();
    EXPECT_EQ(ViewController::shareInstance(), nullptr);
}

} // namespace

namespace {

// The main window's own pictures are drawn at build time in both appearances and both sizes;
// the bar's two backgrounds are pictures of their own.
TEST(MainWindowPictures, EveryPictureOfTheWindowIsDrawn)
{
    shellTestApp();
    struct Picture {
        const char* name;
        QSize size;
        // True where the dark form is chosen by a "_black" suffix on the same name. The
        // backgrounds carry their colour in the name itself, so the suffix check would fail for
        // NavigationBackground_black asked for in the light look.
        bool hasDarkForm;
    } pictures[] = {
        {"NavigationBackground_white", {480, 92}, false}, {"NavigationBackground_black", {480, 92}, false},
        {"v6-bottom_line", {10, 76}, true},               {"v6-service_bt", {24, 24}, true},
        {"mobileRecovery_bt", {24, 24}, true},             {"logo", {48, 48}, true},
        {"AppIcon", {256, 256}, true},
    };
    for (const Picture& p : pictures)
        for (bool light : {true, false}) {
            const std::string path = imagePath(p.name, light);
            SCOPED_TRACE(path);
            if (p.hasDarkForm) {
                EXPECT_EQ(path.find("_black.png") != std::string::npos, !light);
            }
            // A missing or unreadable file gives a null image of size 0 by 0, so this check also
            // catches pictures that were not drawn at all.
            EXPECT_EQ(QImage(QString::fromStdString(path)).size(), p.size);
            EXPECT_EQ(QImage(QString::fromStdString(path.substr(0, path.size() - 4) + "@2x.png")).size(), p.size * 2);
        }
    // The light bar is the program's blue, the dark one a dark grey.
    const QColor light = QImage(QString::fromStdString(imagePath("NavigationBackground_white", true))).pixelColor(240, 46);
    // Both colours are read at (240, 46), the centre of the 480 by 92 picture, away from its
    // edges.
    const QColor dark = QImage(QString::fromStdString(imagePath("NavigationBackground_black", true))).pixelColor(240, 46);
    EXPECT_GT(light.blue(), 180);
    EXPECT_LT(dark.lightness(), 70);
}

} // namespace
