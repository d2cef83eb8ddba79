// Reads a file found on a FAT32 volume back from the device: into memory for previews, or into a
// new output file for recovery.
#pragma once

#include "ScanLib/ScanDelegates.h"

class RecoverFileFAT32 : public RecoverFileDelegate {
public:
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                      uint64_t sizeLimit) override;
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      const std::string& recvoeryPath) override;
};
