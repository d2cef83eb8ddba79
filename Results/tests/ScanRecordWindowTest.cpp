// The scan-record window and the result page's save, import and switch: the window's threads,
// its end notice in every outcome, the alerts it shows, and how the page shows or continues what
// an import hands it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>

#include "App/AppInterfaceHooks.h"
#include "App/NSLanguageText.h"
#include "App/tests/QtTestApp.h"
#include "Results/IOScanNotesWindow.h"
#include "Results/NSViewControllerRecovery.h"
#include "Results/tests/ResultFixtures.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/core/RecoveryHeadController.h"
#include "Wizard/core/ScanRecordFile.h"
#include "platform/InterfaceHooks.h"
#include "Wizard/core/tests/ListedDisks.h"
#include "testsupport/TestImages.h"

namespace {

// Records alerts; texts come from the language files, as in the program.
struct LanguageHooks : platform::RecordingHooks {
    std::string languageText(const std::string& section, const std::string& key) override
    {
        return NSLanguageText::shareInstance().text(section, key);
    }
};

struct Notes : IOScanNotesWindowDelegate {
    std::vector<std::string> calls;
    TreeRoots path, type, time;
    int64_t mode = -1;
    DiskItemPtr disk;
    uint64_t position = 0;
    ScanResumeRecord info;
    void IOScanNotesStratNotify() override { calls.push_back("start"); }
    void IOScanNotesEndNotify() override { calls.push_back("end"); }
    void ImportCompleteNotify(const TreeRoots& p, const TreeRoots& t, const TreeRoots& m, int64_t scanMode,
                              const DiskItemPtr& d, uint64_t current, uint64_t, uint64_t, const std::vector<std::string>&,
                              const ScanResumeRecord& i) override
    {
        calls.push_back("complete");
        path = p;
        type = t;
        time = m;
        mode = scanMode;
        disk = d;
        position = current;
        info = i;
    }
};

DiskItemPtr makeDisk(const std::string& bsd, uint64_t size = 500000000000ull, const std::string& media = "Drive")
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = bsd;
    d->VolumeKind = "ntfs";
    d->VolumeName = "Data";
    d->MediaName = media;
    d->MediaBlockSize = 512;
    d->MediaByteSize = size;
    return d;
}

std::vector<NSFileDataPtr> someFiles(int n)
{
    ResultTrees trees;
    fileFakeResults(trees, n);
    std::vector<NSFileDataPtr> out;
    for (const auto& r : trees.FilePathData)
        for (const auto& f : r->AllFile())
            out.push_back(f);
    return out;
}

class ScanRecordWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qtTestApp();
        NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
        NSLanguageText::shareInstance().LoadLanguageTextData(0);
        platform::setMainQueue(&mainQueue);
        platform::setHooks(&hooks);
        window = std::make_unique<IOScanNotesWindow>();
        window->setDelegate(&notes);
        window->setDiskTable(&table);
        table.disks = {makeDisk("sdx1", 16000000000ull, "Other"), disk};
    }
    void TearDown() override
    {
        window.reset();
        platform::setHooks(nullptr);
        platform::setMainQueue(nullptr);
    }
    std::string title(const char* key) { return NSLanguageText::TitleText(key); }
    std::vector<std::string> alertTexts()
    {
        std::vector<std::string> out;
        for (const auto& a : hooks.alerts())
            out.push_back(a.informative);
        return out;
    }

    QtMainQueue mainQueue;
    LanguageHooks hooks;
    Notes notes;
    ListedDisks table;
    DiskItemPtr disk = makeDisk("sdb1");
    std::unique_ptr<IOScanNotesWindow> window;
    testsupport::TempDir dir;
};

