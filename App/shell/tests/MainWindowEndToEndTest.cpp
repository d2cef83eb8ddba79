// The main window on the committed images: its steps, the real scan coordinator and scan header,
// the result page, the recover button and the recovery window with the engine's writers; only the
// disk list and the folder panel are stand-ins. The recovered files must be the
// image's files, byte for byte.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <deque>
#include <fstream>
#include <set>
#include <filesystem>
#include <map>
#include <unistd.h>

#include "App/AppInterfaceHooks.h"
#include "App/NSLanguageText.h"
#include "Results/IOScanNotesWindow.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/RecoveryCommand.h"
#include "App/shell/ViewController.h"
#include "App/shell/tests/ImageDisks.h"
#include "App/shell/tests/ShellTestApp.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewControllerDiskScanMode.h"
#include "Wizard/NSViewControllerSelectFileType.h"
#include "Wizard/NSViewRecoveryHead.h"
#include "platform/RawDevice.h"
#include "ScanLib/ScanManager.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/core/ScanRecordFile.h"
#include "testsupport/TestImages.h"

namespace {

struct OneDiskTable : DiskTable {
    DiskItemPtr disk;
    std::vector<std::string> getAllBSDName() const override { return {disk->BsdName}; }
    DiskItemPtr getPathDiskItem(const std::string&) const override { return nullptr; }
    DiskItemPtr getDiskItem(const std::string& n) const override { return n == disk->BsdName ? disk : nullptr; }
};

// The folder panel answers the test's folder; every other question is answered yes.
struct FolderDialogs : RecoveryDialogs {
    std::deque<std::string> folders;
    int finishes = 0, asked = 0, confirms = 0;
    bool pauseAnswer = true, confirmAnswer = true;
    RecoveryReport last;
    bool askRecoverWhileScanning() override
    {
        ++asked;
        return pauseAnswer;
    }
    bool confirmRecovery(uint64_t, bool& createFolders) override
    {
        ++confirms;
        createFolders = true;
        return confirmAnswer;
    }
    std::optional<std::string> chooseTargetFolder() override
    {
        if (folders.empty())
            return std::nullopt;
        std::string f = folders.front();
        folders.pop_front();
        return f;
    }
    void refuseTarget(TargetVolumeCheck::Verdict) override {}
    bool warnSameVolume() override { return true; }
    bool showFinishReport(const RecoveryReport& r) override
    {
        ++finishes;
        last = r;
        return false;
    }
};

// The save question is answered yes and the save panel names the test's file.
struct SavePanel : ScanRecordSaveDialogs {
    std::string path;
    int asked = 0;
    bool askSaveWhileScanning(QWidget*) override
    {
        ++asked;
        return true;
    }
    std::optional<std::string> chooseSavePath(QWidget*, const std::string&) override { return path; }
};

class MainWindowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellTestApp();
        NSLanguageText::shareInstance().LoadLanguageTextData(0);
        platform::setMainQueue(&mainQueue);
        platform::setHooks(&hooks);
        auto d = std::make_unique<FolderDialogs>();
        dialogs = d.get();
        window = new NSRecvoeryFileWindow();
        notes = std::make_unique<IOScanNotesWindow>();
        command = std::make_unique<RecoveryCommand>(std::move(d), window);
        command->setUsageSink([](const UsageEvent&) {});
        command->setOpenFolder([](const std::string&) { return true; });
    }
    void TearDown() override
    {
        notes->waitUntilEnded();
        if (host)
            host->head()->core().StopConfirmed();
        ScanManager::shareInstance().waitForScanEnd();
        window->stopForQuit(std::chrono::seconds(10));
        host.reset();
        notes.reset();
        command.reset();
        delete window;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
        ScanManager& sm = ScanManager::shareInstance();
        sm.setKnownDiskLookup(nullptr);
        sm.setDiskItem(nullptr);
        platform::clearDevicePathOverrides();
        platform::setHooks(nullptr);
        platform::setMainQueue(nullptr);
    }

    // A disk record for the image as disk detection would make it; kind "Disk" for a whole disk.
    bool attach(const std::string& image, const std::string& bsdName, const std::string& kind,
                std::string path = std::string())
    {
        if (path.empty())
            path = testsupport::unpackImage(image);
        if (path.empty())
            return false;
        DiskItemPtr d = imageDiskRecord(bsdName, path, "Image " + image, "Image");
        if (!kind.empty())
            d->VolumeKind = kind;
        table.disk = d;
        showHost(table, bsdName);
        return true;
    }

    void showHost(const DiskTable& disks, const std::string& bsdName)
    {
        ScanManager& sm = ScanManager::shareInstance();
        sm.setScannerRegistry(nullptr);
        sm.setKnownDiskLookup([bsdName](const std::string& name) { return name == bsdName; });
        host = std::make_unique<ViewController>(disks, makeScanManagerSource());
        host->setRecoveryCommand(command.get());
        host->setScanNotesWindow(notes.get());
        auto panel = std::make_unique<SavePanel>();
        savePanel = panel.get();
        savePanel->path = records.file("scan.dat");
        host->resultPage()->setSaveDialogs(std::move(panel));
        host->setImportPanel([this] { return std::optional<QUrl>(QUrl::fromLocalFile(QString::fromStdString(records.file("scan.dat")))); });
        host->head()->core().setRecordPathFor([this](const std::string& name) { return records.file(name); });
        host->resize(ViewController::kWidth, ViewController::kHeight);
        host->show();
    }

    // Clicks the row of the disk list that shows the volume's name.
    QTreeWidgetItem* chooseTheDisk(const DiskItemPtr& disk)
    {
        host->diskStep()->LoadSelectDiskData();
        QTreeWidget* tree = host->diskStep()->DiskSelectOutlineView();
        QTreeWidgetItem* row = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0).toStdString() == disk->VolumeName) {
                row = *it;
                tree->setCurrentItem(row);
            }
        EXPECT_EQ(host->diskStep()->getSelectDiskItem(), disk);
        return row;
    }
    void chooseTheDisk() { ASSERT_NE(chooseTheDisk(table.disk), nullptr); }

    // Runs the scan to its end and selects every file of the tree the page shows first: in the
    // type tree by clicking "All" and the select-all box, in the others by each root's check box.
    size_t scanAndSelectAll(int64_t treeMode)
    {
        EXPECT_EQ(host->e_HomeType(), ViewController::SelectFileType);
        EXPECT_EQ(host->fileTypeStep()->getSelectFileType().size(), FileCategoryNames().size());
        host->NextButtonEvent();
        EXPECT_EQ(host->e_HomeType(), ViewController::Recovery);
        EXPECT_TRUE(host->RecoveryButton()->isVisible());
        EXPECT_EQ(host->RecoveryButton()->text().toStdString(), "Recover");
        // The page is told its language like the steps: its buttons have their texts.
        EXPECT_EQ(host->resultPage()->PathButton()->text().toStdString(), "Path");
        EXPECT_EQ(host->resultPage()->SwitchDeepScanButton()->text().toStdString(), "Deep Scan");
        EXPECT_TRUE(pumpUntil([&] { return host->head()->core().isScanComplete(); }));
        NSViewControllerRecovery* page = host->resultPage();
        EXPECT_TRUE(pumpUntil([&] { return page->state().tree(treeMode) != nullptr; }));
        EXPECT_TRUE(host->BackHomeButton()->isEnabled());
        const auto& tree = page->state().tree(treeMode);
        if (!tree || tree->roots().empty())
            return 0;
        if (treeMode == ResultPageState::TypeTree) {
            page->SelectTreeListEvent(treeMode, tree->roots().front());
            page->SelecAllButton()->click();
        } else {
            for (uint32_t root : tree->roots())
                page->SelectStateEvent(treeMode, root, true);
        }
        return page->state().selection().size();
    }

    void deletedFileRun(const std::string& image);
    // The deleted-file scan of the chosen volume, its path tree recovered: every deleted file of
    // the image's manifest that is whole on the image comes back byte for byte.
    void scanAndRecoverDeletedFiles(const std::string& image);

    RecoveryReport recoverInto(const std::string& folder)
    {
        dialogs->folders = {folder};
        const int before = dialogs->finishes;
        host->RecoveryButton()->click();
        EXPECT_TRUE(pumpUntil([&] { return dialogs->finishes == before + 1; }));
        return dialogs->last;
    }

    // Saves through the save button and waits for the record window to end.
    std::optional<ScanResumeRecord> saveTheScan()
    {
        host->SaveScanButton()->click();
        notes->waitUntilEnded();
        return readScanRecord(records.file("scan.dat"));
    }

    QtMainQueue mainQueue;
    AppInterfaceHooks hooks;
    std::unique_ptr<IOScanNotesWindow> notes;
    SavePanel* savePanel = nullptr;
    OneDiskTable table;
    FolderDialogs* dialogs = nullptr;
    NSRecvoeryFileWindow* window = nullptr;
    std::unique_ptr<RecoveryCommand> command;
    std::unique_ptr<ViewController> host;
    testsupport::TempDir records;
};

