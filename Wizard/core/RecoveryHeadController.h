// The logic of the scan header NSViewRecoveryHead: starts one scan on the coordinator, files what
// the scan thread reports into the path, type and time trees under one lock, hands the trees to
// the result page at a limited rate, and follows pause, stop, completion, the switch to a deep
// scan, failures and the deep-scan resume record. Time comes from outside: the widget's timers
// call SearchTime, DeletedScanRefresh and SaveScanRecordTimerEvent, so tests drive the clock.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "Results/core/NSTreeListFile.h"
#include "Results/core/ResultTrees.h"
#include "ScanLib/ScanDelegates.h"
#include "Wizard/core/FileCategories.h"
#include "Wizard/core/ScanResumeRecord.h"

// The operations of the scan coordinator the header uses; ScanManager in the program.
class ScanSource {
public:
    virtual ~ScanSource() = default;
    virtual void setDiskItem(DiskItemPtr disk) = 0;
    virtual void setDelegate(DeletedFileDelegate* delegate) = 0;
    virtual void setDeepScanDelegate(SuperRecoverDelegate* delegate) = 0;
    virtual void start(const std::string& scanPath, bool scanSubDir, const std::string& rootDir) = 0;
    virtual void formattedScan() = 0;
    virtual void deepScan(const std::string& scanPath, const std::vector<std::string>& supportFileType, int64_t lSPoint,
                          int64_t lEPoint, int64_t offset) = 0;
    virtual void stop() = 0;
    virtual void Pause() = 0;
    virtual void Start() = 0;
    // Returns once no scan thread can call the delegates any more.
    virtual void waitForScanEnd() {}
};

// ScanSource on the process's one ScanManager.
std::unique_ptr<ScanSource> makeScanManagerSource();

// "ScanTimeText2" with the time left after seconds of scanning at done of total: hours,
// minutes and seconds, two digits each; 0 when no estimate can be made yet.
std::string RemainingTimeText(int32_t seconds, double done, double total);

// The result page. Both calls arrive on the main thread; RefreshScanFile runs under the header's
// lock, so the page may read the trees freely until it returns, but must not call the header's
// counters or withTrees from inside it (the lock is not recursive).
class NSViewRecoveryHeadDelegate {
public:
    virtual ~NSViewRecoveryHeadDelegate() = default;
    virtual void RefreshScanFile(TreeRoots& filePathData, TreeRoots& fileTypeData, TreeRoots& fileTimeData) = 0;
    virtual void CompleteScanFile() = 0;
};

// What the header shows; the widget draws it.
struct RecoveryHeadDisplay {
    std::string progressText;   // ScanningText
    double barFraction = 0;     // width of the bar as a share of the header
    std::string timeText;       // ScanTimeText
    bool timeTextCentred = true;
    bool scanningTextVisible = true;
    bool pauseVisible = false;
    bool startVisible = false;
    bool stopVisible = false;
    bool searchTimer = false;   // 1.0 s remaining-time timer wanted
    bool refreshTimer = false;  // 3.0 s refresh timer wanted
    bool recordTimer = false;   // the 10.0 s one-shot record write is pending
};

// The widget side: main thread only.
class RecoveryHeadView {
public:
    virtual ~RecoveryHeadView() = default;
    virtual void displayChanged(const RecoveryHeadDisplay& display) = 0;
    // A modal alert with one button; then() runs once it is dismissed.
    virtual void showAlert(const std::string& informative, const std::string& button, std::function<void()> then) = 0;
    // Offers to restart the program with the rights to read the disk.
    virtual void offerRestart() = 0;
};

class RecoveryHeadController : public DeletedFileDelegate, public SuperRecoverDelegate {
public:
    RecoveryHeadController(std::unique_ptr<ScanSource> source, RecoveryHeadView* view);
    ~RecoveryHeadController() override;

    void setDelegate(NSViewRecoveryHeadDelegate* delegate) { m_delegate = delegate; }
    // How the record reaches the disk; false when the write failed.
    using RecordWriter = std::function<bool(const std::string& path, const ScanResumeRecord& record)>;
    void setRecordWriter(RecordWriter writer) { m_recordWriter = std::move(writer); }
    // Where records go for a media name (tests point it at a temporary folder).
    void setRecordPathFor(std::function<std::string(const std::string&)> pathFor) { m_recordPathFor = std::move(pathFor); }
    // YES when the process runs as root; the error report of a failed deep scan as root.
    void setRootCheck(std::function<bool()> isSudoRun) { m_isSudoRun = std::move(isSudoRun); }
    void setErrorReport(std::function<void()> uploadLog) { m_uploadLog = std::move(uploadLog); }
    // Whether deep scans run the generic signature group (the settings' IsScanOtherType).
    void setScanOtherType(std::function<bool()> isScanOtherType) { m_isScanOtherType = std::move(isScanOtherType); }
    // The longest single wait of the scan thread while the result page re-reads (1 s).
    void setRefreshPause(std::chrono::milliseconds pause) { m_refreshPause = pause; }

    // Entry from the result page (main thread).
    void StartSearchFile(const DiskItemPtr& disk, int64_t mode, const std::vector<std::string>& categories,
                         int64_t startScanPoint, int64_t endScanPoint, uint64_t offset,
                         const std::optional<ScanResumeRecord>& importFileInfo);
    void Pause();
    void StartBtEvent();
    // The user confirmed the stop sheet.
    void StopConfirmed();
    void SwitchDeepScan();
    void ImportScanTitle(const DiskItemPtr& disk, int64_t mode, int64_t number);
    // The trees of a continued deep scan: the imported ones, which the scan goes on filling. Hits
    // filed since the start move into them; a hit that starts where an imported one does is not
    // listed again.
    void ImportScanFile(TreeRoots filePathData, TreeRoots fileTypeData, TreeRoots fileTimeData);
    void ClearData();
    void setLanguage(int64_t language);