TEST_F(ScanRecordWindow, SaveThenImportHandsTheTreesOverBetweenTheNotices)
{
    const auto files = someFiles(40);
    window->showWindow(nullptr);
    ASSERT_TRUE(window->SaveScanFileInfo(files, disk, 0, dir.file("scan.dat"), 0, 0, 0, FileCategoryNames()));
    EXPECT_EQ(window->TitleText()->text().toStdString(), "Save Scan...");
    EXPECT_EQ(window->StopButton()->text().toStdString(), "Stop");
    EXPECT_TRUE(window->UpdateProgressTimer()->isActive());
    window->waitUntilEnded();
    EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "end"}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->UpdateProgressTimer()->isActive());
    ASSERT_TRUE(std::filesystem::exists(dir.file("scan.dat")));
    EXPECT_TRUE(hooks.alerts().empty());

    notes.calls.clear();
    window->showWindow(nullptr);
    ASSERT_TRUE(window->ImportScanFileInfo(QUrl::fromLocalFile(QString::fromStdString(dir.file("scan.dat")))));
    EXPECT_EQ(window->TitleText()->text().toStdString(), "Load Scan...");
    window->waitUntilEnded();
    EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "complete", "end"}));
    EXPECT_EQ(notes.disk, disk);
    EXPECT_EQ(notes.mode, 0);
    ASSERT_EQ(notes.path.size(), 1u);
    EXPECT_EQ(notes.path[0]->Name(), "Data");
    EXPECT_EQ(notes.path[0]->subtreeFileCount(), files.size());
    EXPECT_EQ(notes.info.ScanData.size(), files.size());
    // The window keeps the last import.
    EXPECT_EQ(window->ImportScanDisk(), disk);
    EXPECT_EQ(window->Progress()->value(), window->Progress()->maximum());
}

TEST_F(ScanRecordWindow, ABusyWindowRefusesTheNextJob)
{
    const auto files = someFiles(3000);
    ASSERT_TRUE(window->SaveScanFileInfo(files, disk, 0, dir.file("a.dat"), 0, 0, 0, {}));
    EXPECT_FALSE(window->SaveScanFileInfo(files, disk, 0, dir.file("b.dat"), 0, 0, 0, {}));
    EXPECT_FALSE(window->ImportScanFileInfo(QUrl::fromLocalFile(QString::fromStdString(dir.file("a.dat")))));
    window->waitUntilEnded();
    EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "end"}));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.dat")));
    EXPECT_TRUE(window->ImportScanFileInfo(QUrl::fromLocalFile(QString::fromStdString(dir.file("a.dat")))));
    window->waitUntilEnded();
}

// Whatever goes wrong, the user is told why and the window closes with its end notice.
TEST_F(ScanRecordWindow, EveryFailureIsToldAndTheWindowStillCloses)
{
    const auto files = someFiles(5);
    ScanRecordProgress progress;
    ASSERT_EQ(SaveScanRecord({files, disk, 0, dir.file("good.dat")}, progress), ScanRecordSaved::Saved);
    ASSERT_EQ(SaveScanRecord({files, makeDisk("sdy", 1000, "Gone"), 0, dir.file("gone.dat")}, progress),
              ScanRecordSaved::Saved);
    std::ofstream(dir.file("junk.dat")) << "<?xml version=\"1.0\"?><plist><dict><key>DiskInfo";
    struct Case {
        std::string file;
        std::vector<DiskItemPtr> disks;
        const char* alert;
    };
    const Case cases[] = {
        {"junk.dat", {disk}, "ErrWhenReadHistoryObject"},
        {"missing.dat", {disk}, "ErrWhenReadHistoryObject"},
        {"gone.dat", {disk}, "ErrWhenOpenHistoryObject"},
        {"good.dat", {disk, makeDisk("sdc1")}, "ErrHistoryDiskAmbiguous"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        hooks.clear();
        notes.calls.clear();
        table.disks = c.disks;
        window->showWindow(nullptr);
        ASSERT_TRUE(window->ImportScanFileInfo(QUrl::fromLocalFile(QString::fromStdString(dir.file(c.file)))));
        window->waitUntilEnded();
        EXPECT_EQ(alertTexts(), (std::vector<std::string>{title(c.alert)}));
        EXPECT_FALSE(title(c.alert).empty());
        EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "end"}));
        EXPECT_FALSE(window->isVisible());
    }
    // A save into a folder that is not there.
    hooks.clear();
    notes.calls.clear();
    ASSERT_TRUE(window->SaveScanFileInfo(files, disk, 0, dir.file("no/such/folder.dat"), 0, 0, 0, {}));
    window->waitUntilEnded();
    EXPECT_EQ(alertTexts(), (std::vector<std::string>{title("ErrWhenSaveHistoryObject")}));
    EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "end"}));
    // An empty result list writes nothing and says nothing.
    hooks.clear();
    ASSERT_TRUE(window->SaveScanFileInfo({}, disk, 0, dir.file("empty.dat"), 0, 0, 0, {}));
    window->waitUntilEnded();
    EXPECT_TRUE(hooks.alerts().empty());
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.dat")));
}