TEST_F(MainWindowEndToEnd, DeepScanOfAWholeDiskRecoversEveryPicture)
{
    if (!attach("deepscan", "velmore2edeep", "Disk"))
        GTEST_SKIP() << "deepscan is not in testdata/images";
    chooseTheDisk();
    host->NextButtonEvent(); // a whole disk offers only the deep scan
    ASSERT_EQ(host->scanModeStep()->getScanMode(), 1);
    const size_t selected = scanAndSelectAll(ResultPageState::TypeTree);

    std::multiset<std::pair<uint64_t, uint32_t>> want;
    for (const auto& e : testsupport::readManifest("deepscan"))
        want.insert({e.size, e.crc32});
    ASSERT_EQ(selected, want.size());
    EXPECT_NE(host->resultPage()->promptText().toStdString().find(std::to_string(want.size())), std::string::npos);

    testsupport::TempDir out;
    const RecoveryReport report = recoverInto(out.path());
    EXPECT_EQ(report.written, want.size());
    EXPECT_EQ(report.failed, 0u);
    EXPECT_EQ(filesBelow(out.path()), want);
}

// The recover button while the scan runs: the user is asked first, and only a yes pauses it.
TEST_F(MainWindowEndToEnd, RecoveringWhileTheScanRunsAsksToPauseIt)
{
    const std::string small = testsupport::unpackImage("deepscan");
    if (small.empty())
        GTEST_SKIP() << "deepscan is not in testdata/images";
    // The pictures at the start of a medium of a few zero gigabytes, so the scan is still running.
    testsupport::TempDir media;
    const std::string big = media.file("big.img");
    std::filesystem::copy_file(small, big);
    std::filesystem::resize_file(big, 4ull << 30);
    ASSERT_TRUE(attach("deepscan", "velmore2erunning", "Disk", big));
    chooseTheDisk();
    host->NextButtonEvent();
    host->NextButtonEvent();
    NSViewControllerRecovery* page = host->resultPage();
    RecoveryHeadController& head = host->head()->core();
    ASSERT_TRUE(pumpUntil([&] {
        const auto& t = page->state().tree(ResultPageState::TypeTree);
        return head.isScanComplete() || (t && !t->files().empty());
    }));
    if (head.isScanComplete())
        GTEST_SKIP() << "the scan ended before the test could act";
    const auto& tree = page->state().tree(ResultPageState::TypeTree);
    page->SelectTreeListEvent(ResultPageState::TypeTree, tree->roots().front());
    page->SelecAllButton()->click();
    ASSERT_GT(page->state().selection().size(), 0u);

    dialogs->pauseAnswer = false;
    host->RecoveryButton()->click();
    EXPECT_EQ(dialogs->asked, 1);
    EXPECT_EQ(dialogs->confirms, 0);
    EXPECT_FALSE(host->head()->StartBt()->isVisibleTo(host.get()));
    EXPECT_FALSE(ScanManager::shareInstance().isPause());

    dialogs->pauseAnswer = true;
    dialogs->confirmAnswer = false;
    host->RecoveryButton()->click();
    EXPECT_EQ(dialogs->asked, 2);
    EXPECT_EQ(dialogs->confirms, 1);
    EXPECT_TRUE(host->head()->StartBt()->isVisibleTo(host.get()));
    EXPECT_TRUE(ScanManager::shareInstance().isPause());
    EXPECT_FALSE(head.isScanComplete());

    // Paused, the next press goes straight to the confirmation.
    host->RecoveryButton()->click();
    EXPECT_EQ(dialogs->asked, 2);
    EXPECT_EQ(dialogs->confirms, 2);
}

