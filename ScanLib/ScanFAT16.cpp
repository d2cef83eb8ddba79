#include "ScanLib/ScanFAT16.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

#include "DiskLib/TextConversions.h"
#include "FATLib/FAT16Volume.h"
#include "FATLib/FATDirEntry.h"

namespace {

bool pathExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::wstring entryName(CFAT16Volume& volume, platform::ByteView entries, size_t index)
{
    std::wstring name = volume.GetLongFileName(entries, index);
    if (name.empty())
        name = NarrowToWideChs(volume.GetShortName(entries.sub(index * fat::kDirEntrySize, fat::kDirEntrySize)));
    return name;
}

} // namespace

void ScanFAT16::setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir)
{
    if (delegate)
        delegate->scanProgress(done, total, WStringToNSString(currentDir));
}

void ScanFAT16::scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir)
{
    CFAT16Volume volume(bsdName, NSStringToWString(rootDir));
    m_Ancestors.clear();
    uint32_t start = CFAT16Volume::kNoCluster;
    if (pathExists(scanPath))
        start = volume.FindPathCluster(NSStringToWString(scanPath));
    if (start >= 2 && start <= 0xFFEF)
        intoDir(volume, start, NSStringToWString(scanPath) + L"/", false, false);
    else
        intoFDT(volume);
    if (delegate)
        delegate->scanComplete();
}

void ScanFAT16::formattedScan(const std::string&)
{
    if (delegate)
        delegate->scanComplete();
}

void ScanFAT16::fileEntry(CFAT16Volume& volume, platform::ByteView entries, size_t index, const std::wstring& dir,
                          bool parentDirIsDel)
{
    const fat::DirEntry entry(entries, index);
    ++FileRecordCount;
    if (!(entry.isDeleted() || parentDirIsDel) || entry.fileSize() == 0)
        return;
    const std::wstring name = entryName(volume, entries, index);
    if (name.empty())
        return;
    const int32_t percent = volume.GetRecoverPercent(entries.sub(index * fat::kDirEntrySize, fat::kDirEntrySize));
    setProgress(FileRecordCount % 20000, dir);
    if (!delegate)
        return;
    auto file = std::make_shared<DeletedFile>();
    file->FileName = WStringToNSString(name);
    file->Path = WStringToNSString(dir);
    file->WriteTime = volume.GetTimeString(entry.writeDate(), entry.writeTime());
    file->FileSize = entry.fileSize();
    file->DeleteMark = entry.isDeleted();
    file->StartCluster = entry.firstCluster();
    file->PerRecoverSuccess = percent;
    ++FindFileCount;
    delegate->addDeletedFile(file);
}

bool ScanFAT16::intoFDT(CFAT16Volume& volume)
{
    uint32_t count = 0;
    const std::vector<uint8_t> root = volume.ReadRootDir(count);
    if (root.empty())
        return false;
    const platform::ByteView view(root.data(), root.size());
    std::wstring dir = volume.GetRootPath();
    if (dir.empty() || dir.back() != L'/')
        dir += L"/";
    for (size_t i = 0; i < count; ++i) {
        isPause();
        if (isStop())
            break;
        const fat::DirEntry entry(view, i);
        if (entry.isEnd())
            break;
        if (entry.isLongName() || entry.isVolumeLabel())
            continue;
        if (entry.isDirectory()) {
            const std::wstring name = entryName(volume, view, i);
            if (name == L"." || name == L"..")
                continue;
            const std::wstring subDir = dir + name + L"/";
            setProgress(FileRecordCount % 20000, subDir);
            if (entry.fileSize() == 0)
                intoDir(volume, entry.lowCluster(), subDir, false, entry.isDeleted());
            continue;
        }
        fileEntry(volume, view, i, dir, false);
    }
    return true;
}

bool ScanFAT16::intoDir(CFAT16Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                        bool parentDirIsDel)
{
    isPause();
    if (isStop())
        return false;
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

    std::vector<uint32_t> clusters;
    std::vector<uint16_t> chain;
    if (cluster <= 0xFFFF && volume.GetFileClusterList(static_cast<uint16_t>(cluster), chain, 0))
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
        if (k == 0 && !isRootDir && !fat::DirEntry(view, perCluster).startsWithDot()) {
            std::printf("[Brelvast] CScanDiskDlg::IntoDir - invalid dir = %s.\n", dirText.c_str());
            return false;
        }
        for (size_t i = perCluster; i < 2 * perCluster; ++i) {
            isPause();
            if (isStop())
                return false;
            const fat::DirEntry entry(view, i);
            if (entry.isEnd())
                break;
            if (entry.isLongName())
                continue;
            if (entry.isDirectory()) {
                const std::wstring name = entryName(volume, view, i);
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring subDir = startDir + name + L"/";
                setProgress(FileRecordCount % 20000, subDir);
                if (entry.isDeleted())
                    intoDir(volume, entry.firstCluster(), subDir, false, true);
                else if (entry.fileSize() == 0)
                    intoDir(volume, entry.firstCluster(), subDir, false, parentDirIsDel);
                continue;
            }
            fileEntry(volume, view, i, startDir, parentDirIsDel);
        }
    }
    return true;
}
