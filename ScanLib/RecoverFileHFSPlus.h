// Reads a file found through the HFS+ journal back from the device by the extents of its data
// fork as the journal recorded them: into memory for previews, or into a new output file.
#pragma once

#include "ScanLib/ScanDelegates.h"

class RecoverFileHFSPlus : public RecoverFileDelegate {
public:
    // The whole file (scan type and size cap are not used); the bytes gathered so far when a
    // block cannot be read or the extents end early.
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                      uint64_t sizeLimit) override;
    // True only when all FileSize bytes were written; a partial output file stays.
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      const std::string& recvoeryPath) override;
};