// The window closed while the scan runs: the scan ends with it, before its delegate is gone.
TEST_F(MainWindowEndToEnd, ClosingTheWindowDuringAScanEndsTheScan)
{
    const std::string small = testsupport::unpackImage("deepscan");
    if (small.empty())
        GTEST_SKIP() << "deepscan is not in testdata/images";
    testsupport::TempDir media;
    const std::string big = media.file("big.img");
    std::filesystem::copy_file(small, big);
    std::filesystem::resize_file(big, 4ull << 30);
    ASSERT_TRUE(attach("deepscan", "velmore2eclose", "Disk", big));
    chooseTheDisk();
    host->NextButtonEvent();
    host->NextButtonEvent();
    ASSERT_TRUE(pumpUntil([&] { return host->head()->core().getScanCurrentPost() > 0; }));
    EXPECT_FALSE(host->head()->core().isScanComplete());
    host->head()->core().Pause();
    host.reset();
    // Nothing is left running that could call the closed window.
    EXPECT_TRUE(ScanManager::shareInstance().isStop());
    EXPECT_FALSE(ScanManager::shareInstance().isPause());
    QApplication::processEvents();
}

// The deleted-file scan of a volume image through the wizard, every file of the path tree
// recovered; the deleted files that are whole on the image come back byte for byte.
void MainWindowEndToEnd::deletedFileRun(const std::string& image)
{
    if (!attach(image, "velmore2e" + image, ""))
        GTEST_SKIP() << image << " is not in testdata/images";
    ASSERT_TRUE(ScanManager::isDeleteScan(table.disk->VolumeKind)) << table.disk->VolumeKind;
    chooseTheDisk();
    scanAndRecoverDeletedFiles(image);
}

