#include "ScanLib/RecoverFileExFAT.h"

#include <algorithm>

#include "DiskLib/TextConversions.h"
#include "ExFATLib/ExFATVolume.h"
#include "ScanLib/RecoveryOutput.h"

namespace {
constexpr uint64_t kScanTypeFormatted = 2;
}

bool RecoverFileExFAT::LocateClusters(CExFATVolume& volume, const DeletedFile& file, uint64_t scanType,
                                      ExFATFileClusters& out)
{
    out = ExFATFileClusters();
    out.start = file.StartCluster;
    out.count = volume.ClustersFor(file.FileSize);
    if (file.DeleteMark || out.count == 0 || file.StartCluster > UINT32_MAX)
        return true;
    std::vector<uint32_t> chain;
    if (volume.GetFileClusterList(static_cast<uint32_t>(file.StartCluster), chain, file.FileSize) &&
        chain.size() == out.count) {
        out.chain = std::move(chain);
        return true;
    }
    return scanType == kScanTypeFormatted || file.PerRecoverSuccess == 0;
}

bool RecoverFileExFAT::ReadFileCluster(CExFATVolume& volume, const ExFATFileClusters& clusters, uint64_t i,
                                       uint8_t* buffer)
{
    return i < clusters.count && volume.ReadCluster(clusters.at(i), buffer, volume.GetClusterSize());
}

FileBytes RecoverFileExFAT::getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                    uint64_t sizeLimit)
{
    if (!file || !disk)
        return std::nullopt;
    CExFATVolume volume(disk->BsdName, NSStringToWString(disk->getRootDir()));
    if (!volume.IsOpened())
        return std::nullopt;
    ExFATFileClusters clusters;
    if (!LocateClusters(volume, *file, scanType, clusters))
        return std::nullopt;
    const uint64_t limit = sizeLimit != 0 && sizeLimit < file->FileSize ? sizeLimit : file->FileSize;
    const uint64_t cs = volume.GetClusterSize();
    std::vector<uint8_t> buffer(cs, 0);
    std::vector<uint8_t> data;
    for (uint64_t i = 0; data.size() < limit; ++i) {
        if (!ReadFileCluster(volume, clusters, i, buffer.data()))
            return std::nullopt;
        const size_t take = static_cast<size_t>(std::min<uint64_t>(cs, limit - data.size()));
        data.insert(data.end(), buffer.begin(), buffer.begin() + take);
    }
    return data;
}

bool RecoverFileExFAT::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                    bool partitionFormated, const std::string& recvoeryPath)
{
    if (!file || !disk)
        return false;
    RecoveryOutput output(dataSource, file->FileSize, file->FileName);
    if (!output.create(recvoeryPath))
        return false;
    CExFATVolume volume(disk->BsdName, NSStringToWString(disk->getRootDir()));
    if (!volume.IsOpened())
        return false;
    ExFATFileClusters clusters;
    if (!LocateClusters(volume, *file, scanType, clusters))
        return false;
    if (file->FileSize == 0) {
        if (dataSource)
            dataSource->RecoverProgress(0, 0, file->FileName);
        return true;
    }
    std::vector<uint8_t> buffer(volume.GetClusterSize(), 0);
    for (uint64_t i = 0; !output.complete(); ++i) {
        // An unreadable cluster ends the write: the bytes written so far stay in the output.
        if (!ReadFileCluster(volume, clusters, i, buffer.data()) || !output.writePiece(buffer.data(), buffer.size()))
            return false;
    }
    return true;
}
