#include "Wizard/core/RecoveryHeadController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unistd.h>

#include "App/core/StringHelpers.h"
#include "App/core/TextFormat.h"
#include "ScanLib/ScanManager.h"
#include "platform/Dispatch.h"
#include "platform/InterfaceHooks.h"

namespace {

class ScanManagerSource : public ScanSource {
public:
    ScanManager& m = ScanManager::shareInstance();
    void setDiskItem(DiskItemPtr disk) override { m.setDiskItem(std::move(disk)); }
    void setDelegate(DeletedFileDelegate* d) override { m.setDelegate(d); }
    void setDeepScanDelegate(SuperRecoverDelegate* d) override { m.setDeepScanDelegate(d); }
    void start(const std::string& p, bool sub, const std::string& root) override { m.start(p, sub, root); }
    void formattedScan() override { m.formattedScan(); }
    void deepScan(const std::string& p, const std::vector<std::string>& types, int64_t s, int64_t e, int64_t o) override
    {
        m.deepScan(p, types, s, e, o);
    }
    void stop() override { m.stop(); }
    void Pause() override { m.Pause(); }
    void Start() override { m.Start(); }
    void waitForScanEnd() override { m.waitForScanEnd(); }
};

std::string text(const char* section, const char* key)
{
    return platform::hooks().languageText(section, key);
}

std::string twoDigits(int64_t v)
{
    return v <= 9 ? "0" + std::to_string(v) : std::to_string(v);
}

} // namespace

std::unique_ptr<ScanSource> makeScanManagerSource()
{
    return std::make_unique<ScanManagerSource>();
}

RecoveryHeadController::RecoveryHeadController(std::unique_ptr<ScanSource> source, RecoveryHeadView* view)
    : m_source(std::move(source)), m_view(view)
{
    m_isScanOtherType = [] { return true; };
    m_recordPathFor = ScanResumeRecordPath;
    m_isSudoRun = [] { return ::getuid() == 0 && ::geteuid() == 0; };
    m_display.progressText = progressText(0.0);
}

RecoveryHeadController::~RecoveryHeadController()
{
    // The running scan holds this object as its delegate, so it ends before the object does
    // (the window closed during a scan).
    if (!m_isScanComplete) {
        m_source->stop();
        if (m_display.startVisible)
            m_source->Start();
    }
    m_source->setDelegate(nullptr);
    m_source->setDeepScanDelegate(nullptr);
    m_source->waitForScanEnd();
}

int64_t RecoveryHeadController::ScanFileNum() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_scanFileNum;
}

int64_t RecoveryHeadController::AddScanFileNum() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_addScanFileNum;
}

std::optional<ScanResumeRecord> RecoveryHeadController::resumeRecord() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_record;
}

void RecoveryHeadController::withTrees(const std::function<void(TreeRoots&, TreeRoots&, TreeRoots&)>& read)
{
    std::lock_guard<std::mutex> lock(m_lock);
    read(m_trees.FilePathData, m_trees.FileTypeData, m_trees.FileTimeData);
}

std::string RecoveryHeadController::progressText(double percent) const
{
    return FormatText(text("RecoveryView", "ScanProgressText"), {"%", percent});
}

std::string RecoveryHeadController::summaryText(int64_t n) const
{
    const DiskItem empty;
    const DiskItem& d = m_scanDisk ? *m_scanDisk : empty;
    std::string kind = d.VolumeKind;
    std::transform(kind.begin(), kind.end(), kind.begin(), [](unsigned char c) { return std::toupper(c); });
    return FormatText(text("RecoveryView", "RecoveryText2"),
                      {d.VolumeName, kind, d.getFreeGBSizeFormatString(), d.getGBSizeFormatString(), n});
}

void RecoveryHeadController::showDisplay()
{
    if (m_view)
        m_view->displayChanged(m_display);
}

void RecoveryHeadController::logScan(const char* what) const
{
    const DiskItem empty;
    const DiskItem& d = m_scanDisk ? *m_scanDisk : empty;
    std::printf("【日志】[%s] 磁盘名称:%s  磁盘类型:%s  磁盘大小:%s  扫描模式:%lu\n", what, d.VolumeName.c_str(),
                d.VolumeKind.c_str(), d.getGBSizeFormatString().c_str(),
                static_cast<unsigned long>(m_scanMode.load()));
    std::fflush(stdout);
}

