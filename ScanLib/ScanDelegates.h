// The protocols between the scan coordinator, the scanners, the deep-scan driver, the writers and
// the interface. Delegates are assigned, never owned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"

#include "ScanLib/FoundFiles.h"

// The coordinator's answers to every scanner's polls.
class ScanManagerDelegate {
public:
    virtual ~ScanManagerDelegate() = default;
    virtual bool isStop() = 0;
    virtual bool isPause() = 0;
};

// Results of the deleted-file and formatted-partition scans; sent on the scan thread.
class DeletedFileDelegate {
public:
    virtual ~DeletedFileDelegate() = default;
    virtual void scanProgress(uint64_t done, uint64_t total, const std::string& dir) = 0;
    virtual void addDeletedFile(const DeletedFilePtr& file) = 0;
    virtual void scanComplete() {}
    virtual void Abort() {}
};

// Results of the deep scan; sent on the scan thread.
class SuperRecoverDelegate {
public:
    virtual ~SuperRecoverDelegate() = default;
    virtual void deepScanBytes(uint64_t done, uint64_t total, uint64_t findFileCount) = 0;
    virtual void deepScanFile(const DeepScanFilePtr& file) = 0;
    virtual void deepScanRefresh() = 0;
    virtual void deepScanDiskComplete() = 0;
    virtual void deepError() = 0;
    virtual void deepThreadCancel() {}
};

// Write progress of a recovery; sent on the recovery thread after each piece.
class RecoverFileDataSource {
public:
    virtual ~RecoverFileDataSource() = default;
    virtual void RecoverProgress(uint64_t total, uint64_t curr, const std::string& recvoeryFileName) = 0;
};

// The polling every scanner does once per unit of work: isPause() blocks in one-second steps
// while paused (returning at once on stop), then isStop() tells whether to abandon the walk.
class ScannerPolling {
public:
    ScanManagerDelegate* scanManagerDelegate = nullptr;
    bool isStop() const { return scanManagerDelegate && scanManagerDelegate->isStop(); }
    bool isPause() const;
};

// What every file-system scanner carries: the delegate it reports to, the coordinator it polls,
// and its counters, which the coordinator copies back when the scan has ended.
class ScannerBase : public ScannerPolling {
public:
    virtual ~ScannerBase() = default;
    DeletedFileDelegate* delegate = nullptr;
    uint64_t FileRecordCount = 0; // records examined
    uint64_t FindFileCount = 0;   // files reported
    uint64_t IgnoreFileCount = 0; // records skipped
};

using FileBytes = std::optional<std::vector<uint8_t>>; // nullopt: the file could not be read

// The four file-system writers. The read gathers a found file's bytes in memory (sizeLimit 0:
// the whole file); the write creates the output exclusively and writes it piece by piece.
class RecoverFileDelegate {
public:
    // What a writer reads and writes at a time: consecutive clusters of up to this many bytes,
    // with progress after each piece (tests step in smaller pieces).
    static constexpr uint64_t kPieceBytes = uint64_t(4) << 20;

    virtual ~RecoverFileDelegate() = default;
    RecoverFileDataSource* dataSource = nullptr;
    uint64_t pieceBytes = kPieceBytes;
    virtual FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                              uint64_t sizeLimit) = 0;
    // The read the dispatch calls. Only the NTFS writer needs the formatted flag: it overrides this
    // and answers nullopt to the four-argument read.
    virtual FileBytes getData0(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                               uint64_t sizeLimit, bool partitionFormated)
    {
        return getData(file, disk, scanType, sizeLimit);
    }
    virtual bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                              bool partitionFormated, const std::string& recvoeryPath) = 0;
};
