// The FAT32 deleted-file scan (a walk of the folder tree from the root or a chosen folder) and the
// formatted-partition scan (a sweep of all clusters for folders a quick format left behind).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ByteView.h"
#include "ScanLib/ScanFATBase.h"

class CFAT32Volume;

class ScanFAT32 : public ScanFATBase {
public:
    void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir);
    void formattedScan(const std::string& bsdName, const std::string& scanPath);

    // Walks one folder and its subfolders; false when the cluster holds no folder or on stop.
    bool intoDir(CFAT32Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                 bool parentDirIsDel);

    // The folder text of a lost folder the formatted scan found at cluster (dir: its first
    // cluster): the scan's root text, "LostDir" and the number of the topmost folder its ".."
    // links lead to, then the names of the folders below that one.
    std::wstring findParentDir(CFAT32Volume& volume, uint32_t cluster, platform::ByteView dir,
                               const std::wstring& rootText);

private:
    // The formatted scan's topmost lost folders, numbered by their position, and the texts of the
    // folders named so far.
    std::vector<uint32_t> m_TopFolders;
    std::map<uint32_t, std::wstring> m_LostDirs;
};