TEST_F(ScanRecordWindow, StopDuringAnImportHandsNothingOver)
{
    ScanRecordProgress progress;
    ASSERT_EQ(SaveScanRecord({someFiles(5000), disk, 0, dir.file("big.dat")}, progress), ScanRecordSaved::Saved);
    ASSERT_TRUE(window->ImportScanFileInfo(QUrl::fromLocalFile(QString::fromStdString(dir.file("big.dat")))));
    window->StopButton()->click();
    window->waitUntilEnded();
    EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "end"}));
    EXPECT_TRUE(hooks.alerts().empty());

    // Stop during a save: no file.
    notes.calls.clear();
    ASSERT_TRUE(window->SaveScanFileInfo(someFiles(20000), disk, 0, dir.file("stopped.dat"), 0, 0, 0, {}));
    window->StopButtonEvent();
    window->waitUntilEnded();
    EXPECT_FALSE(std::filesystem::exists(dir.file("stopped.dat")));
    EXPECT_EQ(notes.calls, (std::vector<std::string>{"start", "end"}));
}

TEST_F(ScanRecordWindow, ScreenshotInBothAppearances)
{
    const char* out = std::getenv("VELMOR_SCREENSHOT_DIR");
    const std::string folder = out ? out : dir.path();
    window->showWindow(nullptr);
    for (bool dark : {false, true}) {
        QPalette p = QApplication::style()->standardPalette();
        if (dark) {
            p.setColor(QPalette::Window, QColor(40, 40, 42));
            p.setColor(QPalette::WindowText, Qt::white);
            p.setColor(QPalette::Button, QColor(58, 58, 60));
            p.setColor(QPalette::ButtonText, Qt::white);
            p.setColor(QPalette::Base, QColor(30, 30, 32));
        }
        window->setPalette(p);
        ASSERT_TRUE(window->SaveScanFileInfo(someFiles(60000), disk, 0, dir.file("shot.dat"), 0, 0, 0, {}));
        // A third of the way: the bar shows where the save is.
        window->Progress()->setRange(0, 3);
        window->Progress()->setValue(1);
        QApplication::processEvents();
        QImage shot = window->grab().toImage();
        window->StopButtonEvent();
        window->waitUntilEnded();
        const std::string file = folder + "/scan-record-window-" + (dark ? "dark" : "light") + ".png";
        ASSERT_TRUE(shot.save(QString::fromStdString(file)));
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 8u) << file;
        // The strip under the button is the drawn bar of the appearance.
        const QPoint inBar = window->NavigationBackground()->mapTo(window.get(), QPoint(4, 30));
        EXPECT_EQ(QColor(shot.pixel(inBar)).lightness() < 128, dark) << file;
        window->showWindow(nullptr);
    }
}

// ---- the result page ----

struct FakeSource : ScanSource {
    DeletedFileDelegate* delegate = nullptr;
    SuperRecoverDelegate* deep = nullptr;
    std::vector<std::string> calls;
    int64_t deepStart = -1, deepOffset = -1;
    bool paused = false;
    void setDiskItem(DiskItemPtr) override {}
    void setDelegate(DeletedFileDelegate* d) override { delegate = d; }
    void setDeepScanDelegate(SuperRecoverDelegate* d) override { deep = d; }
    void start(const std::string&, bool, const std::string&) override { calls.push_back("start"); }
    void formattedScan() override { calls.push_back("formattedScan"); }
    void deepScan(const std::string&, const std::vector<std::string>&, int64_t s, int64_t, int64_t o) override
    {
        calls.push_back("deepScan");
        deepStart = s;
        deepOffset = o;
    }
    void stop() override { calls.push_back("stop"); }
    void Pause() override { paused = true; }
    void Start() override { paused = false; }
};

struct QuietView : RecoveryHeadView {
    void displayChanged(const RecoveryHeadDisplay&) override {}
    void showAlert(const std::string&, const std::string&, std::function<void()> then) override { then(); }
    void offerRestart() override {}
};

struct Dialogs : ScanRecordSaveDialogs {
    int asked = 0, panels = 0;
    bool answer = true;
    std::optional<std::string> path;
    std::string proposed;
    bool askSaveWhileScanning(QWidget*) override
    {
        ++asked;
        return answer;
    }
    std::optional<std::string> chooseSavePath(QWidget*, const std::string& name) override
    {
        ++panels;
        proposed = name;
        return path;
    }
};

