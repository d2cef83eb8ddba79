// Scan records on disk: an XML property list with "DiskInfo" and "ScanData", the layout of the
// saved scan-record files and of the deep-scan resume record alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "PropertyList.h"
#include "Wizard/core/ScanResumeRecord.h"

// The largest record the program writes: a save that would grow past it fails instead. An XML
// entry takes about 1.5 KB for a deleted file and 0.5 KB for a deep hit.
constexpr uint64_t kMaxWrittenScanRecordBytes = 512ull << 20;
// A file larger than this is no record the program made and is not loaded.
constexpr uint64_t kMaxReadScanRecordBytes = 2 * kMaxWrittenScanRecordBytes;

// Builds a record entry by entry, so the saving thread can count and stop between entries and
// no second copy of the entries is held.
class ScanRecordWriter {
public:
    ScanRecordWriter(const RecordTexts& diskInfo, const std::vector<std::string>& scanFileType,
                     uint64_t maxBytes = kMaxWrittenScanRecordBytes);
    // False once the record has grown past the limit.
    bool add(const RecordTexts& entry);
    // Replaces path atomically (a temporary file beside it, then a rename); false when the record
    // is too large or the write failed, and the old file stays as it was.
    bool write(const std::string& path);

private:
    PlistXmlWriter m_xml;
    uint64_t m_maxBytes;
    bool m_tooLarge = false;
};

// The resume record into its file, making the record folder first.
bool writeScanResumeRecord(const std::string& path, const ScanResumeRecord& record);
// The record in a file, or nothing when it is missing, too large, no property list or has no
// "DiskInfo" dictionary. Values that are not texts are left out.
std::optional<ScanResumeRecord> readScanRecord(const std::string& path);
// The same over the bytes of a file.
std::optional<ScanResumeRecord> parseScanRecord(const void* data, size_t size);
