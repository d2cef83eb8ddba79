#include "ScanLib/RecoverFileHFSPlus.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "HFSLib/HFSPlusVolume.h"
#include "ScanLib/RecoveryOutput.h"

namespace {

// Visits the fork's blocks in order (extents up to the first empty slot, blocks within each)
// until wanted bytes are delivered; visit(block bytes, count) answers false to stop. Answers
// false when a block could not be read whole or lies past the volume.
template <class Visit>
bool forEachBlock(const CHFSPlusVolume& volume, const HFSPlusForkData& fork, uint64_t wanted, Visit visit)
{
    const uint64_t blockSize = volume.m_VolumeHeader.blockSize;
    const uint64_t totalBlocks = volume.m_VolumeHeader.totalBlocks;
    std::vector<uint8_t> block(static_cast<size_t>(blockSize), 0);
    uint64_t delivered = 0;
    for (const HFSPlusExtentDescriptor& extent : fork.extents) {
        if (extent.startBlock == 0)
            break;
        for (uint64_t j = 0; j < extent.blockCount && delivered < wanted; ++j) {
            const uint64_t blockNumber = uint64_t(extent.startBlock) + j;
            if (blockNumber >= totalBlocks ||
                volume.ReadBytes(block.data(), blockSize, blockNumber * blockSize) != blockSize)
                return false;
            const uint64_t count = std::min(wanted - delivered, blockSize);
            if (!visit(block.data(), count))
                return false;
            delivered += count;
        }
        if (delivered >= wanted)
            break;
    }
    return true;
}

} // namespace

FileBytes RecoverFileHFSPlus::getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t, uint64_t)
{
    if (!file || !disk)
        return std::nullopt;
    CHFSPlusVolume volume;
    if (!volume.OpenVolume(disk->BsdName))
        return std::nullopt;
    std::vector<uint8_t> data;
    forEachBlock(volume, file->forkData, file->FileSize, [&](const uint8_t* bytes, uint64_t count) {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    });
    if (data.size() != file->FileSize)
        std::printf("【日志】[RecoverFileHFSPlus] getData file length is error.\n");
    volume.CloseVolume();
    return data;
}

bool RecoverFileHFSPlus::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t, bool,
                                      const std::string& recvoeryPath)
{
    if (!file || !disk)
        return false;
    RecoveryOutput output(dataSource, file->FileSize, file->FileName);
    if (!output.create(recvoeryPath))
        return false;
    CHFSPlusVolume volume;
    if (!volume.OpenVolume(disk->BsdName))
        return false;
    const bool read = forEachBlock(volume, file->forkData, file->FileSize, [&](const uint8_t* bytes, uint64_t count) {
        return output.writePiece(bytes, static_cast<size_t>(count));
    });
    volume.CloseVolume();
    output.close();
    // Extents that end before FileSize leave a short file: that is no success.
    return read && output.complete();
}