void MainWindowEndToEnd::scanAndRecoverDeletedFiles(const std::string& image)
{
    host->NextButtonEvent();
    ASSERT_EQ(host->e_HomeType(), ViewController::DiskScanMode);
    ASSERT_EQ(host->scanModeStep()->getScanMode(), 0);
    host->NextButtonEvent();
    const size_t selected = scanAndSelectAll(ResultPageState::PathTree);
    ASSERT_GT(selected, 0u);

    testsupport::TempDir out;
    const RecoveryReport report = recoverInto(out.path());
    EXPECT_EQ(report.handled, selected);
    const auto got = filesBelow(out.path());
    const auto whole = intactDeletedFiles(image);
    for (const auto& e : whole)
        EXPECT_GE(got.count({e.size, e.crc32}), 1u) << e.path;
    EXPECT_FALSE(whole.empty());
}

TEST_F(MainWindowEndToEnd, DeletedFileScanOfAFat32VolumeRecoversTheDeletedFiles)
{
    deletedFileRun("fat32_basic");
}

TEST_F(MainWindowEndToEnd, DeletedFileScanOfAnNtfsVolumeRecoversTheDeletedFiles)
{
    deletedFileRun("ntfs_basic");
}

// A partition image attached to a loop device as the README says, found by disk detection on this
// machine: it is listed as the volume it holds, offered that volume's scans, and a deleted-file
// scan of it gives back its deleted files.
TEST_F(MainWindowEndToEnd, LoopAttachedPartitionImagesAreVolumesWhoseFilesComeBack)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "attaching a loop device needs root";
    const struct {
        const char* image;
        const char* label;
        const char* typeText;
    } rows[] = {
        {"ntfs_basic", "VELMOR_NTFS", "NTFS"},
        {"fat32_basic", "VELMOR_F32", "MS-DOS (FAT32)"},
        {"fat16_basic", "VELMOR_F16", "MSDOS"},
        {"exfat_basic", "VELMOR_EXF", "EXFAT"},
    };
    // Held before any manager listens: other tests' loop devices would come and go meanwhile.
    testsupport::LoopDeviceLock loopLock;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.image);
        const std::string path = testsupport::unpackImage(row.image);
        ASSERT_FALSE(path.empty());
        const testsupport::LoopDevice loop(path);
        const std::string name = loop.name();
        if (name.empty())
            GTEST_SKIP() << "cannot attach a loop device here";
        {
            DiskManager manager(makeLinuxDiskSource());
            manager.detection();
            ASSERT_TRUE(pumpUntil([&] { return manager.getDiskItem(name) != nullptr; }));
            const DiskItemPtr disk = manager.getDiskItem(name);
            EXPECT_EQ(disk->VolumeName, row.label);
            const DiskManagerTable disks(manager);
            showHost(disks, name);
            QTreeWidgetItem* listed = chooseTheDisk(disk);
            ASSERT_NE(listed, nullptr);
            EXPECT_EQ(listed->parent(), nullptr) << "a row of its own";
            EXPECT_EQ(listed->text(1).toStdString(), row.typeText);
            EXPECT_TRUE(host->diskStep()->showsScanModeSlot());
            host->NextButtonEvent();
            ASSERT_EQ(host->e_HomeType(), ViewController::DiskScanMode);
            EXPECT_EQ(host->scanModeStep()->offeredModes(), (std::vector<int64_t>{0, 1, 2}));
            host->BackHomeButtonEvent(); // the disk step lists the disks anew when it is shown again
            ASSERT_NE(chooseTheDisk(disk), nullptr);
            scanAndRecoverDeletedFiles(row.image);
            host->head()->core().StopConfirmed();
            ScanManager::shareInstance().waitForScanEnd();
            host.reset();
        }
    }
}

