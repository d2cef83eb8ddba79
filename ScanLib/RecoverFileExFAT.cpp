#include "ScanLib/RecoverFileExFAT.h"

#include <algorithm>

#include "DiskLib/TextConversions.h"
#include "ExFATLib/ExFATVolume.h"
#include "ScanLib/PieceCopy.h"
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

bool RecoverFileExFAT::ReadFile(CExFATVolume& volume, const ExFATFileClusters& clusters, uint64_t wanted,
                                uint64_t pieceBytes, const std::function<bool(const uint8_t*, size_t)>& deliver)
{
    // The clusters of the heap that the wanted bytes need, in runs; the first cluster outside the
    // heap ends them, as a cluster that cannot be read ends the file.
    const uint64_t needed = std::min(clusters.count, volume.ClustersFor(wanted));
    std::vector<piececopy::Run> runs;
    uint64_t i = 0;
    if (clusters.chain.empty()) {
        if (volume.IsHeapCluster(clusters.start))
            i = std::min(needed, volume.GetLastCluster() - clusters.start + 1);
        if (i)
            runs.push_back({clusters.start, i});
    } else {
        for (; i < needed && volume.IsHeapCluster(clusters.at(i)); ++i)
            piececopy::addUnit(runs, clusters.at(i));
    }
    return piececopy::copy(
               runs, volume.GetClusterSize(), wanted, pieceBytes,
               [&](uint64_t first, uint64_t count, uint8_t* buffer) { return volume.ReadClusters(first, count, buffer); },
               [](uint64_t, uint8_t*) { return false; }, deliver) &&
           i == volume.ClustersFor(wanted);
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
    std::vector<uint8_t> data;
    if (!ReadFile(volume, clusters, limit, pieceBytes, [&](const uint8_t* bytes, size_t n) {
            data.insert(data.end(), bytes, bytes + n);
            return true;
        }))
        return std::nullopt;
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
    // An unreadable cluster ends the write: the bytes before it stay in the output.
    return ReadFile(volume, clusters, file->FileSize, pieceBytes,
                    [&](const uint8_t* bytes, size_t n) { return output.writePiece(bytes, n); });
}
