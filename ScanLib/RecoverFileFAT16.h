// Reads a file found on a FAT16 volume back from the device, by the rules of the FAT32 writer.
#pragma once

#include "ScanLib/ScanDelegates.h"

class RecoverFileFAT16 : public RecoverFileDelegate {
public:
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                      uint64_t sizeLimit) override;
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      const std::string& recvoeryPath) override;
};
