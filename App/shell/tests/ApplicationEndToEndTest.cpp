// The program as main runs it, on the offscreen platform: its start-up, the first-run guide, the
// main window, the real scan coordinator over a committed image attached through the device seam,
// the result page, the recover command with its own message boxes and folder panel, the
// recovery window and the engine's writers, and the termination. Only the disk detection (which
// files the image instead of listening to the system), the log redirection (which would take the
// test program's output) and the report server (a local one) stand in for the machine's. The
// recovered files must be the image's deleted files, byte for byte.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <filesystem>
#include <set>

#include "App/Configuration.h"
#include "App/NSLanguageText.h"
#include "App/shell/AppServices.h"
#include "App/shell/ApplicationRun.h"
#include "App/shell/ViewController.h"
#include "App/shell/tests/ImageDisks.h"
#include "App/shell/tests/ShellTestApp.h"
#include "DiskLib/DiskManager.h"
#include "DiskLib/NSVirtualDiskManage.h"
#include "Results/IOScanNotesWindow.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/recovery/RecoveryJob.h"
#include "ScanLib/ScanManager.h"
#include "SyncSource/UserActionAnalysis/NSGuideView.h"
#include "SyncSource/UserActionAnalysis/tests/ReportDecryption.h"
#include "SyncSource/UserActionAnalysis/tests/TestReportServer.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"
#include "Wizard/NSViewRecoveryHead.h"
#include "platform/RawDevice.h"

