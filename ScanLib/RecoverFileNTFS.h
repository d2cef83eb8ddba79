// Reads a file found on an NTFS volume back through its MFT record's unnamed $DATA stream:
// into memory for previews, or into a new output file for recovery.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScanLib/ScanDelegates.h"

class CAttrBase;
class CFileRecord;
class CNTFSVolume;

class RecoverFileNTFS : public RecoverFileDelegate {
public:
    // NTFS files are read through getData0.
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                      uint64_t sizeLimit) override;
    // The file's bytes (at most sizeLimit of them unless it is 0), or nullopt.
    FileBytes getData0(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, uint64_t sizeLimit,
                       bool partitionFormated) override;
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      const std::string& recvoeryPath) override;

    // Record fileRef where a contiguous table would put it; empty unless the whole record arrived.
    static std::vector<uint8_t> ReadFileRecordNTFS(const CNTFSVolume& volume, uint64_t fileRef);

private:
    // Loads the file's record and answers its unnamed stream, or null when the record cannot be
    // read or no longer holds the file that was found.
    static const CAttrBase* locateStream(const CNTFSVolume& volume, CFileRecord& record, const DeletedFile& file,
                                         bool formatted);
};
