// The work of the scan-record window's two threads, without the window: saving a result list
// into a record file, and importing a record file into found files and fresh result trees for
// the disk it belongs to. The window runs each on a thread of its own; its timer reads the
// progress and its stop button sets the stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "Results/core/ResultTrees.h"
#include "ScanLib/FoundFiles.h"
#include "Wizard/core/DiskListRows.h"
#include "Wizard/core/ScanResumeRecord.h"

// Written by the working thread, read by the window's timer; stop is set by the window.
struct ScanRecordProgress {
    std::atomic<int64_t> total{100};
    std::atomic<int64_t> current{0};
    std::atomic<bool> stop{false};
};

struct ScanRecordSaveRequest {
    std::vector<NSFileDataPtr> files;
    DiskItemPtr disk;
    int64_t scanMode = 0;
    std::string path;
    uint64_t scanCurrentPost = 0, startScanPoint = 0, endScanPoint = 0;
    std::vector<std::string> scanFileType;
};

enum class ScanRecordSaved { Saved, Empty, Stopped, Failed };

// Writes the files in their order; an empty list or a stop writes nothing, and a failed write
// leaves an existing file as it was.
ScanRecordSaved SaveScanRecord(const ScanRecordSaveRequest& request, ScanRecordProgress& progress);

struct ScanRecordImport {
    enum class Outcome { Imported, Unreadable, NoDisk, SeveralDisks, Stopped };
    Outcome outcome = Outcome::Unreadable;
    DiskItemPtr disk;
    int64_t scanMode = 2;
    uint64_t scanCurrentPost = 0, startScanPoint = 0, endScanPoint = 0;
    std::vector<std::string> scanFileType;
    ResultTrees trees;
    // The record as read, its entries reduced to those imported, each hit naming the device it is
    // read from now: a continued deep scan adopts it as its resume record.
    ScanResumeRecord importFileInfo;
    size_t skipped = 0; // entries of an unknown type or failing their checks
};

// The disks whose size text, volume kind and media name equal the record's, in the table's order.
std::vector<DiskItemPtr> MatchingDisks(const RecordTexts& diskInfo, const DiskTable& disks);

// A record (nothing: the file could not be read) turned into trees, as the scan controller files
// found files: deleted files into the path, type and time trees, deep hits numbered on in the
// type tree. Exactly one disk must match. Deep hits are read back from that disk's own device.
ScanRecordImport ImportScanRecord(std::optional<ScanResumeRecord> record, const DiskTable& disks,
                                  ScanRecordProgress& progress);
