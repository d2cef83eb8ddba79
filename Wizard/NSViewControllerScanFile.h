// The older scan page: text lines, a progress indicator and the remaining time, no result
// trees. The step frame keeps it as a page, but the scans of the program are started and
// followed by the result page's header; nothing opens this page's own start operations.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <mutex>

#include "ScanLib/ScanDelegates.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/core/RecoveryHeadController.h"

// The recovery mode of the page's second start.
struct RecoveryMode {
    int64_t value = 0;
};

class NSViewControllerScanFile : public QWidget, public DeletedFileDelegate, public SuperRecoverDelegate {
    Q_OBJECT
public:
    // Becomes the coordinator's delegate as it is made, as the page did when its view loaded;
    // the header takes the delegates back before each of its starts.
    explicit NSViewControllerScanFile(std::unique_ptr<ScanSource> source = nullptr, QWidget* parent = nullptr);
    ~NSViewControllerScanFile() override;

    void ClearData() {}
    // Starts a scan of the disk: mode 0 deleted files, 2 a formatted partition, any other a deep
    // scan of the whole medium; the texts and the 0.1 s and 1.0 s timers follow it.
    void StartSearchFile(const DiskItemPtr& disk, int64_t mode, const std::vector<std::string>& categories);
    // The same by recovery mode: above 4 a deep scan, 2 a deleted-file scan, any other no scan.
    void StartSearchFile(const DiskItemPtr& disk, RecoveryMode recoveryMode, const std::vector<std::string>& categories);
    void StopSearch();
    // Shows the texts the callbacks wrote since the last tick; stops both timers once the scan
    // has ended.
    void UpdataSearchProgress();
    // Counts a second and shows the remaining time from the indicator's value and maximum.
    void SearchTime();

    void scanProgress(uint64_t done, uint64_t total, const std::string& dir) override;
    void addDeletedFile(const DeletedFilePtr& file) override;
    void scanComplete() override { m_isStopSearch = true; }
    void deepScanBytes(uint64_t done, uint64_t total, uint64_t findFileCount) override;
    void deepScanFile(const DeepScanFilePtr&) override {}
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
    void deepThreadCancel() override {}

    int32_t ScanFileNum() const { return m_scanFileNum; }
    int32_t ScanFileNotNum() const { return m_scanFileNotNum; }
    int32_t ScanTimeSeconds() const { return m_scanTimeSeconds; }
    bool isTiming() const { return m_timerSearch.isActive() || m_timerUpdata.isActive(); }
    QLabel* ScanFileText() const { return m_scanFileText; }
    QLabel* FindFileText() const { return m_findFileText; }
    QLabel* ScanTimeText() const { return m_scanTimeText; }
    QProgressBar* ScanProgressIndicator() const { return m_indicator; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void beginScan(const DiskItemPtr& disk, const std::vector<std::string>& categories, const char* findKey);
    void startTimers();
    void UpdateViewDarkAqua();

    std::unique_ptr<ScanSource> m_source;
    QLabel* m_scanFileText;
    QLabel* m_findFileText;
    QLabel* m_scanTimeText;
    QProgressBar* m_indicator;
    QTimer m_timerUpdata;
    QTimer m_timerSearch;
    std::mutex m_lock; // the two texts
    std::string m_chScanText, m_chFindText;
    DiskItemPtr m_scanDisk;
    int64_t m_scanMode = 0;
    ScanFileTypeFilter m_filter; // built before a scan, then only read
    std::atomic<int32_t> m_scanFileNum{0}, m_scanFileNotNum{0};
    int32_t m_scanTimeSeconds = 0;
    std::atomic<uint64_t> m_progressValue{0}, m_progressMax{0};
    std::atomic<bool> m_isStopSearch{false};
};
