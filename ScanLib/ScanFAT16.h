// The FAT16 deleted-file scan: the fixed root directory, then the folder tree below it. FAT12
// volumes do not open and end at once; there is no formatted scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteView.h"
#include "ScanLib/ScanDelegates.h"

class CFAT16Volume;

class ScanFAT16 : public ScannerBase {
public:
    static constexpr size_t kMaxFolderDepth = 128;

    void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir);
    // Nothing to sweep: ends with scanComplete.
    void formattedScan(const std::string& bsdName);

    bool intoFDT(CFAT16Volume& volume);
    bool intoDir(CFAT16Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                 bool parentDirIsDel);

    void setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir);
    void setProgress(uint64_t done, const std::wstring& currentDir) { setProgress(done, 20000, currentDir); }

private:
    // A file entry of a folder walk: counted, and reported when it is deleted (or its folder is)
    // and has data.
    void fileEntry(CFAT16Volume& volume, platform::ByteView entries, size_t index, const std::wstring& dir,
                   bool parentDirIsDel);

    std::vector<uint32_t> m_Ancestors;
};