TEST_F(MainWindowEndToEnd, TheSwitchTurnsADeletedFileScanIntoADeepScan)
{
    if (!attach("fat32_basic", "velmore2eswitch", ""))
        GTEST_SKIP() << "fat32_basic is not in testdata/images";
    chooseTheDisk();
    host->NextButtonEvent();
    host->NextButtonEvent();
    ASSERT_GT(scanAndSelectAll(ResultPageState::PathTree), 0u);
    NSViewControllerRecovery* page = host->resultPage();
    ASSERT_TRUE(page->SwitchDeepScanButton()->isVisible());
    page->SwitchDeepScanButton()->click();
    EXPECT_FALSE(host->BackHomeButton()->isEnabled());
    EXPECT_EQ(host->head()->core().ScanMode(), 1);
    EXPECT_EQ(page->state().scanMode(), 1);
    // Nothing the deleted-file scan found stays selected.
    EXPECT_EQ(page->state().selection().size(), 0u);
    EXPECT_FALSE(page->SwitchDeepScanButton()->isVisible());
    EXPECT_FALSE(page->PathButton()->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return host->head()->core().isScanComplete() && host->BackHomeButton()->isEnabled(); }));
    EXPECT_EQ(page->state().tree(ResultPageState::PathTree), nullptr);
    // The medium holds no file a signature knows: the deep scan finds nothing, and the recover
    // button says so.
    host->RecoveryButton()->click();
    EXPECT_EQ(dialogs->finishes, 0);
    int alerts = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SelectRecoverFile" && w->isVisible())
            ++alerts;
    EXPECT_EQ(alerts, 1);
}

