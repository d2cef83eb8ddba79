// The small progress window of a recovery and the owner of the one recovery thread: files done
// out of all, the current file's name and a bar for its bytes, and a stop button. The thread's
// work is RecoveryJob; this window only shows it and hands the report to its delegate.
#pragma once

#include <QWidget>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "Results/recovery/RecoveryJob.h"
#include "Results/recovery/RecoveryThread.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/ScanDelegates.h"

class BottomBarView;
class QLabel;
class QProgressBar;
class QPushButton;

// Receives the end of every recovery, also one that was stopped or whose window was closed.
class NSRecvoeryFileWindowDelegate {
public:
    virtual ~NSRecvoeryFileWindowDelegate() = default;
    virtual void SaveFileFinish(const RecoveryReport& report) = 0;
};

class NSRecvoeryFileWindow : public QWidget, public RecoverFileDataSource {
    Q_OBJECT
public:
    // Made on first use on the main thread; lives for the whole run of the program.
    static NSRecvoeryFileWindow& shareInstance();

    explicit NSRecvoeryFileWindow(QWidget* parent = nullptr);
    ~NSRecvoeryFileWindow() override;

    // Shows the window and starts the recovery thread on a copy of the files. Ignored while a
    // recovery runs.
    void StartRecoveryFile(const std::vector<NSFileDataPtr>& files, const std::string& savePath, bool createFile,
                           QWidget* showId, const DiskItemPtr& disk);
    bool isRecovery() const { return m_isRecovery; }

    // The writers' progress, on the recovery thread.
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string& recvoeryFileName) override;

    void StopRecoveryButton();
    void CloseEvent();
    void UpdateViewDarkAqua();

    // The free path of a name in a folder, as the flat recovery names files.
    static std::string CreatSaveFilePath(const std::string& folder, const std::string& fileName);
    static std::string VerifyFileType(const std::string& extension);

    void setDelegate(NSRecvoeryFileWindowDelegate* delegate) { m_delegate = delegate; }
    NSRecvoeryFileWindowDelegate* delegate() const { return m_delegate; }
    // Stand-in writers for tests; by default the engine's.
    void setWritersFactory(std::function<std::shared_ptr<RecoveryWriters>(RecoverFileDataSource*)> make);

    // At quit: the running recovery stops at its next file; the thread gets at most the wait.
    bool stopForQuit(std::chrono::milliseconds wait = std::chrono::seconds(3));

    // Parts, for tests.
    QPushButton* StopSaveFileButton() const { return m_StopSaveFileButton; }
    QProgressBar* SaveFileProgress() const { return m_SaveFileProgress; }
    QLabel* FileNumShow() const { return m_FileNumShow; }
    QLabel* SaveFileNameText() const { return m_SaveFileNameText; }
    BottomBarView* NavigationBackground() const { return m_NavigationBackground; }
    int64_t nCurrSaveFileNumber() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void showProgress();
    void showName(const QString& text);
    void finish(const RecoveryReport& report);

    BottomBarView* m_NavigationBackground = nullptr;
    QPushButton* m_StopSaveFileButton = nullptr;
    QProgressBar* m_SaveFileProgress = nullptr;
    QLabel* m_FileNumShow = nullptr;
    QLabel* m_SaveFileNameText = nullptr;

    std::atomic<uint64_t> m_nProgressTotal{100};
    std::atomic<uint64_t> m_nProgressCurr{0};
    std::atomic<bool> m_displayQueued{false};
    mutable std::mutex m_nameLock;
    std::string m_strCurrSaveFileName;

    bool m_isRecovery = false;
    bool m_isCreateChildFile = false;
    bool m_quitting = false;
    std::string m_SaveRecoveryPath;
    DiskItemPtr m_DiskItem;
    std::shared_ptr<RecoveryJob> m_job;
    RecoveryThread m_SaveDataThread;
    std::function<std::shared_ptr<RecoveryWriters>(RecoverFileDataSource*)> m_makeWriters;
    NSRecvoeryFileWindowDelegate* m_delegate = nullptr;
};
