// How the FAT32 and FAT16 writers find a found file's clusters and read them back, shared by
// RecoverFileFAT32 and RecoverFileFAT16 over their volume readers through fatreadback::Writer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DiskLib/TextConversions.h"
#include "ScanLib/FoundFiles.h"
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

// Reads cluster i of the plan into buffer; a cluster that cannot be read reads as zeros (never as
// the previous cluster's bytes) and is logged. False, with nothing read, for a cluster outside the
// data area: a file that runs past the end of the volume is damaged, not padded.
template <class Volume>
bool readPlanned(Volume& volume, const ClusterPlan& plan, uint64_t i, std::vector<uint8_t>& buffer, const char* who)
{
    const uint64_t c = plan.at(i);
    if (c < 2 || c > volume.GetLastCluster()) {
        std::printf("%s: cluster %llu lies outside the volume\n", who, static_cast<unsigned long long>(c));
        return false;
    }
    if (!volume.ReadCluster(static_cast<uint32_t>(c), buffer.data(), static_cast<uint32_t>(buffer.size()))) {
        std::fill(buffer.begin(), buffer.end(), 0);
        std::printf("%s: cluster %llu cannot be read, written as zeros\n", who, static_cast<unsigned long long>(c));
    }
    return true;
}

template <class Volume>
FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, uint64_t sizeLimit,
                  const std::wstring& rootDir, const char* who)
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
    std::vector<uint8_t> buffer(volume.GetClusterSize(), 0);
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(std::min<uint64_t>(limit, 64u << 20)));
    for (uint64_t i = 0; i < plan.count && out.size() < limit; ++i) {
        if (!readPlanned(volume, plan, i, buffer, who))
            return std::nullopt;
        const size_t take = static_cast<size_t>(std::min<uint64_t>(buffer.size(), limit - out.size()));
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(take));
    }
    return out;
}

template <class Volume>
bool recoverFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, const std::string& path,
                 RecoverFileDataSource* dataSource, const std::wstring& rootDir, const char* who)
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
    std::vector<uint8_t> buffer(volume.GetClusterSize(), 0);
    for (uint64_t i = 0; i < plan.count && !output.complete(); ++i) {
        if (!readPlanned(volume, plan, i, buffer, who) || !output.writePiece(buffer.data(), buffer.size()))
            return false;
    }
    return output.complete();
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
        return fatreadback::getData<Volume>(file, disk, scanType, sizeLimit, NSStringToWString(disk->getRootDir()),
                                            m_who);
    }
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool,
                      const std::string& recvoeryPath) override
    {
        if (!file || !disk)
            return false;
        return fatreadback::recoverFile<Volume>(file, disk, scanType, recvoeryPath, dataSource,
                                                NSStringToWString(disk->getRootDir()), m_who);
    }

private:
    const char* m_who;
};

} // namespace fatreadback
