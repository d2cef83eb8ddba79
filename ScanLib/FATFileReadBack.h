// How the FAT32 and FAT16 writers find a found file's clusters and read them back (consecutive
// clusters in pieces of a few MiB), shared by RecoverFileFAT32 and RecoverFileFAT16 over their
// volume readers through fatreadback::Writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DiskLib/TextConversions.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/PieceCopy.h"
#include "ScanLib/RecoveryOutput.h"
#include "ScanLib/ScanDelegates.h"

namespace fatreadback {

// The clusters of a file: a contiguous run from a start cluster, or the chain the FAT gave.
struct ClusterPlan {
    bool contiguous = true;
    uint64_t start = 0;
    uint64_t count = 0;
    std::vector<uint64_t> chain;
    uint64_t at(uint64_t i) const { return contiguous ? start + i : chain[static_cast<size_t>(i)]; }
};

// Scan type 2 (what every caller passes), and any file without a recoverability figure: the
// clusters in a row from StartCluster, whatever the FAT says now. Otherwise a deleted entry's
// clusters in a row, or a live file's FAT chain, which must hold exactly the clusters its size
// needs. False when the file cannot be located.
template <class Volume>
bool planClusters(Volume& volume, const DeletedFile& file, uint64_t scanType, ClusterPlan& plan)
{
    const uint64_t clusterSize = volume.GetClusterSize();
    // A FAT directory entry holds 32-bit sizes; a larger one comes from a damaged record.
    if (file.FileSize > 0xFFFFFFFFull)
        return false;
    const uint64_t needed = (file.FileSize + clusterSize - 1) / clusterSize;
    plan.start = file.StartCluster;
    if (scanType == 2 || file.PerRecoverSuccess == 0) {
        plan.count = file.FileSize / clusterSize + 1;
        return true;
    }
    if (file.DeleteMark) {
        plan.count = needed;
        return true;
    }
    using Cluster = typename Volume::Cluster;
    std::vector<Cluster> chain;
    if (file.StartCluster <= Cluster(~Cluster(0)))
        volume.GetFileClusterList(static_cast<Cluster>(file.StartCluster), chain, static_cast<uint32_t>(file.FileSize));
    if (chain.size() != needed)
        return false;
    plan.contiguous = false;
    plan.chain.assign(chain.begin(), chain.end());
    plan.count = chain.size();
    return true;
}

// The runs of clusters that hold the first wanted bytes of the plan. A cluster outside the data
// area ends them (and is logged): a file that runs past the end of the volume is damaged, not
// padded; complete tells whether the runs reach the wanted bytes.
template <class Volume>
std::vector<piececopy::Run> plannedRuns(Volume& volume, const ClusterPlan& plan, uint64_t wanted, bool& complete,
                                        const char* who)
{
    const uint64_t clusterSize = volume.GetClusterSize();
    const uint64_t needed = std::min(plan.count, (wanted + clusterSize - 1) / clusterSize);
    const uint64_t last = volume.GetLastCluster();
    std::vector<piececopy::Run> runs;
    uint64_t i = 0;
    if (plan.contiguous) {
        if (plan.start >= 2 && plan.start <= last)
            i = std::min(needed, last - plan.start + 1);
        if (i)
            runs.push_back({plan.start, i});
    } else {
        for (; i < needed && plan.at(i) >= 2 && plan.at(i) <= last; ++i)
            piececopy::addUnit(runs, plan.at(i));
    }
    complete = i == needed;
    if (!complete)
        std::printf("%s: cluster %llu lies outside the volume\n", who, static_cast<unsigned long long>(plan.at(i)));
    return runs;
}

// Hands the first wanted bytes of the plan to deliver, in pieces of consecutive clusters. A
// cluster that cannot be read reads as zeros (never as the previous cluster's bytes) and is
// logged. False when a cluster lies outside the data area or deliver refuses.
template <class Volume, class Deliver>
bool readPlan(Volume& volume, const ClusterPlan& plan, uint64_t wanted, uint64_t pieceBytes, const char* who,
              Deliver&& deliver)
{
    bool complete = false;
    const std::vector<piececopy::Run> runs = plannedRuns(volume, plan, wanted, complete, who);
    const bool copied = piececopy::copy(
        runs, volume.GetClusterSize(), wanted, pieceBytes,
        [&](uint64_t first, uint64_t count, uint8_t* buffer) {
            return volume.ReadClusters(static_cast<uint32_t>(first), count, buffer);
        },
        [&](uint64_t cluster, uint8_t* buffer) {
            std::memset(buffer, 0, volume.GetClusterSize());
            std::printf("%s: cluster %llu cannot be read, written as zeros\n", who, static_cast<unsigned long long>(cluster));
            return true;
        },
        deliver);
    return copied && complete;
}

template <class Volume>
FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, uint64_t sizeLimit,
                  uint64_t pieceBytes, const std::wstring& rootDir, const char* who)
{
    if (!file || !disk)
        return std::nullopt;
    Volume volume(disk->BsdName, rootDir);
    if (!volume.IsOpened())
        return std::nullopt;
    ClusterPlan plan;
    if (!planClusters(volume, *file, scanType, plan))
        return std::nullopt;
    uint64_t limit = file->FileSize;
    if (sizeLimit != 0 && sizeLimit < limit)
        limit = sizeLimit;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(std::min<uint64_t>(limit, 64u << 20)));
    if (!readPlan(volume, plan, limit, pieceBytes, who, [&](const uint8_t* bytes, size_t n) {
            out.insert(out.end(), bytes, bytes + n);
            return true;
        }))
        return std::nullopt;
    return out;
}

template <class Volume>
bool recoverFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, const std::string& path,
                 RecoverFileDataSource* dataSource, uint64_t pieceBytes, const std::wstring& rootDir, const char* who)
{
    if (!file || !disk)
        return false;
    RecoveryOutput output(dataSource, file->FileSize, file->FileName);
    if (!output.create(path))
        return false;
    Volume volume(disk->BsdName, rootDir);
    ClusterPlan plan;
    if (!volume.IsOpened() || !planClusters(volume, *file, scanType, plan))
        return false;
    if (file->FileSize == 0) {
        if (dataSource)
            dataSource->RecoverProgress(0, 0, file->FileName);
        return true;
    }
    return readPlan(volume, plan, file->FileSize, pieceBytes, who,
                    [&](const uint8_t* bytes, size_t n) { return output.writePiece(bytes, n); }) &&
           output.complete();
}

// The writer over one volume reader; who heads its log lines. Both reads open the volume at the
// disk's root folder.
template <class Volume>
class Writer : public RecoverFileDelegate {
public:
    explicit Writer(const char* who) : m_who(who) {}

    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                      uint64_t sizeLimit) override
    {
        if (!file || !disk)
            return std::nullopt;
        return fatreadback::getData<Volume>(file, disk, scanType, sizeLimit, pieceBytes,
                                            NSStringToWString(disk->getRootDir()), m_who);
    }
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool,
                      const std::string& recvoeryPath) override
    {
        if (!file || !disk)
            return false;
        return fatreadback::recoverFile<Volume>(file, disk, scanType, recvoeryPath, dataSource, pieceBytes,
                                                NSStringToWString(disk->getRootDir()), m_who);
    }

private:
    const char* m_who;
};

} // namespace fatreadback
