// Reads a file found on a FAT32 volume back from the device: into memory for previews, or into a
// new output file for recovery.
#pragma once

#include "FATLib/FAT32Volume.h"
#include "ScanLib/FATFileReadBack.h"

class RecoverFileFAT32 : public fatreadback::Writer<CFAT32Volume> {
public:
    RecoverFileFAT32() : Writer("RecoverFileFAT32") {}
};