    // Timer ticks (main thread).
    void SearchTime();
    void DeletedScanRefresh();
    void SaveScanRecordTimerEvent();
    // Hands the trees to the result page at once when files were added since it last read them.
    void refresh();

    // Queries (main thread).
    bool isScanComplete() const { return m_isScanComplete; }
    uint64_t getScanCurrentPost() const { return m_uProgress; }
    // Where a continued scan must start so that it loses nothing: for a deep scan the position
    // at which every hit found so far had been filed, else the last progress report.
    uint64_t getScanResumePost() const { return m_scanMode == 1 ? m_filedProgress.load() : m_uProgress.load(); }
    uint64_t getScanTotatPost() const { return m_uTotatProgress; }
    uint64_t getStartScanPoint() const { return m_uStartScanPoint; }
    uint64_t getEndScanPoint() const { return m_uEndScanPoint; }
    std::vector<std::string> ScanFileType() const { return m_scanFileType; }
    int64_t ScanMode() const { return m_scanMode; }
    const RecoveryHeadDisplay& display() const { return m_display; }
    int64_t ScanFileNum() const;
    int64_t AddScanFileNum() const;
    // A copy of the live resume record, if any (for tests and the save command).
    std::optional<ScanResumeRecord> resumeRecord() const;
    std::string resumeRecordPath() const { return m_recordPath; }
    // The trees themselves, read under the lock (the function runs while it is held).
    void withTrees(const std::function<void(TreeRoots&, TreeRoots&, TreeRoots&)>& read);
    // Total time the scan thread waited for the lock and the re-read handshake.
    std::chrono::nanoseconds scanThreadBlocked() const { return std::chrono::nanoseconds(m_blockedNs.load()); }

    // DeletedFileDelegate (scan thread).
    void scanProgress(uint64_t done, uint64_t total, const std::string& dir) override;
    void addDeletedFile(const DeletedFilePtr& file) override;
    void scanComplete() override;
    void Abort() override;
    // SuperRecoverDelegate (scan thread).
    void deepScanBytes(uint64_t done, uint64_t total, uint64_t findFileCount) override;
    void deepScanFile(const DeepScanFilePtr& file) override;
    void deepScanRefresh() override;
    void deepScanDiskComplete() override;
    void deepError() override;
    void deepThreadCancel() override {}

private:
    void initUI();
    void startScanOfMode();
    void CompleteScan(int64_t n);
    void SwitchDeepUI();
    void requestRefresh();
    void showDisplay();
    std::string progressText(double percent) const;
    std::string summaryText(int64_t n) const;
    void queueProgress(bool deep);
    // Takes the lock for one filing step, first waiting out a running re-read.
    std::unique_lock<std::mutex> lockForFiling();
    void AnalysisScanRecord(const std::optional<ScanResumeRecord>& record, const DiskItem& disk, int64_t mode,
                            const std::vector<std::string>& categories);
    void SaveScanRecordPost(uint64_t current, uint64_t start, uint64_t end);
    void writeRecord();
    void logScan(const char* what) const;

    std::unique_ptr<ScanSource> m_source;
    RecoveryHeadView* m_view;
    NSViewRecoveryHeadDelegate* m_delegate = nullptr;
    RecordWriter m_recordWriter;
    std::function<std::string(const std::string&)> m_recordPathFor;
    std::function<bool()> m_isSudoRun;
    std::function<void()> m_uploadLog;
    std::function<bool()> m_isScanOtherType;
    std::chrono::milliseconds m_refreshPause{1000};

    // Set on the main thread before a scan thread starts, then only read.
    DiskItemPtr m_scanDisk;
    std::vector<std::string> m_scanFileType;
    uint64_t m_uStartScanPoint = 0;
    uint64_t m_uEndScanPoint = 0;
    std::atomic<int64_t> m_scanMode{0};

    // Guarded by m_lock: the trees, the counters, the filter and the record.
    mutable std::mutex m_lock;
    std::condition_variable m_refreshEnded;
    bool m_isRefreshUI = false;
    ScanFileTypeFilter m_filter;
    ResultTrees m_trees;
    int64_t m_scanFileNum = 0;
    int64_t m_addScanFileNum = 0;
    std::optional<ScanResumeRecord> m_record;
    // Base + Offset of the hits a continued scan was handed, so none of them is listed twice.
    std::unordered_set<uint64_t> m_importedStarts;

    std::atomic<bool> m_isScanComplete{true};
    // Which scan's completion is still awaited, so a late one of an earlier scan changes nothing.
    std::atomic<bool> m_deletedScanLive{false};
    std::atomic<bool> m_deepScanLive{false};
    std::atomic<double> m_fProgress{0}, m_fTotatProgress{100};
    std::atomic<uint64_t> m_uProgress{0}, m_uTotatProgress{0};
    // The deep scan's done count when its last window's hits had all been filed.
    std::atomic<uint64_t> m_filedProgress{0};
    std::atomic<bool> m_progressPending{false};
    std::atomic<int64_t> m_blockedNs{0};
    // Blocks queued to the main queue check it, so none runs after the controller is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    // Main thread only.
    RecoveryHeadDisplay m_display;
    int32_t m_scanTimeSeconds = 0;
    std::string m_recordPath;
};
