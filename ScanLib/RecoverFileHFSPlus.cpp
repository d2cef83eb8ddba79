#include "ScanLib/RecoverFileHFSPlus.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "HFSLib/HFSPlusVolume.h"
#include "ScanLib/PieceCopy.h"
#include "ScanLib/RecoveryOutput.h"

namespace {

// Hands the fork's first wanted bytes to visit(bytes, count) in order: the extents up to the
// first empty slot, in pieces of consecutive blocks. False when a block could not be read whole
// or lies past the volume (the bytes before it were handed on), or when visit answers false.
template <class Visit>
bool forEachPiece(const CHFSPlusVolume& volume, const HFSPlusForkData& fork, uint64_t wanted, uint64_t pieceBytes,
                  Visit visit)
{
    const uint64_t blockSize = volume.m_VolumeHeader.blockSize;
    const uint64_t totalBlocks = volume.m_VolumeHeader.totalBlocks;
    std::vector<piececopy::Run> runs;
    bool pastVolume = false;
    for (const HFSPlusExtentDescriptor& extent : fork.extents) {
        if (extent.startBlock == 0)
            break;
        const uint64_t start = extent.startBlock;
        const uint64_t onVolume = start < totalBlocks ? std::min<uint64_t>(extent.blockCount, totalBlocks - start) : 0;
        if (onVolume)
            runs.push_back({start, onVolume});
        if (onVolume < extent.blockCount) {
            pastVolume = true;
            break;
        }
    }
    uint64_t delivered = 0;
    const bool copied = piececopy::copy(
        runs, blockSize, wanted, pieceBytes,
        [&](uint64_t first, uint64_t count, uint8_t* buffer) {
            return volume.ReadBytes(buffer, count * blockSize, first * blockSize) == count * blockSize;
        },
        [](uint64_t, uint8_t*) { return false; },
        [&](const uint8_t* bytes, size_t n) {
            delivered += n;
            return visit(bytes, n);
        });
    return copied && !(pastVolume && delivered < wanted);
}

} // namespace

FileBytes RecoverFileHFSPlus::getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t, uint64_t sizeLimit)
{
    if (!file || !disk)
        return std::nullopt;
    CHFSPlusVolume volume;
    if (!volume.OpenVolume(disk->BsdName))
        return std::nullopt;
    const uint64_t limit = sizeLimit != 0 && sizeLimit < file->FileSize ? sizeLimit : file->FileSize;
    std::vector<uint8_t> data;
    forEachPiece(volume, file->forkData, limit, pieceBytes, [&](const uint8_t* bytes, size_t count) {
        data.insert(data.end(), bytes, bytes + count);
        return true;
    });
    if (data.size() != limit)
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
    const bool read = forEachPiece(volume, file->forkData, file->FileSize, pieceBytes,
                                   [&](const uint8_t* bytes, size_t count) { return output.writePiece(bytes, count); });
    volume.CloseVolume();
    output.close();
    // Extents that end before FileSize leave a short file: that is no success.
    return read && output.complete();
}
