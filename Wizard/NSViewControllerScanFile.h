// The older scan page: text lines and a progress indicator, no result trees. The step frame
// keeps it as a page, but scans are followed by the result page's header.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <mutex>

#include "ScanLib/ScanDelegates.h"
#include "Wizard/core/FileCategories.h"

class NSViewControllerScanFile : public QWidget, public DeletedFileDelegate, public SuperRecoverDelegate {
    Q_OBJECT
public:
    explicit NSViewControllerScanFile(QWidget* parent = nullptr);
    void ClearData() {}
    // Shows the texts the callbacks wrote since the last tick (every 0.1 s while a scan runs).
    void UpdataSearchProgress();
    // Fills the texts for a scan of that disk and starts the 0.1 s updates; the scan itself is
    // started and followed by the result page's header.
    void StartSearchFile(const DiskItemPtr& disk, int64_t mode, const std::vector<std::string>& categories);

    void scanProgress(uint64_t done, uint64_t total, const std::string& dir) override;
    void addDeletedFile(const DeletedFilePtr& file) override;
    void scanComplete() override { m_isStopSearch = true; }
    void deepScanBytes(uint64_t done, uint64_t total, uint64_t findFileCount) override;
    void deepScanFile(const DeepScanFilePtr&) override {}
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}

    int32_t ScanFileNum() const { return m_scanFileNum; }
    int32_t ScanFileNotNum() const { return m_scanFileNotNum; }
    QLabel* ScanFileText() const { return m_scanFileText; }

private:
    QLabel* m_scanFileText;
    QLabel* m_findFileText;
    QLabel* m_scanTimeText;
    QProgressBar* m_indicator;
    QTimer m_timerUpdata;
    std::mutex m_lock; // the two texts
    std::string m_chScanText, m_chFindText;
    DiskItemPtr m_scanDisk;
    int64_t m_scanMode = 0;
    ScanFileTypeFilter m_filter; // built before a scan, then only read
    std::atomic<int32_t> m_scanFileNum{0}, m_scanFileNotNum{0};
    std::atomic<uint64_t> m_progressValue{0}, m_progressMax{0};
    std::atomic<bool> m_isStopSearch{false};
};
