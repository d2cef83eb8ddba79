// The deep-scan resume record on disk: an XML property list with "DiskInfo" and "ScanData",
// the layout of the scan-record files.
#pragma once

#include <optional>
#include <string>

#include "Wizard/core/ScanResumeRecord.h"

// Replaces the file atomically, making its folder first; false when that failed.
bool writeScanResumeRecord(const std::string& path, const ScanResumeRecord& record);
// The record in the file, or nothing when it is missing or no record. Values that are not
// texts are left out.
std::optional<ScanResumeRecord> readScanResumeRecord(const std::string& path);