void RecoveryHeadController::initUI()
{
    m_display.pauseVisible = true;
    m_display.stopVisible = true;
    m_display.startVisible = false;
    m_display.timeTextCentred = true;
    m_display.searchTimer = true;
    m_display.scanningTextVisible = true;
    m_scanTimeSeconds = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_scanFileNum = 0;
        m_addScanFileNum = 0;
        m_filter.SaveScanAllFileTypeDictionary();
    }
    m_display.progressText = progressText(0.0);
    m_fProgress = 0;
    m_uProgress = 0;
    m_uTotatProgress = 0;
    m_fTotatProgress = 100;
    m_filedProgress = 0;
    m_display.barFraction = 0;
    m_isScanComplete = true;
    showDisplay();
}

void RecoveryHeadController::StartSearchFile(const DiskItemPtr& disk, int64_t mode,
                                             const std::vector<std::string>& categories, int64_t startScanPoint,
                                             int64_t endScanPoint, uint64_t offset,
                                             const std::optional<ScanResumeRecord>& importFileInfo)
{
    initUI();
    m_uEndScanPoint = static_cast<uint64_t>(endScanPoint);
    m_uStartScanPoint = static_cast<uint64_t>(startScanPoint);
    m_scanFileType = categories;
    m_scanMode = mode;
    m_scanDisk = disk ? disk : std::make_shared<DiskItem>();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_filter.SaveScanAllFileTypeDictionary(categories);
        m_trees = ResultTrees();
        m_importedStarts.clear();
        m_isRefreshUI = false;
    }
    m_source->setDiskItem(m_scanDisk);
    m_source->setDelegate(this);
    m_source->setDeepScanDelegate(this);
    m_isScanComplete = false;
    AnalysisScanRecord(importFileInfo, *m_scanDisk, mode, categories);

    const std::string root = m_scanDisk->getRootDir();
    if (mode == 0) {
        m_deletedScanLive = true;
        m_source->start(root, true, root);
        m_display.refreshTimer = true;
    } else if (mode == 2) {
        m_deletedScanLive = true;
        m_source->formattedScan();
    } else {
        m_deepScanLive = true;
        m_source->deepScan(root, getDepthScanFileType(categories, m_isScanOtherType()), startScanPoint, endScanPoint,
                           static_cast<int64_t>(offset));
    }
    showDisplay();
    std::printf("【日志】[开始扫描]磁盘名称:%s  磁盘类型:%s  磁盘大小:%s  扫描模式:%lu\n", m_scanDisk->VolumeName.c_str(),
                m_scanDisk->VolumeKind.c_str(), m_scanDisk->getGBSizeFormatString().c_str(),
                static_cast<unsigned long>(mode));
    std::fflush(stdout);
}

// ---- scan thread ----

void RecoveryHeadController::queueProgress(bool deep)
{
    // One pending update at a time: a fast scan thread cannot flood the main queue.
    if (m_progressPending.exchange(true))
        return;
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive, deep] {
        if (alive.expired())
            return;
        m_progressPending = false;
        const double done = m_fProgress, total = m_fTotatProgress;
        const double fraction = total != 0 ? done / total : 0.0;
        const float p = total != 0 ? static_cast<float>(fraction * 100) : 0.0f;
        m_display.progressText = progressText(static_cast<double>(p));
        m_display.barFraction = fraction;
        showDisplay();
        if (deep)
            SaveScanRecordPost(m_filedProgress, m_uStartScanPoint, m_uEndScanPoint);
    });
}

void RecoveryHeadController::scanProgress(uint64_t done, uint64_t total, const std::string&)
{
    if (m_scanMode == 1)
        return;
    m_fProgress = static_cast<double>(done);
    m_fTotatProgress = static_cast<double>(total);
    m_uProgress = done;
    m_uTotatProgress = total;
    queueProgress(false);
}

void RecoveryHeadController::deepScanBytes(uint64_t done, uint64_t total, uint64_t)
{
    m_fProgress = static_cast<double>(done);
    m_fTotatProgress = static_cast<double>(total);
    m_uProgress = done;
    m_uTotatProgress = total;
    queueProgress(true);
}