namespace {

// The program's own services, but the disks are the test's, the reports go to the local server
// and the output stays where the test program's is.
struct TestMachine : SystemAppServices {
    std::string reportHost;
    std::vector<std::pair<std::string, DiskItemPtr>> disks;
    void SetDomainName(const std::string&) override { SystemAppServices::SetDomainName(reportHost); }
    void redirectNSlogToDocumentFolder() override {}
    void detection() override
    {
        for (const auto& [name, disk] : disks)
            DiskManager::shareInstance().addDisk(disk, name);
    }
};

// The codes of the usage events in the reports the server received at one endpoint.
std::vector<std::string> reportsAt(const TestReportServer& server, const std::string& endpoint, const std::string& key)
{
    std::vector<std::string> out;
    for (const ReceivedRequest& r : server.received())
        if (r.path == "/" + endpoint)
            out.push_back(decryptedReport(r.body, key));
    return out;
}

TEST(Application, RunsFromTheGuideThroughAScanToTheRecoveredFiles)
{
    for (const char* v : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::unsetenv(v);
    prepareApplication(shellTestApp());
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    const std::string image = testsupport::unpackImage("ntfs_basic");
    if (image.empty())
        GTEST_SKIP() << "ntfs_basic is not in testdata/images";

    TestReportServer server;
    server.answer(200, "1");
    TestMachine machine;
    machine.reportHost = server.host();
    const DiskItemPtr disk = imageDiskRecord("velmorapp1", image, "Image velmorapp1", "Image of velmorapp1");
    machine.disks.push_back({disk->BsdName, disk});
    Configuration& settings = Configuration::shareInstance();
    DiskManager& watcher = DiskManager::shareInstance();
    const DiskManagerTable table(watcher);
    testsupport::TempDir out;
    std::string finishText;
    {
        ApplicationRun run(settings, machine, table, &watcher);
        run.launch();

        // A first start: the guide, the install and activity reports, the scratch folder.
        EXPECT_EQ(settings.ReadData("UploadException"), "1");
        EXPECT_TRUE(std::filesystem::is_directory(NSVirtualDiskManage::shareInstance().VirtualDiskPath()));
        const std::string key = settings.BundleValue("ReportKey");
        const std::vector<std::string> start = reportsAt(server, "action.ashx", key);
        ASSERT_EQ(start.size(), 2u);
        EXPECT_NE(start[0].find("\"TypeId\" : 1"), std::string::npos) << start[0];
        EXPECT_NE(start[1].find("\"TypeId\" : 3"), std::string::npos) << start[1];
        ASSERT_TRUE(run.mainView().guideWindow());
        EXPECT_TRUE(run.mainView().guideWindow()->isVisible());
        EXPECT_EQ(ViewController::shareInstance(), nullptr);
        NSGuideView::shareInstance()->GuidePC_Bt()->click();
        ViewController* vc = ViewController::shareInstance();
        ASSERT_NE(vc, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return !run.mainView().guideWindow()->isVisible(); }));
        EXPECT_TRUE(run.mainView().mainWindow()->isVisible());
        EXPECT_FALSE(settings.isGuide());

        // The disk list fills a second after the step shows; the image is listed.
        QTreeWidget* list = vc->diskStep()->DiskSelectOutlineView();
        QTreeWidgetItem* row = nullptr;
        ASSERT_TRUE(pumpUntil([&] {
            for (QTreeWidgetItemIterator it(list); *it; ++it)
                if ((*it)->text(0).toStdString() == disk->VolumeName)
                    row = *it;
            return row != nullptr;
        }));
        list->setCurrentItem(row);
        vc->NextButton()->click();
        ASSERT_EQ(vc->e_HomeType(), ViewController::DiskScanMode);
        vc->NextButton()->click();
        ASSERT_EQ(vc->e_HomeType(), ViewController::SelectFileType);
        EXPECT_EQ(vc->NextButton()->text().toStdString(), "Scan");
        vc->NextButton()->click();
        ASSERT_EQ(vc->e_HomeType(), ViewController::Recovery);
        ASSERT_TRUE(pumpUntil([&] { return vc->head()->core().isScanComplete() && vc->BackHomeButton()->isEnabled(); }));
        NSViewControllerRecovery* page = vc->resultPage();
        ASSERT_TRUE(pumpUntil([&] { return page->state().tree(ResultPageState::PathTree) != nullptr; }));
        for (uint32_t root : page->state().tree(ResultPageState::PathTree)->roots())
            page->SelectStateEvent(ResultPageState::PathTree, root, true);
        const size_t selected = page->state().selection().size();
        ASSERT_GT(selected, 0u);

        // The recover command's own boxes and panel, answered as a user would: yes to the
        // question, the test's folder in the panel, and no thanks to opening it at the end.
        QTimer answer;
        answer.setInterval(30);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* panel = qobject_cast<QFileDialog*>(modal)) {
                // Only ever the test's folder: anything else is refused, nothing written.
                const QString folder = QString::fromStdString(out.path());
                panel->setDirectory(folder);
                const bool ours = panel->selectedFiles().value(0) == folder;
                QMetaObject::invokeMethod(panel, ours ? "accept" : "reject");
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                const bool finished = box->informativeText().startsWith("Recovery finished");
                if (finished)
                    finishText = box->informativeText().toStdString();
                box->buttons().at(finished ? 1 : 0)->click();
            }
        });
        answer.start();
        vc->RecoveryButton()->click();
        ASSERT_TRUE(pumpUntil([&] { return !finishText.empty(); }, 60000));
        answer.stop();

        // The main window closed: the run ends and the program terminates.
        run.mainView().mainWindow()->close();
        EXPECT_EQ(settings.ReadData("UploadException"), "0");
        run.delegate().applicationWillTerminate();
        EXPECT_TRUE(run.delegate().threadsEnded());
        EXPECT_FALSE(std::filesystem::exists(NSVirtualDiskManage::shareInstance().VirtualDiskPath()));
        const std::vector<std::string> events = reportsAt(server, "event.ashx", key);
        ASSERT_EQ(events.size(), 1u);
        for (const char* code : {"OnRecoverFile", "NTFS", "RecoverCount", "RecoverFormat"})
            EXPECT_NE(events[0].find(std::string("\"Code\" : \"") + code + "\""), std::string::npos) << code;
    }
    EXPECT_NE(finishText.find(out.path()), std::string::npos) << finishText;
    const auto got = filesBelow(out.path());
    const auto whole = intactDeletedFiles("ntfs_basic");
    for (const auto& e : whole)
        EXPECT_GE(got.count({e.size, e.crc32}), 1u) << e.path;
    EXPECT_FALSE(whole.empty());
    DiskManager::shareInstance().removeDisk(disk->BsdName);
    platform::clearDevicePathOverrides();
}

