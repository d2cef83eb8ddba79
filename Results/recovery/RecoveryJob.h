// One recovery: the selected entries written one after the other into the target folder, and
// the report of how it went. Runs on the caller's thread; RecoveryThread runs it on its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/ScanDelegates.h"

struct RecoveryRequest {
    std::vector<NSFileDataPtr> files; // in the order of the selection
    std::string target;
    bool createFolders = false;
    DiskItemPtr disk;
};

struct RecoveryReport {
    std::string target;
    uint64_t total = 0;   // entries of the request
    uint64_t handled = 0; // entries reached: written, failed or skipped
    uint64_t written = 0;
    uint64_t failed = 0;  // reached but not written
    bool stopped = false;        // the user stopped it before the last entry
    bool diskFull = false;       // a write met a full disk; the run ended there
    bool targetMissing = false;  // the target folder could not be opened; nothing was written

    // Entries that were to be written and are not: the failed ones and those that a full disk or
    // a missing target left unreached (after a stop the rest stay behind by the user's choice).
    uint64_t notRecovered() const
    {
        if (targetMissing)
            return total;
        return failed + (diskFull && total > handled ? total - handled : 0);
    }
};

// The writers behind a recovery. Each writes one file as name inside folderFd and reports the
// errno of a failed create or write.
class RecoveryWriters {
public:
    virtual ~RecoveryWriters() = default;
    virtual bool writeDeleted(const DeletedFilePtr& file, const DiskItemPtr& disk, int folderFd,
                              const std::string& name, int& error) = 0;
    virtual bool writeDeep(const DeepScanFilePtr& file, const std::string& fileName, int folderFd,
                           const std::string& name, int& error) = 0;
};

// The engine's writers: RecoverFileDeletel for deleted files, the scan coordinator for deep hits.
class EngineRecoveryWriters : public RecoveryWriters {
public:
    explicit EngineRecoveryWriters(RecoverFileDataSource* dataSource);
    bool writeDeleted(const DeletedFilePtr& file, const DiskItemPtr& disk, int folderFd, const std::string& name,
                      int& error) override;
    bool writeDeep(const DeepScanFilePtr& file, const std::string& fileName, int folderFd, const std::string& name,
                   int& error) override;

private:
    RecoverFileDataSource* m_dataSource;
    RecoverFileDeletel m_deletel;
};

class RecoveryJob {
public:
    RecoveryJob(RecoveryRequest request, std::shared_ptr<RecoveryWriters> writers);

    // Takes effect at the next entry; the file being written is finished.
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }
    // Entries handled so far, for the progress display.
    uint64_t handled() const { return m_handled; }
    uint64_t total() const { return m_request.files.size(); }
    // The name of the entry being written.
    std::string currentName() const;

    RecoveryReport run();

private:
    RecoveryRequest m_request;
    std::shared_ptr<RecoveryWriters> m_writers;
    std::atomic<bool> m_stop{false};
    std::atomic<uint64_t> m_handled{0};
    mutable std::mutex m_currentLock;
    std::string m_current;
};