std::unique_lock<std::mutex> RecoveryHeadController::lockForFiling()
{
    const auto began = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_isRefreshUI)
        m_refreshEnded.wait_for(lock, m_refreshPause);
    m_blockedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count();
    return lock;
}

void RecoveryHeadController::addDeletedFile(const DeletedFilePtr& file)
{
    if (m_scanMode == 1 || !file || !m_scanDisk)
        return;
    auto lock = lockForFiling();
    if (!m_filter.isScanFileType(Suffix(file->FileName)))
        return;
    if (file->Path.empty())
        file->Path = "/Unknown";
    ++m_scanFileNum;
    auto entry = std::make_shared<NSFileData>();
    entry->_DeletedFile = file;
    entry->FileName = file->FileName;
    m_trees.fileDeletedEntry(entry, m_scanDisk->VolumeName);
}

void RecoveryHeadController::deepScanFile(const DeepScanFilePtr& file)
{
    if (!file)
        return;
    auto lock = lockForFiling();
    const std::string ext = DeepEntryExtension(file->Extname);
    if (!m_filter.isScanFileType(ext) || m_importedStarts.count(file->Base + file->Offset))
        return;
    ++m_scanFileNum;
    auto entry = std::make_shared<NSFileData>();
    entry->_DeepScanFile = file;
    m_trees.fileDeepEntry(entry, ext);
    if (m_record)
        m_record->ScanData.push_back(ScanRecordEntry(*entry));
}

void RecoveryHeadController::deepScanRefresh()
{
    // Every hit of the window just searched has been filed: a resume from here loses none.
    const uint64_t filed = m_uProgress.load();
    m_filedProgress = filed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_record && m_record->DiskInfo.count("ScanCurrentPost"))
            SetScanRecordPosition(*m_record, filed, m_uStartScanPoint, m_uEndScanPoint);
    }
    requestRefresh();
}

void RecoveryHeadController::requestRefresh()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_scanFileNum == m_addScanFileNum)
            return;
    }
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive] {
        if (!alive.expired())
            refresh();
    });
}

void RecoveryHeadController::refresh()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_scanFileNum == m_addScanFileNum)
        return;
    m_isRefreshUI = true;
    m_addScanFileNum = m_scanFileNum;
    if (m_delegate)
        m_delegate->RefreshScanFile(m_trees.FilePathData, m_trees.FileTypeData, m_trees.FileTimeData);
    m_isRefreshUI = false;
    lock.unlock();
    m_refreshEnded.notify_all();
}

void RecoveryHeadController::DeletedScanRefresh()
{
    requestRefresh();
}

void RecoveryHeadController::scanComplete()
{
    if (!m_deletedScanLive.exchange(false))
        return; // a late completion of a scan that has already ended or been switched away from
    std::weak_ptr<int> alive = m_alive;
    if (m_scanMode == 1) {
        logScan("切换深度扫描");
        platform::mainQueue().async([this, alive] {
            if (!alive.expired())
                SwitchDeepUI();
        });
        return;
    }
    m_isScanComplete = true;
    const int64_t n = ScanFileNum();
    platform::mainQueue().async([this, alive, n] {
        if (!alive.expired())
            CompleteScan(n);
    });
    logScan("完成误删除扫描");
}

void RecoveryHeadController::Abort()
{
    if (!m_deletedScanLive)
        return;
    m_isScanComplete = true;
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive] {
        if (alive.expired())
            return;
        auto done = [this, alive] {
            if (!alive.expired())
                CompleteScan(ScanFileNum());
        };
        if (m_view)
            m_view->showAlert(text("Message", "DiskScanLogError"), text("RecoveryView", "OKBt"), done);
        else
            done();
    });
    logScan("误删除扫描异常退出");
}

void RecoveryHeadController::deepScanDiskComplete()
{
    if (!m_deepScanLive.exchange(false))
        return;
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive] {
        if (alive.expired())
            return;
        m_isScanComplete = true;
        CompleteScan(AddScanFileNum());
    });
    logScan("深度扫描完成");
}

