// The exFAT deleted-file scan (a walk of the folder tree from the root that reports deleted files
// and every file inside a deleted folder) and the formatted-partition scan (a sweep of every
// cluster for the entry sets a quick format left behind, walking the folders it finds).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "ScanLib/ScanDelegates.h"

#include "ExFATLib/ExFATEntrySet.h"

class CExFATVolume;

class ScanExFAT : public ScannerBase {
public:
    // The deleted-file scan; returns when it has ended (scanComplete sent unless the volume did
    // not open).
    void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir);
    // The formatted-partition scan; scanPath is the path text the found files are filed under.
    void formattedScan(const std::string& bsdName, const std::string& scanPath);
    // The walk of one folder and, through it, of the folders below it. Always false.
    bool intoDir(CExFATVolume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                 bool parentDirIsDel, uint64_t fileSize, bool contiguous, bool formated);
    // Progress of the deleted-file scan (of 20,000) and of the formatted sweep.
    void setProgress(uint64_t done, const std::wstring& currentDir);
    void setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir);

    // Deepest folder nesting walked; a hostile folder tree must not exhaust the stack.
    static constexpr unsigned kMaxFolderDepth = 256;

private:
    enum class Walk { Continue, EndFolder, Stop };
    using SetHandler = std::function<Walk(const ExFATEntrySet& set, int kind)>;

    // The entry sets that begin in the first clusterBytes of window (the cluster and what follows
    // it), from the entry at offset on. offset comes back as where the following cluster's own
    // sets begin, past any set that ran into it.
    Walk walkSets(const platform::ByteView& window, size_t clusterBytes, size_t& offset, bool limitSecondaries,
                  const SetHandler& handler);
    // The checks every set passes before it is handled.
    bool usable(const CExFATVolume& volume, const ExFATEntrySet& set, bool formated) const;
    DeletedFilePtr makeFile(CExFATVolume& volume, const ExFATEntrySet& set, const std::wstring& dir,
                            bool formated);
    void reportFile(CExFATVolume& volume, const ExFATEntrySet& set, const std::wstring& dir, bool formated);

    // Formatted mode: folder clusters walks have read and first clusters of what they handled.
    std::unordered_set<uint32_t> m_FindClusterList;
    // Deleted-file mode: first clusters of the folders walked, so a cycle or a folder listed twice
    // is walked once.
    std::unordered_set<uint32_t> m_WalkedFolders;
    unsigned m_Depth = 0;
};
