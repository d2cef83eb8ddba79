// Reads a file found on a FAT16 volume back from the device, by the rules of the FAT32 writer.
#pragma once

#include "FATLib/FAT16Volume.h"
#include "ScanLib/FATFileReadBack.h"

class RecoverFileFAT16 : public fatreadback::Writer<CFAT16Volume> {
public:
    RecoverFileFAT16() : Writer("RecoverFileFAT16") {}
};
