#include "ScanLib/ScanFATBase.h"

#include <sys/stat.h>

void ScanFATBase::setProgress(uint64_t done, uint64_t total, const std::wstring& currentDir)
{
    if (delegate)
        delegate->scanProgress(done, total, WStringToNSString(currentDir));
}

bool ScanFATBase::pathExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

std::wstring ScanFATBase::entryName(const CFATVolumeBase& volume, platform::ByteView entries, size_t index)
{
    std::wstring name = volume.GetLongFileName(entries, index);
    if (name.empty())
        name = NarrowToWideChs(volume.GetShortName(entries.sub(index * fat::kDirEntrySize, fat::kDirEntrySize)));
    return name;
}

bool ScanFATBase::reportFile(const CFATVolumeBase& volume, platform::ByteView entries, size_t index,
                             const std::wstring& name, const std::string& path, uint32_t startCluster, int64_t percent,
                             bool formatted)
{
    const fat::DirEntry entry(entries, index);
    if (!delegate || !volume.HoldsFile(startCluster, entry.fileSize()))
        return false;
    auto file = std::make_shared<DeletedFile>();
    file->FileName = WStringToNSString(name);
    file->Path = path;
    file->WriteTime = volume.GetTimeString(entry.writeDate(), entry.writeTime());
    file->FileSize = entry.fileSize();
    file->DeleteMark = !formatted && entry.isDeleted();
    file->StartCluster = startCluster;
    file->PerRecoverSuccess = percent;
    file->FoundByFormattedScan = formatted;
    ++FindFileCount;
    delegate->addDeletedFile(file);
    return true;
}
