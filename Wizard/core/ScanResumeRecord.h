// The layout of the scan-record files and of the deep-scan resume record: which medium,
// categories and byte range a scan covers, how far it has come, and one entry per found file.
// Plain data; the scan controller guards its resume record with its lock, the scan-record window
// saves and imports records, and ScanRecordFile reads and writes them as property lists.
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
// The other way: "E_Scan_Depth" 1, "E_Scan_File" 0, anything else (a missing key too) 2.
int64_t ScanModeOfRecoveryType(const std::string& recoveryType);

// A new record's "DiskInfo": kind, media name, size text, recovery type and categories.
ScanResumeRecord NewScanResumeRecord(const DiskItem& disk, int64_t scanMode, const std::vector<std::string>& categories);

// The three position keys, each "%lld" of its value.
void SetScanRecordPosition(ScanResumeRecord& record, uint64_t current, uint64_t start, uint64_t end);

// The text under key, or the empty text when the key is missing.
const std::string& RecordText(const RecordTexts& texts, const char* key);

// A position key ("ScanCurrentPost", "StartScanPoint", "EndScanPoint") read back: a
// non-negative decimal, else 0 (the whole range, nothing to resume).
uint64_t ScanRecordPosition(const RecordTexts& diskInfo, const std::string& key);

// The entry of one result-list entry (a deep-scan hit or a deleted-file record); values that are
// missing leave their keys out.
RecordTexts ScanRecordEntry(const NSFileData& entry);

// An entry read back. A record comes from outside, so every number must stand in the form
// ScanRecordEntry writes it (the unsigned 4-byte fork values as negative decimals too); an entry
// with any other text is refused (nullptr). A missing key reads as 0 or the empty text.
DeletedFilePtr ScanRecordDeletedFile(const RecordTexts& entry);
// A hit also starts inside the device it is read back from: device is that device's path, which
// replaces the stored "VolumeName", and a hit at or beyond deviceSize is refused.
DeepScanFilePtr ScanRecordDeepScanFile(const RecordTexts& entry, const std::string& device, uint64_t deviceSize);

// The media name made into one file name: "/" and control characters become "_", and a name
// that is empty, "." or ".." gains a leading "_", so a device-supplied name never leaves the
// record folder. At most 255 bytes.
std::string SafeRecordFileName(const std::string& mediaName);
// Where the record of a medium with this media name lives (the main window looks it up there).
std::string ScanResumeRecordPath(const std::string& mediaName);