struct PageDelegate : NSViewControllerRecoveryDelegate {
    int starts = 0, ends = 0;
    void StartSearchFileNotify() override { ++starts; }
    void EndSearchFileNotify() override { ++ends; }
};

class ScanRecordPage : public ScanRecordWindow {
protected:
    void SetUp() override
    {
        ScanRecordWindow::SetUp();
        auto s = std::make_unique<FakeSource>();
        source = s.get();
        head = std::make_unique<RecoveryHeadController>(std::move(s), &view);
        head->setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
        page = std::make_unique<NSViewControllerRecovery>();
        page->setLanguage(0);
        page->setScanHeader(nullptr, head.get());
        page->setDelegate(&pageDelegate);
        page->setScanNotesWindow(window.get());
        page->setScanPausedOrStopped([this] { return source->paused; });
        auto d = std::make_unique<Dialogs>();
        dialogs = d.get();
        dialogs->path = dir.file("saved.dat");
        page->setSaveDialogs(std::move(d));
    }
    void TearDown() override
    {
        page.reset();
        head.reset();
        ScanRecordWindow::TearDown();
    }
    // Saves through the page and reads the record back.
    std::optional<ScanResumeRecord> save()
    {
        std::filesystem::remove(dir.file("saved.dat"));
        page->SaveScanData();
        window->waitUntilEnded();
        return readScanRecord(dir.file("saved.dat"));
    }

    FakeSource* source = nullptr;
    QuietView view;
    std::unique_ptr<RecoveryHeadController> head;
    std::unique_ptr<NSViewControllerRecovery> page;
    PageDelegate pageDelegate;
    Dialogs* dialogs = nullptr;
};

TEST_F(ScanRecordPage, SavingWhileTheScanRunsAsksFirstAndSavesThePositionReached)
{
    page->StartSearchFile(disk, 0, FileCategoryNames(), 0, 0, 0);
    for (const char* name : {"a.jpg", "b.txt"}) {
        auto f = std::make_shared<DeletedFile>();
        f->FileName = name;
        f->Path = "/x";
        source->delegate->addDeletedFile(f);
    }
    source->delegate->scanProgress(300, 1000, "/x");
    QApplication::processEvents();

    dialogs->answer = false;
    EXPECT_FALSE(save());
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_EQ(dialogs->panels, 0);
    EXPECT_FALSE(source->paused);
    EXPECT_TRUE(notes.calls.empty());

    dialogs->answer = true;
    // Files filed since the page last looked are saved too: the page reads the trees first.
    const auto record = save();
    EXPECT_TRUE(source->paused);
    EXPECT_EQ(dialogs->proposed, "Data.dat");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ScanData.size(), 2u);
    EXPECT_EQ(record->DiskInfo.at("ScanCurrentPost"), "300");
    EXPECT_EQ(record->DiskInfo.at("RecoveryType"), "E_Scan_File");
    // Paused, the next save asks nothing; a cancelled panel saves nothing.
    dialogs->path.reset();
    EXPECT_FALSE(save());
    EXPECT_EQ(dialogs->asked, 2);
    EXPECT_EQ(dialogs->panels, 2);
}

TEST_F(ScanRecordPage, AfterTheSwitchTheRecordIsADeepScanOfTheSameDiskFromPositionZeroWhenDone)
{
    page->StartSearchFile(disk, 0, {"IMAGE"}, 0, 0, 0);
    source->delegate->scanComplete();
    QApplication::processEvents();
    page->SwitchDeepScanButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(source->calls.back(), "deepScan");
    EXPECT_EQ(pageDelegate.starts, 2);
    auto hit = std::make_shared<DeepScanFile>();
    hit->Extname = "jpg";
    hit->Offset = 4096;
    source->deep->deepScanFile(hit);
    source->deep->deepScanRefresh();
    source->deep->deepScanDiskComplete();
    QApplication::processEvents();
    ASSERT_TRUE(head->isScanComplete());
    const auto record = save();
    EXPECT_EQ(dialogs->asked, 0);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->DiskInfo.at("RecoveryType"), "E_Scan_Depth");
    EXPECT_EQ(record->DiskInfo.at("MediaName"), "Drive");
    EXPECT_EQ(record->DiskInfo.at("ScanCurrentPost"), "0");
    EXPECT_EQ(record->ScanFileType, (std::vector<std::string>{"IMAGE"}));
    ASSERT_EQ(record->ScanData.size(), 1u);
    EXPECT_EQ(record->ScanData[0].at("Offset"), "4096");
}

