#include "ScanLib/ScanFAT16.h"

#include <cstdio>

#include "DiskLib/TextConversions.h"
#include "FATLib/FAT16Volume.h"
#include "FATLib/FATDirEntry.h"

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
    std::wstring name;
    int32_t percent = 0;
    if (fileToReport(volume, entries, index, dir, parentDirIsDel, name, percent))
        reportFile(volume, entries, index, name, WStringToNSString(dir), fat::DirEntry(entries, index).firstCluster(),
                   percent, false);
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
    // Folders of the fixed root are entered only when their size field is 0, at the low word.
    auto folder = [&](const fat::DirEntry& entry, const std::wstring& subDir) {
        if (entry.fileSize() == 0)
            intoDir(volume, entry.lowCluster(), subDir, false, entry.isDeleted());
        return true;
    };
    for (size_t i = 0; i < count; ++i) {
        isPause();
        if (isStop())
            break;
        if (entryStep(volume, view, i, dir, true, folder, [&](size_t index) { fileEntry(volume, view, index, dir, false); }) ==
            Step::End)
            break;
    }
    return true;
}

bool ScanFAT16::intoDir(CFAT16Volume& volume, uint32_t cluster, const std::wstring& startDir, bool isRootDir,
                        bool parentDirIsDel)
{
    auto firstCluster = [](platform::ByteView view, size_t perCluster, const std::string& dirText) {
        if (fat::DirEntry(view, perCluster).startsWithDot())
            return true;
        std::printf("[Brelvast] CScanDiskDlg::IntoDir - invalid dir = %s.\n", dirText.c_str());
        return false;
    };
    auto folder = [&](const fat::DirEntry& entry, const std::wstring& subDir) {
        if (entry.isDeleted())
            intoDir(volume, entry.firstCluster(), subDir, false, true);
        else if (entry.fileSize() == 0)
            intoDir(volume, entry.firstCluster(), subDir, false, parentDirIsDel);
        return true;
    };
    auto file = [&](platform::ByteView view, size_t index) { fileEntry(volume, view, index, startDir, parentDirIsDel); };
    return walkFolder(volume, cluster, startDir, isRootDir, firstCluster, folder, file);
}