void RecoveryHeadController::deepError()
{
    if (!m_deepScanLive.exchange(false))
        return;
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive] {
        if (alive.expired())
            return;
        m_isScanComplete = true;
        CompleteScan(AddScanFileNum());
        if (!m_isSudoRun()) {
            if (m_view)
                m_view->offerRestart();
            return;
        }
        auto report = [this, alive] {
            if (alive.expired())
                return;
            const DiskItem& d = *m_scanDisk;
            std::printf("【错误】【日志】[深度扫描] 磁盘名称:%s  磁盘类型:%s  磁盘大小:%s  扫描模式:%lu, MediaBlockSize:%lu, , "
                        "MediaByteSize:%lu\n",
                        d.VolumeName.c_str(), d.VolumeKind.c_str(), d.getGBSizeFormatString().c_str(),
                        static_cast<unsigned long>(m_scanMode.load()), static_cast<unsigned long>(d.MediaBlockSize),
                        static_cast<unsigned long>(d.MediaByteSize));
            std::fflush(stdout);
            if (m_uploadLog)
                m_uploadLog();
        };
        if (m_view)
            m_view->showAlert(text("Message", "ReadDataErr"), text("RecoveryView", "OKBt"), report);
        else
            report();
    });
}

// ---- main thread ----

void RecoveryHeadController::CompleteScan(int64_t n)
{
    m_display.searchTimer = false;
    m_display.refreshTimer = false;
    m_display.pauseVisible = m_display.stopVisible = m_display.startVisible = false;
    m_display.scanningTextVisible = false;
    m_fProgress = 0;
    m_fTotatProgress = 100;
    m_uProgress = 0;
    m_uTotatProgress = 0;
    m_display.barFraction = 0;
    m_display.timeText = summaryText(n);
    m_display.timeTextCentred = false;
    showDisplay();
    refresh();
    if (m_delegate)
        m_delegate->CompleteScanFile();
}

void RecoveryHeadController::Pause()
{
    m_display.startVisible = true;
    m_display.pauseVisible = false;
    // The estimate stands still while paused; the header says why until the next tick after
    // the scan goes on.
    if (!m_isScanComplete)
        m_display.timeText = text("ScanFileView", "ScanPausedText");
    showDisplay();
    m_source->Pause();
}

void RecoveryHeadController::StartBtEvent()
{
    m_display.startVisible = false;
    m_display.pauseVisible = true;
    m_display.stopVisible = true;
    showDisplay();
    m_source->Start();
}

void RecoveryHeadController::StopConfirmed()
{
    m_source->stop();
    // The paused scan leaves its wait on the stop; the next scan must not start paused.
    if (m_display.startVisible)
        m_source->Start();
}

void RecoveryHeadController::SwitchDeepScan()
{
    const bool wasPaused = m_display.startVisible;
    m_scanMode = 1;
    if (m_isScanComplete) {
        m_deletedScanLive = false;
        std::weak_ptr<int> alive = m_alive;
        platform::mainQueue().async([this, alive] {
            if (!alive.expired())
                SwitchDeepUI();
        });
    } else {
        m_source->stop();
        if (wasPaused)
            m_source->Start();
    }
    m_fProgress = 0;
    m_fTotatProgress = 100;
    m_uProgress = 0;
    m_uTotatProgress = 0;
    m_display.progressText = progressText(0.0);
    m_display.barFraction = 0;
    showDisplay();
}

void RecoveryHeadController::SwitchDeepUI()
{
    ClearData();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_filter.SaveScanAllFileTypeDictionary(m_scanFileType);
    }
    initUI();
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_trees = ResultTrees();
        m_importedStarts.clear();
        m_isRefreshUI = false;
        // The switched scan keeps no resume record.
        m_record.reset();
    }
    m_isScanComplete = false;
    m_deepScanLive = true;
    std::vector<std::string> types;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        types = getDepthScanFileType(m_scanFileType, m_isScanOtherType());
    }
    m_source->deepScan(m_scanDisk ? m_scanDisk->getRootDir() : std::string(), types, 0, 0, 0);
}

void RecoveryHeadController::ImportScanTitle(const DiskItemPtr& disk, int64_t mode, int64_t number)
{
    m_scanMode = mode;
    m_scanDisk = disk ? disk : std::make_shared<DiskItem>();
    initUI();
    CompleteScan(number);
}

