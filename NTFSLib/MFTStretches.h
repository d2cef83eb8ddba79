// A volume's file records read in stretches of many records, one read per stretch, with the last
// few stretches kept: a sweep over the table and the folder walks beside it cost a read per
// stretch instead of one per record. A stretch that cannot be read whole is read record by
// record, so only the records that cannot be read are missing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ByteView.h"

class CFileRecord;
class CNTFSVolume;

class CMFTStretches {
public:
    // Which table: the live one through the $MFT's runs (as CFileRecord::LoadRecord reads it), or
    // the raw one where a contiguous table would put each record (as ReadRecordRaw reads it).
    enum class Table { Live, Raw };
    static constexpr uint64_t kRecordsPerStretch = 1024;
    static constexpr size_t kStretchesKept = 4;

    CMFTStretches(const CNTFSVolume& volume, Table table, uint64_t recordsPerStretch = kRecordsPerStretch);

    // The bytes of record n of the raw table before its fix-ups; empty when they cannot be read
    // whole (and always for the live table). Valid until the next call.
    platform::ByteView Raw(uint64_t n);
    // Loads record n into record, as LoadRecord (live) or LoadRecordFromBuffer of the raw bytes
    // (raw) would; false when it cannot be read or fails its fix-ups.
    bool Load(CFileRecord& record, uint64_t n);

private:
    struct Stretch {
        uint64_t first = UINT64_MAX; // the stretch holds records first .. first + m_perStretch - 1
        uint64_t from = 0;           // where its read began
        uint64_t whole = 0;          // records from there on that the read brought whole
        uint64_t lastUse = 0;
        std::vector<uint8_t> bytes;
    };
    // The kept stretch that holds record n, read now when none does.
    const Stretch* stretchOf(uint64_t n);
    // Reads count records from first on in one read; answers how many arrived whole.
    uint64_t readStretch(uint64_t first, uint64_t count, uint8_t* into) const;

    const CNTFSVolume& m_volume;
    Table m_table;
    uint64_t m_perStretch;
    uint32_t m_recordSize;
    uint64_t m_clock = 0;
    std::vector<Stretch> m_kept;
    std::vector<uint8_t> m_single; // a record read on its own
};