// Writers that report each file and then hold it until released, whatever the stop says.
struct HeldWriters : RecoveryWriters {
    std::atomic<bool>* release;
    std::atomic<int>* started;
    HeldWriters(std::atomic<bool>* r, std::atomic<int>* s) : release(r), started(s) {}
    bool hold()
    {
        ++*started;
        while (!*release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return true;
    }
    bool writeDeleted(const DeletedFilePtr&, const DiskItemPtr&, int, const std::string&, int&) override { return hold(); }
    bool writeDeep(const DeepScanFilePtr&, const std::string&, int, const std::string&, int&) override { return hold(); }
};

// At exit a running deep scan and a recovery are told to stop and waited for, at most the wait:
// a writer still holding its file makes the wait end in time and answer that one still runs;
// once it lets go, everything has ended.
TEST(Application, AtExitTheWorkersAreStoppedWithinTheWait)
{
    shellTestApp();
    const std::string small = testsupport::unpackImage("deepscan");
    if (small.empty())
        GTEST_SKIP() << "deepscan is not in testdata/images";
    testsupport::TempDir media;
    const std::string big = media.file("big.img");
    std::filesystem::copy_file(small, big);
    std::filesystem::resize_file(big, 4ull << 30);
    const DiskItemPtr disk = imageDiskRecord("velmorapp2", big, "Image velmorapp2", "Image of velmorapp2");
    disk->VolumeKind = "Disk";
    DiskManager::shareInstance().addDisk(disk, disk->BsdName);
    const DiskManagerTable table(DiskManager::shareInstance());
    auto vc = std::make_unique<ViewController>(table, makeScanManagerSource());
    vc->resultPage()->StartSearchFile(disk, 1, {"IMAGE"}, 0, 0, 0);
    ASSERT_TRUE(pumpUntil([&] { return vc->head()->core().getScanCurrentPost() > 0; }));

    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    NSRecvoeryFileWindow& recovery = NSRecvoeryFileWindow::shareInstance();
    recovery.setWritersFactory([&](RecoverFileDataSource*) { return std::make_shared<HeldWriters>(&release, &started); });
    auto file = std::make_shared<NSFileData>();
    file->FileName = "a.jpg";
    file->_DeepScanFile = std::make_shared<DeepScanFile>();
    testsupport::TempDir out;
    recovery.StartRecoveryFile({file}, out.path(), false, vc.get(), disk);
    // The shared window starts no recovery once it has quit (ctest runs each test on its own).
    if (!recovery.isRecovery())
        GTEST_SKIP() << "an earlier test of this process has quit the recovery window";
    ASSERT_TRUE(pumpUntil([&] { return started > 0; }));

    SystemAppServices services;
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(services.stopRunningThreads(std::chrono::milliseconds(1500)));
    EXPECT_LT(waited.elapsed(), 4000);
    EXPECT_TRUE(ScanManager::shareInstance().isStop());
    release = true;
    EXPECT_TRUE(services.stopRunningThreads(std::chrono::milliseconds(10000)));
    EXPECT_TRUE(ScanManager::shareInstance().waitForScanEnd(std::chrono::milliseconds(0)));
    vc.reset();
    recovery.setWritersFactory([](RecoverFileDataSource* s) { return std::make_shared<EngineRecoveryWriters>(s); });
    DiskManager::shareInstance().removeDisk(disk->BsdName);
    platform::clearDevicePathOverrides();
}

} // namespace