TEST_F(ScanRecordPage, AnImportIsContinuedOnlyWhenADeepScanStoppedInsideItsRange)
{
    struct Case {
        int64_t mode;
        uint64_t offset, start, end;
        bool categories;
        bool resumes;
    };
    const uint64_t size = disk->MediaByteSize;
    const Case cases[] = {
        {1, 1048576, 0, 0, true, true},
        {1, 1048576, 4096, 0, true, true},
        {1, 0, 0, 0, true, false},
        {1, size, 0, 0, true, false},
        {1, size - 4096, 4096, 0, true, false}, // counted from its start point, past the disk
        {1, 1048576, 0, 1048576, true, false},  // at the end point
        {1, 1048576, 0, 2097152, true, true},
        {1, 1048576, 0, 0, false, false},
        {0, 1048576, 0, 0, true, false}, // a deleted-file scan saved halfway lists its files again
        {2, 1048576, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.offset << " " << c.start << " " << c.end);
        ResultTrees imported;
        fileFakeResults(imported, 12);
        source->calls.clear();
        const int ends = pageDelegate.ends;
        page->ImportScanData(c.mode, disk, imported.FilePathData, imported.FileTypeData, imported.FileTimeData,
                             c.categories ? std::vector<std::string>{"IMAGE"} : std::vector<std::string>{}, c.offset,
                             c.start, c.end, ScanResumeRecord{});
        QApplication::processEvents();
        EXPECT_EQ(page->diskItem(), disk);
        EXPECT_EQ(page->state().scanMode(), c.mode);
        if (c.resumes) {
            EXPECT_EQ(source->calls, (std::vector<std::string>{"deepScan"}));
            EXPECT_EQ(source->deepOffset, static_cast<int64_t>(c.offset));
            EXPECT_EQ(source->deepStart, static_cast<int64_t>(c.start));
            EXPECT_FALSE(head->isScanComplete());
            // The continued scan shows the imported files at once and files into their trees.
            EXPECT_EQ(page->state().tree(ResultPageState::TypeTree)->files().size(), 12u);
            head->withTrees([&](TreeRoots&, TreeRoots& type, TreeRoots&) { EXPECT_EQ(type, imported.FileTypeData); });
            source->deep->deepScanDiskComplete();
            QApplication::processEvents();
            continue;
        }
        EXPECT_TRUE(source->calls.empty());
        EXPECT_TRUE(head->isScanComplete());
        EXPECT_EQ(pageDelegate.ends, ends + 1);
        EXPECT_EQ(page->state().treeMode(), c.mode == 0 ? ResultPageState::PathTree : ResultPageState::TypeTree);
        EXPECT_EQ(page->PathButton()->isHidden(), c.mode == 1);
        EXPECT_EQ(page->TimeButton()->isHidden(), c.mode == 1);
        EXPECT_TRUE(page->SwitchDeepScanButton()->isHidden());
        EXPECT_TRUE(page->state().shown().empty());
        EXPECT_EQ(page->state().selection().size(), 0u);
        EXPECT_EQ(page->state().allFiles().size(), 12u);
        EXPECT_NE(head->display().timeText.find("12"), std::string::npos) << head->display().timeText;
    }
}

TEST_F(ScanRecordPage, AShownRecordIsSavedAgainWithItsOwnCategoriesAndRange)
{
    page->StartSearchFile(disk, 1, FileCategoryNames(), 8192, 65536, 0);
    source->deep->deepScanDiskComplete();
    QApplication::processEvents();
    ResultTrees imported;
    fileFakeResults(imported, 3);
    page->ImportScanData(2, disk, imported.FilePathData, imported.FileTypeData, imported.FileTimeData, {"VIDEO"}, 0,
                         1024, 2048, ScanResumeRecord{});
    const auto record = save();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->DiskInfo.at("RecoveryType"), "E_Scan_Form");
    EXPECT_EQ(record->ScanFileType, (std::vector<std::string>{"VIDEO"}));
    EXPECT_EQ(record->DiskInfo.at("StartScanPoint"), "1024");
    EXPECT_EQ(record->DiskInfo.at("EndScanPoint"), "2048");
    EXPECT_EQ(record->ScanData.size(), 3u);
}

} // namespace