void RecoveryHeadController::ImportScanFile(TreeRoots filePathData, TreeRoots fileTypeData, TreeRoots fileTimeData)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ResultTrees filed = std::move(m_trees);
        m_trees.FilePathData = std::move(filePathData);
        m_trees.FileTypeData = std::move(fileTypeData);
        m_trees.FileTimeData = std::move(fileTimeData);
        m_importedStarts.clear();
        for (const auto& root : m_trees.FileTypeData)
            for (const NSFileDataPtr& f : root->AllFile())
                if (f && f->_DeepScanFile)
                    m_importedStarts.insert(f->_DeepScanFile->Base + f->_DeepScanFile->Offset);
        // A hit the scan thread filed before the hand-over is numbered on after the imported ones.
        for (const auto& root : filed.FileTypeData)
            for (const NSFileDataPtr& f : root->AllFile()) {
                if (!f || !f->_DeepScanFile)
                    continue;
                if (m_importedStarts.insert(f->_DeepScanFile->Base + f->_DeepScanFile->Offset).second)
                    m_trees.fileDeepEntry(f, DeepEntryExtension(f->_DeepScanFile->Extname));
                else
                    --m_scanFileNum;
            }
    }
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().async([this, alive] {
        if (alive.expired())
            return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_isRefreshUI = true;
        if (m_delegate)
            m_delegate->RefreshScanFile(m_trees.FilePathData, m_trees.FileTypeData, m_trees.FileTimeData);
        m_isRefreshUI = false;
        lock.unlock();
        m_refreshEnded.notify_all();
    });
}

void RecoveryHeadController::ClearData()
{
    m_display.timeTextCentred = true;
    m_display.timeText.clear();
    m_display.progressText = progressText(0.0);
    m_display.refreshTimer = false;
    m_display.searchTimer = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_filter.ClearData();
        m_trees = ResultTrees();
        m_importedStarts.clear();
    }
    showDisplay();
}

void RecoveryHeadController::setLanguage(int64_t)
{
    m_display.timeText = summaryText(ScanFileNum());
    showDisplay();
}

void RecoveryHeadController::SearchTime()
{
    if (m_display.startVisible)
        return;
    ++m_scanTimeSeconds;
    m_display.timeText = RemainingTimeText(m_scanTimeSeconds, m_fProgress, m_fTotatProgress);
    showDisplay();
}

std::string RemainingTimeText(int32_t seconds, double done, double total)
{
    const double p = done / total * 100;
    const double raw = static_cast<double>(seconds) / p * (100 - p);
    int32_t r = 0;
    if (std::isfinite(raw) && raw >= 0 && raw <= static_cast<double>(std::numeric_limits<int32_t>::max()))
        r = static_cast<int32_t>(raw);
    return FormatText(text("ScanFileView", "ScanTimeText2"),
                      {twoDigits(r / 3600), twoDigits((r / 60) % 60), twoDigits(r % 60)});
}

// ---- resume record ----

void RecoveryHeadController::AnalysisScanRecord(const std::optional<ScanResumeRecord>& record, const DiskItem& disk,
                                                int64_t mode, const std::vector<std::string>& categories)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_record.reset();
    }
    if (mode != 1)
        return;
    m_recordPath = m_recordPathFor(disk.MediaName);
    if (record) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_record = *record;
            m_scanFileNum = static_cast<int64_t>(record->ScanData.size());
        }
        writeRecord();
        return;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_record = NewScanResumeRecord(disk, mode, categories);
    m_scanFileNum = 0;
}

void RecoveryHeadController::SaveScanRecordPost(uint64_t current, uint64_t start, uint64_t end)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_record)
            return;
        SetScanRecordPosition(*m_record, current, start, end);
    }
    if (!m_display.recordTimer) {
        m_display.recordTimer = true;
        showDisplay();
    }
}

void RecoveryHeadController::SaveScanRecordTimerEvent()
{
    m_display.recordTimer = false;
    showDisplay();
    writeRecord();
}

void RecoveryHeadController::writeRecord()
{
    std::optional<ScanResumeRecord> copy;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        copy = m_record;
    }
    // The copy is written outside the lock, so a large record never stalls the scan thread.
    if (!copy || !m_recordWriter)
        return;
    if (!m_recordWriter(m_recordPath, *copy)) {
        std::printf("[日志] 写入扫描记录异常失败 [%s].\n", m_recordPath.c_str());
        std::fflush(stdout);
    }
}
