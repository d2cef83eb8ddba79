// The one scan coordinator: starts the deleted-file, formatted-partition and deep scans on a scan
// thread of their own, holds the pause and stop flags that every scanner polls, and reads
// deep-scan hits back from their device.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DiskLib/DiskItem.h"

#include "ScanLib/DeepScanDriver.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/ScanDelegates.h"
#include "ScanLib/ScannerRegistry.h"

class ScanManager : public ScanManagerDelegate {
public:
    static ScanManager& shareInstance();

    // Answers whether a kernel name (the part after "/dev/" of a hit's VolumeName) is a disk of
    // this machine; a deep-scan hit of any other device is never read back.
    using KnownDiskLookup = std::function<bool(const std::string& bsdName)>;

    // Set-up, on the main thread before a start. Delegates are assigned, not owned.
    void setDiskItem(DiskItemPtr disk);
    DiskItemPtr diskItem() const;
    void setDelegate(DeletedFileDelegate* delegate);
    void setDeepScanDelegate(SuperRecoverDelegate* delegate);
    void setRecoverFileDataSource(RecoverFileDataSource* dataSource);

    // Starts. Each returns at once; its scan thread first waits for the previous scan thread to
    // end (which a start tells to stop), and every start ends with exactly one completion message:
    // scanComplete, or deepScanDiskComplete / deepError.
    void start(const std::string& scanPath, bool scanSubDir, const std::string& rootDir);
    void formattedScan();
    void deepScan(const std::string& scanPath, const std::vector<std::string>& supportFileType, int64_t lSPoint,
                  int64_t lEPoint, int64_t offset);

    // Control, on the main thread. A stop also ends a paused scan's wait at its next poll.
    void stop();
    void Pause();
    void Start();
    bool isStop() override;
    bool isPause() override;

    // Blocks until the last scan thread started has ended; for drivers without an interface.
    void waitForScanEnd();
    // The same for at most the given time; false when a scan thread still runs after it.
    bool waitForScanEnd(std::chrono::milliseconds limit);

    // Which scans a volume kind is offered; an empty kind is offered them too.
    static bool isDeleteScan(const std::string& volumeKind);
    static bool isFormattedScan(const std::string& volumeKind);
    static bool isDeepScan(const std::string& volumeKind);
    // The deep-scan volume type code; for "msdos" it reads VolumeType of the stored disk.
    uint64_t getVolumeType(const std::string& volumeKind) const;
    static uint64_t volumeTypeCode(const std::string& volumeKind, const std::string& volumeType);
    // Where the formatted scan looks: the mount path, or "/" + VolumeName + "/" when not mounted.
    static std::string formattedScanPath(const DiskItem& disk);

    // Deep-hit read-backs on the caller's thread, each on its own descriptor of the hit's device.
    bool SaveDeepFile(const DeepScanFilePtr& file, const std::string& fileName, const std::string& savePath);
    // The same into an open folder: created as outName inside folderFd without following a link;
    // *error (when given) receives the errno of a failed create or write, 0 otherwise.
    bool SaveDeepFile(const DeepScanFilePtr& file, const std::string& fileName, int folderFd,
                      const std::string& outName, int* error = nullptr);
    FileBytes getDeepFileData(const DeepScanFilePtr& file);
    PreviewBytes getDeepFilePreviewThumbnail(const DeepScanFilePtr& file);
    PreviewPtr getDeepFilePreview(const DeepScanFilePtr& file);

    // Counters of the last scan and the deep scan's range.
    uint64_t FileRecordCount() const { return m_fileRecordCount; }
    uint64_t FindFileCount() const { return m_findFileCount; }
    uint64_t IgnoreFileCount() const { return m_ignoreFileCount; }
    void setFileRecordCount(uint64_t v) { m_fileRecordCount = v; }
    void setFindFileCount(uint64_t v) { m_findFileCount = v; }
    void setIgnoreFileCount(uint64_t v) { m_ignoreFileCount = v; }
    int64_t lScanStartPoint() const { return m_lScanStartPoint; }
    int64_t lScanEndPoint() const { return m_lScanEndPoint; }
    int64_t lScanCurrentoffset() const { return m_lScanCurrentoffset; }
    void setlScanStartPoint(int64_t v) { m_lScanStartPoint = v; }
    void setlScanEndPoint(int64_t v) { m_lScanEndPoint = v; }
    void setlScanCurrentoffset(int64_t v) { m_lScanCurrentoffset = v; }
    std::string scanDir() const;
    std::string rootDir() const;

    // Where scanners, writers and the deep-scan driver come from; nullptr restores the built-in
    // table. Takes effect at the next start.
    void setScannerRegistry(std::shared_ptr<const ScannerRegistry> registry);
    std::shared_ptr<const ScannerRegistry> scannerRegistry() const;
    // nullptr restores the default: the disks DiskManager lists. Drivers that scan image files
    // under a made-up name set their own.
    void setKnownDiskLookup(KnownDiskLookup lookup);

    // The device name a hit may be read from: its VolumeName without "/dev/", when that is a plain
    // kernel name of a known disk; "" otherwise.
    std::string checkedDeviceName(const DeepScanFile& file) const;

private:
    ScanManager();
    ~ScanManager() override;
    ScanManager(const ScanManager&) = delete;
    ScanManager& operator=(const ScanManager&) = delete;

    struct Job;
    void launch(std::shared_ptr<Job> job);
    void runDeletedScan(Job& job, bool formatted);
    void runDeepScan(Job& job);
    std::shared_ptr<Job> makeJob();

    mutable std::mutex m_lock; // guards the set-up fields and the thread handle
    DiskItemPtr m_diskItem;
    DeletedFileDelegate* m_delegate = nullptr;
    SuperRecoverDelegate* m_deepScanDelegate = nullptr;
    RecoverFileDataSource* m_recoverFileDataSource = nullptr;
    std::string m_scanDir;
    std::string m_rootDir;
    std::shared_ptr<const ScannerRegistry> m_registry;
    KnownDiskLookup m_knownDisk;
    std::thread m_scanThread;
    // Scan threads started and not yet ended; the bounded wait watches it.
    std::mutex m_endLock;
    std::condition_variable m_threadEnded;
    int m_runningThreads = 0;

    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bPause{false};
    std::atomic<uint64_t> m_generation{0}; // grows with every start; an older scan reads as stopped
    std::atomic<uint64_t> m_fileRecordCount{0};
    std::atomic<uint64_t> m_findFileCount{0};
    std::atomic<uint64_t> m_ignoreFileCount{0};
    std::atomic<int64_t> m_lScanStartPoint{0};
    std::atomic<int64_t> m_lScanEndPoint{0};
    std::atomic<int64_t> m_lScanCurrentoffset{0};

    friend class ScanPoll;
};
