// The FAT16 deleted-file scan: the fixed root directory, then the folder tree below it. FAT12
// volumes do not open and end at once; there is no formatted scan.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ByteView.h"
#include "ScanLib/ScanFATBase.h"

class CFAT16Volume;

class ScanFAT16 : public ScanFATBase {
public:
    void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir);
    // Nothing to sweep: ends with scanComplete.
    void formattedScan(const std::string& bsdName);

    bool intoFDT(CFAT16Volume& volume);
    bool intoDir(CFAT16Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                 bool parentDirIsDel);

private:
    // A file entry of a folder walk: counted, and reported when it is deleted (or its folder is)
    // and has data.
    void fileEntry(CFAT16Volume& volume, platform::ByteView entries, size_t index, const std::wstring& dir,
                   bool parentDirIsDel);
};
