// What the FAT32 and FAT16 deleted-file scans share: the progress line, and the walk of a folder's
// clusters in a window of two (so that long names across a cluster boundary read whole), guarded
// against folders that lead back into themselves. What each scan does with a subfolder, a file
// and the first cluster of a folder stays with ScanFAT32 and ScanFAT16.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "DiskLib/TextConversions.h"
#include "FATLib/FATDirEntry.h"
#include "FATLib/FATVolumeBase.h"
#include "platform/ByteView.h"
#include "ScanLib/ScanDelegates.h"

class ScanFATBase : public ScannerBase {
public:
    // Folders nested deeper than this are not walked; FAT paths are far shorter.
    static constexpr size_t kMaxFolderDepth = 128;

    void setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir);
    void setProgress(uint64_t done, const std::wstring& currentDir) { setProgress(done, 20000, currentDir); }

protected:
    static bool pathExists(const std::string& path);
    // Long name of the entry, else its short name widened from the volume's code page.
    static std::wstring entryName(const CFATVolumeBase& volume, platform::ByteView entries, size_t index);

    // A file entry of a folder walk in dir: counted, and true (with its name and recoverability,
    // after the progress line) when it is deleted, or its folder is, and has data and a name.
    template <class Volume>
    bool fileToReport(Volume& volume, platform::ByteView entries, size_t index, const std::wstring& dir,
                      bool parentDirIsDel, std::wstring& name, int32_t& percent);
    // Reports the entry at index as a found file; false (nothing reported) when its size does not
    // fit between startCluster and the end of the volume, as a damaged entry's size may not.
    bool reportFile(const CFATVolumeBase& volume, platform::ByteView entries, size_t index, const std::wstring& name,
                    const std::string& path, uint32_t startCluster, int64_t percent, bool formatted);

    enum class Step { Next, End, Stop };
    // One entry of a folder walk in dir. A subfolder other than "." and ".." is shown in the
    // progress line and goes to onFolder(entry, subDir), which answers false on stop; a file entry
    // goes to onFile(index). Long-name entries (and volume labels where skipLabels) are passed over.
    template <class Folder, class File>
    Step entryStep(const CFATVolumeBase& volume, platform::ByteView entries, size_t index, const std::wstring& dir,
                   bool skipLabels, Folder onFolder, File onFile);

    // Walks the folder at cluster (its FAT chain, or that cluster alone where the FAT gives none)
    // through entryStep. Outside the root, firstCluster(view, perCluster, dirText) must accept the
    // folder's first cluster. False when refused, on stop, or when the folder is already being
    // walked or lies too deep.
    template <class Volume, class First, class Folder, class File>
    bool walkFolder(Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                    First firstCluster, Folder onFolder, File onFile);

    // Folders being walked, outermost first: a folder entry that points at one of them is refused.
    std::vector<uint32_t> m_Ancestors;
};

template <class Volume>
bool ScanFATBase::fileToReport(Volume& volume, platform::ByteView entries, size_t index, const std::wstring& dir,
                               bool parentDirIsDel, std::wstring& name, int32_t& percent)
{
    const fat::DirEntry entry(entries, index);
    ++FileRecordCount;
    // A size larger than the whole data area is damage: no need to weigh its clusters.
    if (!(entry.isDeleted() || parentDirIsDel) || entry.fileSize() == 0 || !volume.HoldsFile(2, entry.fileSize()))
        return false;
    name = entryName(volume, entries, index);
    if (name.empty())
        return false;
    percent = volume.GetRecoverPercent(entries.sub(index * fat::kDirEntrySize, fat::kDirEntrySize));
    setProgress(FileRecordCount % 20000, dir);
    return true;
}

template <class Folder, class File>
ScanFATBase::Step ScanFATBase::entryStep(const CFATVolumeBase& volume, platform::ByteView entries, size_t index,
                                         const std::wstring& dir, bool skipLabels, Folder onFolder, File onFile)
{
    const fat::DirEntry entry(entries, index);
    if (entry.isEnd())
        return Step::End;
    if (entry.isLongName() || (skipLabels && entry.isVolumeLabel()))
        return Step::Next;
    if (entry.isDirectory()) {
        const std::wstring name = entryName(volume, entries, index);
        if (name == L"." || name == L"..")
            return Step::Next;
        const std::wstring subDir = dir + name + L"/";
        setProgress(FileRecordCount % 20000, subDir);
        return onFolder(entry, subDir) ? Step::Next : Step::Stop;
    }
    onFile(index);
    return Step::Next;
}

template <class Volume, class First, class Folder, class File>
bool ScanFATBase::walkFolder(Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                             First firstCluster, Folder onFolder, File onFile)
{
    isPause();
    if (isStop())
        return false;
    // A folder entry that leads back into a folder being walked (or ever deeper) would never end.
    if (m_Ancestors.size() >= kMaxFolderDepth ||
        std::find(m_Ancestors.begin(), m_Ancestors.end(), cluster) != m_Ancestors.end())
        return false;
    m_Ancestors.push_back(cluster);
    struct Pop {
        std::vector<uint32_t>& v;
        ~Pop() { v.pop_back(); }
    } pop{m_Ancestors};

    const std::string dirText = WStringToNSString(startDir);
    std::printf("Into DIR=%s\n", dirText.c_str());

    using Cluster = typename Volume::Cluster;
    std::vector<uint32_t> clusters;
    std::vector<Cluster> chain;
    if (cluster <= Cluster(~Cluster(0)) && volume.GetFileClusterList(static_cast<Cluster>(cluster), chain, 0))
        clusters.assign(chain.begin(), chain.end());
    else
        clusters.assign(1, cluster);

    const uint32_t clusterSize = volume.GetClusterSize();
    const size_t perCluster = clusterSize / fat::kDirEntrySize;
    std::vector<uint8_t> window(size_t(clusterSize) * 2, 0);
    const platform::ByteView view(window.data(), window.size());

    for (size_t k = 0; k < clusters.size(); ++k) {
        isPause();
        if (isStop())
            return false;
        if (k > 0)
            std::copy(window.begin() + clusterSize, window.end(), window.begin());
        if (!volume.ReadCluster(clusters[k], window.data() + clusterSize, clusterSize)) {
            std::fill(window.begin() + clusterSize, window.end(), 0);
            continue;
        }
        if (k == 0 && !isRootDir && !firstCluster(view, perCluster, dirText))
            return false;
        for (size_t i = perCluster; i < 2 * perCluster; ++i) {
            isPause();
            if (isStop())
                return false;
            const Step step = entryStep(volume, view, i, startDir, false, onFolder, [&](size_t index) { onFile(view, index); });
            if (step == Step::End)
                break;
            if (step == Step::Stop)
                return false;
        }
    }
    return true;
}
