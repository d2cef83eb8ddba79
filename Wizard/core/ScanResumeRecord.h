// The deep-scan resume record: which medium, categories and byte range a deep scan covers, how
// far it has come, and one entry per accepted hit. Plain data; the scan controller guards it
// with its lock and the application writes it as a property list.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "ScanLib/FoundFiles.h"

using RecordTexts = std::map<std::string, std::string>;

struct ScanResumeRecord {
    RecordTexts DiskInfo;                  // texts of "DiskInfo" except "ScanFileType"
    std::vector<std::string> ScanFileType; // "DiskInfo" / "ScanFileType"
    std::vector<RecordTexts> ScanData;     // one dictionary of texts per entry

    bool operator==(const ScanResumeRecord&) const = default;
};

// "E_Scan_File" for mode 0, "E_Scan_Depth" for 1, "E_Scan_Form" for any other.
std::string RecoveryTypeName(int64_t scanMode);

// A new record's "DiskInfo": kind, media name, size text, recovery type and categories.
ScanResumeRecord NewScanResumeRecord(const DiskItem& disk, int64_t scanMode, const std::vector<std::string>& categories);

// The three position keys, each "%lld" of its value.
void SetScanRecordPosition(ScanResumeRecord& record, uint64_t current, uint64_t start, uint64_t end);

// The entry of one result-list entry (a deep-scan hit or a deleted-file record); values that are
// missing leave their keys out.
RecordTexts ScanRecordEntry(const NSFileData& entry);

// The media name made into one file name: "/" and control characters become "_", and a name
// that is empty, "." or ".." gains a leading "_", so a device-supplied name never leaves the
// record folder. At most 255 bytes.
std::string SafeRecordFileName(const std::string& mediaName);
// Where the record of a medium with this media name lives (the main window looks it up there).
std::string ScanResumeRecordPath(const std::string& mediaName);
