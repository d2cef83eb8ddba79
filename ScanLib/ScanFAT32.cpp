#include "ScanLib/ScanFAT32.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "DiskLib/TextConversions.h"
#include "FATLib/FAT32Volume.h"
#include "FATLib/FATDirEntry.h"

namespace {

bool isFolderCluster(uint64_t c)
{
    return c >= 2 && c <= 0x0FFFFFEF;
}

// Bytes read at once by the formatted sweep.
constexpr uint64_t kSweepBytes = 1 << 20;

} // namespace

void ScanFAT32::scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir)
{
    const std::wstring rootText = NSStringToWString(rootDir);
    CFAT32Volume volume(bsdName, rootText);
    if (!volume.IsOpened())
        return;
    FileRecordCount = 0;
    FindFileCount = 0;
    IgnoreFileCount = 0;
    m_Ancestors.clear();

    uint32_t start = volume.GetRootCluster();
    if (pathExists(scanPath)) {
        start = volume.FindPathCluster(NSStringToWString(scanPath));
        if (!isFolderCluster(start))
            start = volume.GetRootCluster();
    }
    if (start == volume.GetRootCluster())
        intoDir(volume, start, rootText, true, false);
    else
        intoDir(volume, start, NSStringToWString(scanPath) + L"/", false, false);

    if (delegate)
        delegate->scanComplete();
}

bool ScanFAT32::intoDir(CFAT32Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                        bool parentDirIsDel)
{
    // Beyond the dot entry, the first cluster must be the one the dot entry names (its low word).
    auto firstCluster = [cluster](platform::ByteView view, size_t perCluster, const std::string& dirText) {
        const fat::DirEntry dot(view, perCluster);
        if (!dot.startsWithDot()) {
            std::printf("[Brelvast] ScanFAT32::IntoDir - invalid dir = %s.\n", dirText.c_str());
            return false;
        }
        return dot.lowCluster() == (cluster & 0xFFFF);
    };
    auto folder = [&](const fat::DirEntry& entry, const std::wstring& subDir) {
        const bool deleted = entry.isDeleted();
        const uint32_t c = entry.firstCluster();
        if (entry.fileSize() == 0) {
            intoDir(volume, c, subDir, false, deleted ? false : parentDirIsDel);
        } else if (deleted && c > 0xFFFF) {
            intoDir(volume, c, subDir, false, false);
        } else if (deleted) {
            // The high word may have been cleared: try each 64 Ki step until a folder answers.
            for (uint64_t candidate = c; candidate <= volume.GetClusterBound(); candidate += 0x10000) {
                if (intoDir(volume, static_cast<uint32_t>(candidate), subDir, false, true))
                    break;
                if (isStop())
                    return false;
            }
        }
        return true;
    };
    // A deleted file's cleared high word is taken from the last file entry of the folder that kept
    // one, else from the folder's own cluster.
    uint16_t lastHigh = static_cast<uint16_t>(cluster >> 16);
    const std::string dirText = WStringToNSString(startDir);
    auto file = [&](platform::ByteView view, size_t index) {
        std::wstring name;
        int32_t percent = 0;
        if (!fileToReport(volume, view, index, startDir, parentDirIsDel, name, percent))
            return;
        const fat::DirEntry entry(view, index);
        const uint16_t own = entry.highCluster();
        const uint16_t high = own != 0 ? own : lastHigh;
        if (reportFile(volume, view, index, name, dirText, uint32_t(high) << 16 | entry.lowCluster(), percent, false) &&
            own != 0)
            lastHigh = own;
    };
    return walkFolder(volume, cluster, startDir, isRootDir, firstCluster, folder, file);
}

