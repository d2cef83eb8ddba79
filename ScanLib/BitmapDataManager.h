// How much of an NTFS stream's clusters the volume bitmap ($Bitmap) still shows as free: the
// recovery chance of a deleted file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ByteView.h"

class CAttrBase;
class CFileRecord;
class CNTFSVolume;

class CBitmapDataManager {
public:
    CBitmapDataManager();
    ~CBitmapDataManager();

    // 100 for a resident stream; else the mean over its runs of each run's free percent (every
    // run weighs the same; a sparse run counts as 100); 0 for a stream without runs.
    int GetFileFreePercent(const CNTFSVolume& volume, const CAttrBase& stream);
    // 100 x the bitmap bytes covering the range that show all its clusters free / the bytes
    // covering it; 100 when the range starts past the bitmap, 0 when the bitmap cannot be read.
    int GetClusterRangeFreePercent(const CNTFSVolume& volume, int64_t startCluster, uint64_t count);

private:
    const CAttrBase* bitmapStream(const CNTFSVolume& volume);
    // The bitmap's bytes from at to the end of their chunk (fewer where the bitmap ends), through
    // the kept chunk; where the chunk cannot be read, the want bytes from at or none.
    platform::ByteView bitmapBytes(const CAttrBase& bitmap, uint64_t at, uint64_t want);

    // Record 6 is loaded once per volume rather than once per run.
    const CNTFSVolume* m_Volume = nullptr;
    std::unique_ptr<CFileRecord> m_BitmapRecord;
    const CAttrBase* m_Bitmap = nullptr;
    std::vector<uint8_t> m_Chunk;
    uint64_t m_ChunkAt = 0;
    bool m_ChunkValid = false;
};
