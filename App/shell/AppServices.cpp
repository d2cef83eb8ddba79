#include "App/shell/AppServices.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>
#include <cstdio>
#include <ctime>

#include "App/shell/LogFile.h"
#include "App/shell/ViewController.h"
#include "DiskLib/DiskManager.h"
#include "DiskLib/NSVirtualDiskManage.h"
#include "Results/IOScanNotesWindow.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/ThumbnailLoader.h"
#include "ScanLib/ScanManager.h"
#include "Wizard/core/RestartWithRights.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"
#include "platform/XdgFolders.h"

void SystemAppServices::activate()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
}

void SystemAppServices::SetDomainName(const std::string& host) { UserActionAnalysis::shareInstance().SetDomainName(host); }
void SystemAppServices::SetOS(const std::string& os) { UserActionAnalysis::shareInstance().SetOS(os); }
void SystemAppServices::SetAppId(int32_t appId) { UserActionAnalysis::shareInstance().SetAppId(appId); }
void SystemAppServices::SetVersion(const std::string& version) { UserActionAnalysis::shareInstance().SetVersion(version); }
void SystemAppServices::SetChannelCode(const std::string& code) { UserActionAnalysis::shareInstance().SetChannelCode(code); }
void SystemAppServices::SetMachineCode(const std::string& code) { UserActionAnalysis::shareInstance().SetMachineCode(code); }
void SystemAppServices::SetReportKey(const std::string& key) { UserActionAnalysis::shareInstance().SetReportKey(key); }

bool SystemAppServices::ProductAction(int32_t type, bool wait)
{
    return UserActionAnalysis::shareInstance().ProductAction(type, wait);
}

bool SystemAppServices::EventAction(bool wait)
{
    return UserActionAnalysis::shareInstance().EventAction(wait);
}

void SystemAppServices::CreatePreviewPath() { NSVirtualDiskManage::shareInstance().CreatePreviewPath(); }
void SystemAppServices::DeleteVirtualDisk() { NSVirtualDiskManage::shareInstance().DeleteVirtualDisk(); }
void SystemAppServices::DeletePreviewPath() { NSVirtualDiskManage::shareInstance().DeletePreviewPath(); }

void SystemAppServices::redirectNSlogToDocumentFolder()
{
    if (platform::applicationSupportFolder().empty())
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    RedirectOutputToLog(ReportLogFolder(), LogFileName(local));
}

void SystemAppServices::log(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void SystemAppServices::detection() { DiskManager::shareInstance().detection(); }

bool SystemAppServices::stopRunningThreads(std::chrono::milliseconds wait)
{
    using namespace std::chrono;
    const steady_clock::time_point deadline = steady_clock::now() + wait;
    const auto left = [deadline] {
        return std::max(milliseconds(0), duration_cast<milliseconds>(deadline - steady_clock::now()));
    };
    ScanManager& scans = ScanManager::shareInstance();
    scans.stop();
    bool ended = true;
    if (ViewController* main = ViewController::shareInstance())
        ended = main->resultPage()->thumbnailLoader()->stopForQuit(left()) && ended;
    ended = NSRecvoeryFileWindow::shareInstance().stopForQuit(left()) && ended;
    ended = IOScanNotesWindow::shareInstance().stopForQuit(left()) && ended;
    // A scan thread may wait for a step of the main thread; it is served while waiting.
    bool scanEnded = scans.waitForScanEnd(milliseconds(0));
    while (!scanEnded && left() > milliseconds(0)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        scanEnded = scans.waitForScanEnd(std::min(left(), milliseconds(20)));
    }
    return ended && scanEnded;
}

void SystemAppServices::openUrl(const QUrl& url)
{
    if (!url.isEmpty())
        QDesktopServices::openUrl(url);
}

void SystemAppServices::launchWithRights(const std::vector<std::string>& argv,
                                         std::function<void(const platform::LaunchResult&)> done)
{
    restartWithRights(argv, std::move(done));
}

void SystemAppServices::exitRun(int status)
{
    QCoreApplication::exit(status);
}