std::wstring ScanFAT32::findParentDir(CFAT32Volume& volume, uint32_t cluster, platform::ByteView dir,
                                      const std::wstring& rootText)
{
    if (auto known = m_LostDirs.find(cluster); known != m_LostDirs.end())
        return known->second;
    // Walk up through the ".." links while the parent is a folder that lists the child; the
    // folder where that stops is the topmost one. A link back to a folder already passed ends the
    // walk, as does the depth limit.
    const uint32_t clusterSize = volume.GetClusterSize();
    const size_t perCluster = clusterSize / fat::kDirEntrySize;
    std::vector<uint8_t> parent(clusterSize);
    const platform::ByteView parentView(parent.data(), parent.size());
    std::vector<uint32_t> passed{cluster};
    std::wstring below;
    uint32_t child = cluster;
    uint32_t up = fat::DirEntry(dir, 1).firstCluster();
    while (passed.size() < kMaxFolderDepth && isFolderCluster(up) &&
           std::find(passed.begin(), passed.end(), up) == passed.end()) {
        if (!volume.ReadCluster(up, parent.data(), clusterSize))
            break;
        const fat::DirEntry dot(parentView, 0), dotDot(parentView, 1);
        if (!dot.startsWithDot() || dot.firstCluster() != up || !dotDot.startsWithDot())
            break;
        std::wstring name;
        for (size_t i = 2; i < perCluster && name.empty(); ++i) {
            const fat::DirEntry entry(parentView, i);
            if (entry.isEnd())
                break;
            if (!entry.isLongName() && entry.isDirectory() && entry.firstCluster() == child)
                name = entryName(volume, parentView, i);
        }
        if (name.empty())
            break;
        below = name + L"/" + below;
        passed.push_back(up);
        child = up;
        up = dotDot.firstCluster();
    }
    auto top = std::find(m_TopFolders.begin(), m_TopFolders.end(), child);
    if (top == m_TopFolders.end())
        top = m_TopFolders.insert(m_TopFolders.end(), child);
    const std::wstring text =
        rootText + L"LostDir" + std::to_wstring(top - m_TopFolders.begin() + 1) + L"/" + below;
    m_LostDirs.emplace(cluster, text);
    return text;
}

void ScanFAT32::formattedScan(const std::string& bsdName, const std::string& scanPath)
{
    CFAT32Volume volume(bsdName, NSStringToWString(scanPath));
    const uint32_t bound = volume.GetClusterBound();
    const uint32_t clusterSize = volume.GetClusterSize();
    const size_t perCluster = clusterSize / fat::kDirEntrySize;
    const uint32_t batch = static_cast<uint32_t>(std::max<uint64_t>(1, kSweepBytes / clusterSize));
    std::vector<uint8_t> buffer(size_t(batch) * clusterSize);
    const std::wstring rootText = NSStringToWString(scanPath);
    std::wstring lastName;
    bool stopped = false;
    m_TopFolders.clear();
    m_LostDirs.clear();

    // Cluster 1 never reads; the sweep starts at 2, reading a batch of clusters at once and falling
    // back to single clusters where the batch comes up short.
    for (uint64_t first = 2; first < bound && !stopped; first += batch) {
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(batch, bound - first));
        const bool batchRead = volume.ReadCluster(static_cast<uint32_t>(first), buffer.data(), count * clusterSize);
        for (uint32_t j = 0; j < count; ++j) {
            const uint32_t i = static_cast<uint32_t>(first + j);
            isPause();
            if (isStop()) {
                stopped = true;
                break;
            }
            uint8_t* data = buffer.data() + size_t(j) * clusterSize;
            if (!batchRead && !volume.ReadCluster(i, data, clusterSize))
                continue;
            const platform::ByteView view(data, clusterSize);
            const fat::DirEntry dot(view, 0), dotDot(view, 1);
            if (dot.startsWithDot() && dot.lowCluster() == (i & 0xFFFF) && dotDot.startsWithDot() &&
                dot.sizeLowByte() == 0) {
                std::string folderText;
                for (size_t e = 2; e < perCluster; ++e) {
                    isPause();
                    if (isStop())
                        break;
                    const fat::DirEntry entry(view, e);
                    if (entry.isEnd())
                        break;
                    if (entry.isLongName() || entry.isDirectory())
                        continue;
                    ++FileRecordCount;
                    if (entry.fileSize() == 0 || entry.isDeleted())
                        continue;
                    const std::wstring name = entryName(volume, view, e);
                    lastName = name;
                    if (name.empty())
                        continue;
                    if (folderText.empty())
                        folderText = WStringToNSString(findParentDir(volume, i, view, rootText));
                    reportFile(volume, view, e, name, folderText, entry.firstCluster(), -1, true);
                }
            }
            setProgress(i, bound, lastName);
        }
    }
    if (delegate)
        delegate->scanComplete();
}
