#include "ScanLib/BitmapDataManager.h"

#include <algorithm>
#include <vector>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"

namespace {
constexpr uint64_t kChunk = 65536;
}

CBitmapDataManager::CBitmapDataManager() = default;
CBitmapDataManager::~CBitmapDataManager() = default;

const CAttrBase* CBitmapDataManager::bitmapStream(const CNTFSVolume& volume)
{
    if (m_Volume == &volume)
        return m_Bitmap;
    m_Volume = &volume;
    m_Bitmap = nullptr;
    m_ChunkValid = false;
    m_BitmapRecord = std::make_unique<CFileRecord>(&volume);
    m_BitmapRecord->SetAttrMask(MASK_DATA);
    if (m_BitmapRecord->LoadRecord(MFT_IDX_BITMAP) && m_BitmapRecord->ParseAttrs())
        m_Bitmap = m_BitmapRecord->FindDataAttribute();
    return m_Bitmap;
}

platform::ByteView CBitmapDataManager::bitmapBytes(const CAttrBase& bitmap, uint64_t at, uint64_t want)
{
    const uint64_t chunkAt = at / kChunk * kChunk;
    if (!m_ChunkValid || m_ChunkAt != chunkAt) {
        m_Chunk.resize(kChunk);
        uint64_t got = 0;
        m_ChunkValid = bitmap.ReadValue(chunkAt, m_Chunk.data(), kChunk, &got);
        m_ChunkAt = chunkAt;
        if (!m_ChunkValid) {
            // Some of the chunk cannot be read: only the bytes asked for, not kept.
            want = std::min(want, kChunk - (at - chunkAt));
            if (!bitmap.ReadValue(at, m_Chunk.data(), want, &got) || got != want)
                return {};
            return platform::ByteView(m_Chunk.data(), static_cast<size_t>(want));
        }
        m_Chunk.resize(static_cast<size_t>(got));
    }
    return platform::ByteView(m_Chunk.data(), m_Chunk.size()).from(at - chunkAt);
}

int CBitmapDataManager::GetFileFreePercent(const CNTFSVolume& volume, const CAttrBase& stream)
{
    if (!stream.IsNonResident())
        return 100;
    const auto& runs = static_cast<const CAttrNonResident&>(stream).DataRuns();
    if (runs.empty())
        return 0;
    uint64_t sum = 0;
    for (const tagDataRun_Entry& run : runs)
        sum += run.PastVolumeEnd ? 0 : run.LCN < 0 ? 100 : GetClusterRangeFreePercent(volume, run.LCN, run.Clusters);
    return static_cast<int>(sum / runs.size());
}

int CBitmapDataManager::GetClusterRangeFreePercent(const CNTFSVolume& volume, int64_t startCluster, uint64_t count)
{
    const CAttrBase* bitmap = bitmapStream(volume);
    if (!bitmap || startCluster < 0 || count == 0)
        return 0;
    const uint64_t c = static_cast<uint64_t>(startCluster);
    const uint64_t firstByte = c / 8;
    if (firstByte >= bitmap->QueryDataLength())
        return 100;
    const unsigned b = c % 8;
    uint64_t bytes = 1;
    unsigned lastBits = 0; // bits kept in the last byte, 0 for all
    if (count <= 8 - b) {
        lastBits = b + static_cast<unsigned>(count);
    } else {
        const uint64_t r = count - (8 - b);
        bytes = r / 8 + 1 + (r % 8 ? 1 : 0);
        lastBits = r % 8;
    }
    // Read in chunks, the last one kept: the runs of neighbouring files share their bitmap
    // bytes, and a run over a large disk does not need its whole bitmap in memory.
    uint64_t freeBytes = 0;
    for (uint64_t done = 0; done < bytes;) {
        const platform::ByteView chunk = bitmapBytes(*bitmap, firstByte + done, bytes - done);
        const uint64_t want = std::min<uint64_t>(bytes - done, chunk.size());
        if (want == 0)
            return 0;
        for (uint64_t i = 0; i < want; ++i) {
            uint8_t v = chunk.u8(i);
            if (done + i == 0)
                v &= static_cast<uint8_t>(0xFF << b);
            if (done + i == bytes - 1 && lastBits)
                v &= static_cast<uint8_t>((1u << lastBits) - 1);
            freeBytes += v == 0;
        }
        done += want;
    }
    return static_cast<int>(100 * freeBytes / bytes);
}
