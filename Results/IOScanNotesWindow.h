// The scan-record window: a small progress window, one for the whole program, that saves the
// current result list into a scan-record file on a thread of its own, or imports such a file on
// another thread, finds the disk it belongs to among the disks present now and hands the rebuilt
// trees to its delegate. The work itself is ScanRecordJobs; this window shows its progress,
// stops it, tells the user what went wrong and runs every delegate step on the main thread.
#pragma once

#include <QUrl>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "Results/core/ResultTrees.h"
#include "ScanLib/FoundFiles.h"
#include "Wizard/core/DiskListRows.h"
#include "Wizard/core/ScanRecordJobs.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The main window's side; every call arrives on the main thread and is optional.
class IOScanNotesWindowDelegate {
public:
    virtual ~IOScanNotesWindowDelegate() = default;
    // A save or an import begins: the save and import button is disabled until the end notice.
    virtual void IOScanNotesStratNotify() {}
    // It has ended, whatever the outcome.
    virtual void IOScanNotesEndNotify() {}
    // An import has finished: show the trees as a finished scan of that disk (or continue it).
    virtual void ImportCompleteNotify(const TreeRoots& filePathData, const TreeRoots& fileTypeData,
                                      const TreeRoots& fileTimeData, int64_t scanMode, const DiskItemPtr& disk,
                                      uint64_t scanCurrentPost, uint64_t startScanPoint, uint64_t endScanPoint,
                                      const std::vector<std::string>& arrType, const ScanResumeRecord& importFileInfo)
    {
    }
};

class IOScanNotesWindow : public QWidget {
    Q_OBJECT
public:
    // Made on first use on the main thread; lives for the whole run of the program.
    static IOScanNotesWindow& shareInstance();

    explicit IOScanNotesWindow(QWidget* parent = nullptr);
    ~IOScanNotesWindow() override;

    // Shows the progress window over the sender's window.
    void showWindow(QWidget* sender);
    // The window is built with the object.
    bool isWindowLoaded() const { return true; }
    void UpdateViewDarkAqua();
    void setDelegate(IOScanNotesWindowDelegate* delegate) { m_delegate = delegate; }
    IOScanNotesWindowDelegate* delegate() const { return m_delegate; }
    // Where an import looks for the record's disk; DiskManager's disks by default.
    void setDiskTable(const DiskTable* table);

    // Main thread. Each answers false and does nothing while a save or an import runs.
    bool SaveScanFileInfo(const std::vector<NSFileDataPtr>& saveData, const DiskItemPtr& disk, int64_t scanMode,
                          const std::string& savePath, uint64_t scanCurrentPost, uint64_t startScanPoint,
                          uint64_t endScanPoint, const std::vector<std::string>& arrType);
    bool ImportScanFileInfo(const QUrl& file);

    void StopButtonEvent();
    // The timer's step: the bar shows the working thread's count.
    void UpdateProgressEvent();

    bool isRunning() const { return m_running; }
    // Waits, serving the main thread's steps, until the running save or import has ended.
    void waitUntilEnded();
    // At quit: the running save or import is told to stop and gets at most the wait, serving the
    // main thread's steps meanwhile; true when its thread has ended.
    bool stopForQuit(std::chrono::milliseconds wait);

    // The last import, kept until the next one.
    const DiskItemPtr& ImportScanDisk() const { return m_import.disk; }

    // Its widgets, for tests.
    QLabel* NavigationBackground() const { return m_NavigationBackground; }
    QLabel* TitleText() const { return m_TitleText; }
    QProgressBar* Progress() const { return m_Progress; }
    QPushButton* StopButton() const { return m_StopButton; }
    QTimer* UpdateProgressTimer() const { return m_UpdateProgressTimer; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void begin(const char* titleKey, int timerMs);
    void SaveThread(ScanRecordSaveRequest request);
    void ImportThread(std::string path, const DiskTable* table);
    // Main-thread steps the threads wait for.
    void onMainThread(const std::function<void()>& step);
    void IOScanNotesEnd();
    void ImportComplete();
    void alert(const char* titleKey);

    QLabel* m_NavigationBackground = nullptr;
    QLabel* m_TitleText = nullptr;
    QProgressBar* m_Progress = nullptr;
    QPushButton* m_StopButton = nullptr;
    QTimer* m_UpdateProgressTimer = nullptr;

    IOScanNotesWindowDelegate* m_delegate = nullptr;
    const DiskTable* m_table = nullptr;
    ScanRecordProgress m_progress;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    ScanRecordImport m_import;
};
