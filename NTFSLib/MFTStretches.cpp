#include "NTFSLib/MFTStretches.h"

#include <algorithm>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSAttributes.h"
#include "NTFSLib/NTFSVolume.h"

CMFTStretches::CMFTStretches(const CNTFSVolume& volume, Table table, uint64_t recordsPerStretch)
    : m_volume(volume),
      m_table(table),
      m_perStretch(std::max<uint64_t>(1, recordsPerStretch)),
      m_recordSize(volume.GetFileRecordSize()),
      m_kept(kStretchesKept)
{
}

uint64_t CMFTStretches::readStretch(uint64_t first, uint64_t count, uint8_t* into) const
{
    const uint64_t size = m_recordSize;
    if (m_table == Table::Raw) {
        if (first >= (uint64_t(INT64_MAX) - m_volume.GetMFTOffset()) / size)
            return 0;
        count = std::min(count, (uint64_t(INT64_MAX) - m_volume.GetMFTOffset()) / size - first);
        size_t got = 0;
        if (!m_volume.ReadBytes(m_volume.GetMFTOffset() + first * size + m_volume.GetBaseOffset(), into,
                                static_cast<size_t>(count * size), &got))
            return 0;
        return got / size;
    }
    // The system records lie where the boot sector puts the table, the rest along the $MFT's runs.
    const CAttrBase* mft = m_volume.GetMFTData();
    if (first < MFT_IDX_USER || !mft || first > UINT64_MAX / size / 2)
        return 0;
    uint64_t got = 0;
    if (!mft->ReadValue(first * size, into, count * size, &got))
        return 0;
    return got / size;
}

const CMFTStretches::Stretch* CMFTStretches::stretchOf(uint64_t n)
{
    if (m_recordSize == 0)
        return nullptr;
    const uint64_t first = n / m_perStretch * m_perStretch;
    auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const Stretch& s) { return s.first == first; });
    if (it == m_kept.end()) {
        it = std::min_element(m_kept.begin(), m_kept.end(),
                              [](const Stretch& a, const Stretch& b) { return a.lastUse < b.lastUse; });
        // The live table's system records are read where the boot sector puts the table.
        it->first = first;
        it->from = m_table == Table::Live ? std::max<uint64_t>(first, MFT_IDX_USER) : first;
        it->bytes.resize(static_cast<size_t>(m_perStretch * m_recordSize));
        it->whole = it->from < first + m_perStretch
                        ? readStretch(it->from, first + m_perStretch - it->from, it->bytes.data() + (it->from - first) * m_recordSize)
                        : 0;
    }
    it->lastUse = ++m_clock;
    return &*it;
}

platform::ByteView CMFTStretches::Raw(uint64_t n)
{
    const Stretch* s = stretchOf(n);
    if (s && n >= s->from && n - s->from < s->whole)
        return platform::ByteView(s->bytes.data() + (n - s->first) * m_recordSize, m_recordSize);
    // Not in the stretch's read: the record on its own.
    m_single = m_table == Table::Raw ? m_volume.ReadRecordRaw(n) : std::vector<uint8_t>();
    if (m_single.size() != m_recordSize || m_recordSize == 0)
        return {};
    return platform::ByteView(m_single.data(), m_single.size());
}

bool CMFTStretches::Load(CFileRecord& record, uint64_t n)
{
    const Stretch* s = stretchOf(n);
    if (s && n >= s->from && n - s->from < s->whole)
        return record.LoadRecordFromBuffer(n, s->bytes.data() + (n - s->first) * m_recordSize);
    if (m_table == Table::Live)
        return record.LoadRecord(n);
    const platform::ByteView raw = Raw(n);
    return record.LoadRecordFromBuffer(n, raw.empty() ? nullptr : raw.data());
}
