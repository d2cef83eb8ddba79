// The records that carry every found file from the scanners to the result trees, the previews,
// the writers and the scan-record file.
#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct HFSPlusExtentDescriptor {
    uint32_t startBlock = 0;
    uint32_t blockCount = 0;
};

// The HFS+ fork record in host byte order.
struct HFSPlusForkData {
    uint64_t logicalSize = 0;
    uint32_t clumpSize = 0;
    uint32_t totalBlocks = 0;
    HFSPlusExtentDescriptor extents[8];
};

// A file found by a deleted-file or formatted-partition scan. Filled on the scan (or import)
// thread before it is handed over, then only read.
class DeletedFile {
public:
    bool DeleteMark = false;
    std::string FileName; // UTF-8
    std::string Path;     // "/"-separated folder path the scanner rebuilt; may be empty
    std::string WriteTime;
    uint64_t FileSize = 0;
    uint64_t StartCluster = 0;
    int64_t PerRecoverSuccess = 0;
    uint64_t FileRecord = 0;
    HFSPlusForkData forkData;
    // Set by formatted-partition scans, so the writers read the file back the way it was found.
    bool FoundByFormattedScan = false;
    // NTFS: the MFT record's sequence number when the file was found (0 unknown), so a writer can
    // tell the found file from a later file that reused the record.
    uint16_t RecordSequence = 0;
};

// One deep-scan hit: the file's first byte on the device is Base + Offset.
class DeepScanFile {
public:
    uint64_t Base = 0;
    uint64_t Offset = 0;
    uint64_t FileSize = 0;
    uint64_t ReadBlockSize = 0;
    bool isAPFS = false;
    std::string Extname;    // without dot
    std::string VolumeName; // device path, "/dev/" + kernel name
};

using DeletedFilePtr = std::shared_ptr<DeletedFile>;
using DeepScanFilePtr = std::shared_ptr<DeepScanFile>;

// The result-list entry: wraps exactly one DeletedFile or one DeepScanFile.
class NSFileData {
public:
    DeletedFilePtr _DeletedFile;
    DeepScanFilePtr _DeepScanFile;
    std::string FileName;
    // Cached thumbnail as encoded bytes (a picture, or the text of a text thumbnail).
    std::shared_ptr<const std::vector<uint8_t>> thumbnail;
};

using NSFileDataPtr = std::shared_ptr<NSFileData>;
