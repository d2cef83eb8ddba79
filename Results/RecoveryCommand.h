// The recover command as the result page and the main window call it: the confirmation, the
// folder panel, the target folder checks, the start of the recovery window, the usage report and
// the finish report. The decisions are RecoveryCommandFlow's; this class puts Qt dialogs (or a
// test's stand-ins) behind them.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/recovery/RecoveryCommandFlow.h"
#include "ScanLib/FoundFiles.h"

class QWidget;

// The dialogs of the command as message boxes and a folder panel over a parent window.
class QtRecoveryDialogs : public RecoveryDialogs {
public:
    explicit QtRecoveryDialogs(std::function<QWidget*()> parent) : m_parent(std::move(parent)) {}
    bool askRecoverWhileScanning() override;
    bool confirmRecovery(uint64_t fileCount, bool& createFolders) override;
    std::optional<std::string> chooseTargetFolder() override;
    void refuseTarget(TargetVolumeCheck::Verdict why) override;
    bool warnSameVolume() override;
    bool showFinishReport(const RecoveryReport& report) override;
    void folderNotOpened(const std::string& folder) override;

    // The finish report's text: the folder, the files recovered, then the failures and a full
    // disk when there were any.
    static std::string finishText(const RecoveryReport& report);

private:
    std::function<QWidget*()> m_parent;
};

class RecoveryCommand : public QObject, public NSRecvoeryFileWindowDelegate {
    Q_OBJECT
public:
    static RecoveryCommand& shareInstance();

    // dialogs nullptr: Qt dialogs over the page's window; window nullptr: the shared one.
    explicit RecoveryCommand(std::unique_ptr<RecoveryDialogs> dialogs = nullptr, NSRecvoeryFileWindow* window = nullptr);
    ~RecoveryCommand() override;

    // The recover button of the result page with its selection (in recovery order) and the
    // scanned disk: 0 the confirmation was shown, 1 nothing selected (the main window says so),
    // 5 the user would not pause the running scan.
    int64_t RecoveryEvent(const std::vector<NSFileDataPtr>& selection, const DiskItemPtr& disk, QWidget* page);

    // The scan header's state; by default a scan counts as complete.
    void setScanState(std::function<bool()> isScanComplete, std::function<void()> pause);
    // The selection as it is when the usage report fires; by default the one of the last command.
    void setSelectionSource(std::function<std::vector<NSFileDataPtr>()> source);
    // Where the usage events go; by default UserActionAnalysis.
    void setUsageSink(std::function<void(const UsageEvent&)> sink);
    void setTargetCheck(std::function<TargetVolumeCheck::Verdict(const std::string&, const DiskItem&)> check);
    // Shows the folder in the file manager; false when none could show it.
    void setOpenFolder(std::function<bool(const std::string&)> open);
    // The disk list step's answer for a folder (NO: an NTFS volume that cannot be written),
    // asked before the folder checks; by default every folder passes it.
    void setDiskWritable(std::function<bool(const std::string& path)> isDiskWritable);

    // The main window's checks and the end of a recovery.
    bool CheckSavePathIsDiskPath(const std::string& path);
    void SaveFileFinish(const RecoveryReport& report) override;

    RecoveryCommandFlow& flow() { return *m_flow; }
    NSRecvoeryFileWindow& window() { return *m_window; }

private:
    void AddUserActionRecovery();

    std::unique_ptr<RecoveryDialogs> m_dialogs;
    NSRecvoeryFileWindow* m_window;
    std::unique_ptr<RecoveryCommandFlow> m_flow;
    // The page of the last command; it may be gone before the recovery it started ends.
    QPointer<QWidget> m_page;
    DiskItemPtr m_disk;
    std::vector<NSFileDataPtr> m_lastSelection;
    std::function<bool()> m_isScanComplete;
    std::function<void()> m_pauseScan;
    std::function<std::vector<NSFileDataPtr>()> m_selectionSource;
    std::function<void(const UsageEvent&)> m_usageSink;
    std::function<TargetVolumeCheck::Verdict(const std::string&, const DiskItem&)> m_check;
    std::function<bool(const std::string&)> m_openFolder;
    std::function<bool(const std::string&)> m_isDiskWritable;
};
