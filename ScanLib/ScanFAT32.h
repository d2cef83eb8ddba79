// The FAT32 deleted-file scan (a walk of the folder tree from the root or a chosen folder) and the
// formatted-partition scan (a sweep of all clusters for folders a quick format left behind).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ByteView.h"
#include "ScanLib/ScanDelegates.h"

class CFAT32Volume;

class ScanFAT32 : public ScannerBase {
public:
    // Folders nested deeper than this are not walked; FAT paths are far shorter.
    static constexpr size_t kMaxFolderDepth = 128;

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

    void setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir);
    void setProgress(uint64_t done, const std::wstring& currentDir) { setProgress(done, 20000, currentDir); }

private:
    void reportFile(CFAT32Volume& volume, platform::ByteView window, size_t index, const std::wstring& name,
                    const std::string& path, uint32_t startCluster, int64_t percent, bool formatted);

    // Folders being walked, outermost first: a folder entry that points at one of them is refused.
    std::vector<uint32_t> m_Ancestors;
    // The formatted scan's topmost lost folders, numbered by their position, and the texts of the
    // folders named so far.
    std::vector<uint32_t> m_TopFolders;
    std::map<uint32_t, std::wstring> m_LostDirs;
};