// A finished scan saved from the result step, then loaded from the disk step: the result step
// shows the same files as a finished scan.
TEST_F(MainWindowEndToEnd, ASavedScanIsLoadedBackOntoTheResultStep)
{
    if (!attach("ntfs_basic", "velmore2esave", ""))
        GTEST_SKIP() << "ntfs_basic is not in testdata/images";
    chooseTheDisk();
    host->NextButtonEvent();
    host->NextButtonEvent();
    const size_t found = scanAndSelectAll(ResultPageState::PathTree);
    ASSERT_GT(found, 0u);
    EXPECT_EQ(host->SaveScanButton()->text().toStdString(), "Save Scan");
    const auto record = saveTheScan();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ScanData.size(), found);
    EXPECT_EQ(record->DiskInfo.at("ScanCurrentPost"), "0");
    EXPECT_EQ(savePanel->asked, 0);

    host->BackHomeButtonEvent();
    ASSERT_EQ(host->e_HomeType(), ViewController::SelectDisk);
    EXPECT_EQ(host->SaveScanButton()->text().toStdString(), "Load Scan");
    host->SaveScanButton()->click();
    EXPECT_FALSE(host->SaveScanButton()->isEnabled());
    notes->waitUntilEnded();
    EXPECT_TRUE(host->SaveScanButton()->isEnabled());
    ASSERT_EQ(host->e_HomeType(), ViewController::Recovery);
    NSViewControllerRecovery* page = host->resultPage();
    EXPECT_EQ(page->state().scanMode(), 0);
    EXPECT_EQ(page->state().treeMode(), ResultPageState::PathTree);
    EXPECT_EQ(page->state().allFiles().size(), found);
    EXPECT_TRUE(host->head()->core().isScanComplete());
    EXPECT_TRUE(host->BackHomeButton()->isEnabled());
    EXPECT_EQ(host->chosenDisk(), table.disk);
}

// A deep scan saved while it runs, over a medium with the pictures at its start and again near
// its end: loaded again, the scan goes on from the saved position, finds the second set and
// lists none of the first set twice.
TEST_F(MainWindowEndToEnd, AContinuedDeepScanGoesOnFromTheSavedPosition)
{
    const std::string small = testsupport::unpackImage("deepscan");
    if (small.empty())
        GTEST_SKIP() << "deepscan is not in testdata/images";
    testsupport::TempDir media;
    const std::string big = media.file("twice.img");
    const uint64_t second = 1400ull << 20;
    {
        std::ifstream in(small, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream out(big, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.seekp(static_cast<std::streamoff>(second));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::resize_file(big, 1536ull << 20);
    ASSERT_TRUE(attach("deepscan", "velmore2eresume", "Disk", big));
    const size_t perCopy = testsupport::readManifest("deepscan").size();
    chooseTheDisk();
    host->NextButtonEvent();
    host->NextButtonEvent();
    RecoveryHeadController& head = host->head()->core();
    ASSERT_TRUE(pumpUntil([&] { return head.isScanComplete() || head.getScanResumePost() > 0; }));
    const auto record = saveTheScan();
    ASSERT_TRUE(record);
    const uint64_t position = std::stoull(record->DiskInfo.at("ScanCurrentPost"));
    if (head.isScanComplete() || position == 0 || position >= second)
        GTEST_SKIP() << "the scan got past the second set before the test could save it";
    EXPECT_EQ(savePanel->asked, 1);
    EXPECT_EQ(record->ScanData.size(), perCopy);
    head.StopConfirmed();
    ASSERT_TRUE(pumpUntil([&] { return head.isScanComplete() && host->BackHomeButton()->isEnabled(); }));

    host->BackHomeButtonEvent();
    host->SaveScanButton()->click();
    notes->waitUntilEnded();
    ASSERT_EQ(host->e_HomeType(), ViewController::Recovery);
    EXPECT_EQ(ScanManager::shareInstance().lScanCurrentoffset(), static_cast<int64_t>(position));
    EXPECT_FALSE(host->BackHomeButton()->isEnabled());
    ASSERT_TRUE(pumpUntil([&] { return head.isScanComplete() && host->BackHomeButton()->isEnabled(); }, 120000));
    const auto& tree = host->resultPage()->state().tree(ResultPageState::TypeTree);
    ASSERT_TRUE(tree);
    std::set<uint64_t> starts;
    size_t late = 0;
    for (const NSFileData* f : tree->files()) {
        ASSERT_TRUE(f->_DeepScanFile);
        const uint64_t at = f->_DeepScanFile->Base + f->_DeepScanFile->Offset;
        EXPECT_TRUE(starts.insert(at).second) << at;
        late += at >= second;
    }
    EXPECT_EQ(starts.size(), 2 * perCopy);
    EXPECT_EQ(late, perCopy);
    // The continued scan keeps recording into the adopted resume record.
    const auto resumed = head.resumeRecord();
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->ScanData.size(), 2 * perCopy);
}

} // namespace
