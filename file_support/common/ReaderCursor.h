// File-offset reads of one hit: through a handler's reader, moving its view (MoveTo) whenever a
// read leaves the bytes it guarantees, or over the file's bytes in memory. The reader must view
// the hit's first byte when the cursor is made. Only the bytes asked for are brought in, so an
// on-demand reader reads what the handler looks at. During a scan the cursor also carries the
// scan's memo of forward searches (ForwardSearch.h).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "DiskLib/CDiskMappingPointer.h"
#include "platform/ByteView.h"
#include "file_support/common/CFileSupport.h"

class ScanSearches;

class ReaderCursor {
public:
    static constexpr int64_t kLeastStretch = 4096;

    explicit ReaderCursor(CDiskMappingPointer& reader, ScanSearches* searches = nullptr)
        : m_reader(&reader),
          m_searches(searches),
          m_origin(reader.m_WindowStart + reader.m_Position),
          m_bufferAt(reader.m_Position),
          m_guaranteed(reader.Available()),
          m_firstAvailable(m_guaranteed)
    {
    }
    // The whole file in memory: nothing lies beyond it.
    explicit ReaderCursor(platform::ByteView file)
        : m_view(file), m_guaranteed(static_cast<int64_t>(file.size())), m_firstAvailable(m_guaranteed)
    {
    }

    // Makes [offset, offset + len) viewable; false when it lies past the end of the medium (or of
    // the bytes in memory) or does not fit in half a window. Bytes the current view guarantees
    // never move it.
    bool ensure(int64_t offset, int64_t len)
    {
        if (offset < 0 || len < 0)
            return false;
        if (offset >= m_viewStart && m_view.has(static_cast<uint64_t>(offset - m_viewStart), static_cast<uint64_t>(len)))
            return true;
        if (!m_reader)
            return false;
        if (offset < m_viewStart || len > m_viewStart + m_guaranteed - offset) {
            if (!m_reader->MoveTo(m_origin + offset))
                return false;
            m_viewStart = offset;
            m_bufferAt = m_reader->m_Position;
            m_guaranteed = m_reader->Available();
            m_view = platform::ByteView();
            if (len > m_guaranteed)
                return false;
        }
        const int64_t present = std::min(m_reader->Fill(m_bufferAt, offset - m_viewStart + len), m_guaranteed);
        m_view = platform::ByteView(m_reader->m_Buffer + m_bufferAt, static_cast<size_t>(std::max<int64_t>(present, 0)));
        return m_view.has(static_cast<uint64_t>(offset - m_viewStart), static_cast<uint64_t>(len));
    }

    // The bytes brought in from offset (call ensure first); empty when offset is not viewed.
    platform::ByteView at(int64_t offset) const
    {
        return offset >= m_viewStart ? m_view.from(static_cast<uint64_t>(offset - m_viewStart)) : platform::ByteView();
    }
    // [offset, offset + len), made viewable; empty when it cannot be.
    platform::ByteView view(int64_t offset, int64_t len)
    {
        return ensure(offset, len) ? at(offset).sub(0, static_cast<uint64_t>(len)) : platform::ByteView();
    }
    // As many bytes from offset as can be viewed at once, cut at the end of the medium; empty at
    // or past it.
    platform::ByteView stretch(int64_t offset)
    {
        // At least a few KiB when the medium has them, so that walks over a view's last bytes
        // move on; a window too small for that gives what one move shows.
        if (offset >= end() || (!ensure(offset, std::min<int64_t>(end() - offset, kLeastStretch)) && !ensure(offset, 1)))
            return {};
        const platform::ByteView v = at(offset);
        return v.sub(0, std::min<uint64_t>(v.size(), static_cast<uint64_t>(end() - offset)));
    }

    bool u8(int64_t offset, uint8_t& v)
    {
        if (!ensure(offset, 1))
            return false;
        v = at(offset).u8(0);
        return true;
    }
    bool be16(int64_t offset, uint16_t& v) { return ensure(offset, 2) && at(offset).readBe16(0, v); }
    bool be32(int64_t offset, uint32_t& v) { return ensure(offset, 4) && at(offset).readBe32(0, v); }

    // The reader's window (in memory: the file's length), and the file offset where the medium
    // (or the bytes in memory) ends.
    int64_t windowSize() const { return m_reader ? m_reader->m_WindowSize : static_cast<int64_t>(m_view.size()); }
    int64_t end() const { return m_reader ? m_reader->m_DiskSize - m_origin : static_cast<int64_t>(m_view.size()); }
    int64_t origin() const { return m_origin; }
    // Whether the bytes are in memory rather than behind a reader.
    bool inMemory() const { return !m_reader; }
    // The bytes the reader guaranteed at the hit before any move (in memory: the whole file).
    int64_t firstAvailable() const { return m_reader ? m_firstAvailable : static_cast<int64_t>(m_view.size()); }
    // The bytes a move guarantees from the byte it views: half the reader's window (in memory:
    // the whole file).
    int64_t moveReach() const { return m_reader ? m_reader->m_WindowSize / 2 : static_cast<int64_t>(m_view.size()); }
    // The reader (none in memory) and the scan's searches (none outside a scan).
    const CDiskMappingPointer* reader() const { return m_reader; }
    ScanSearches* searches() const { return m_searches; }

private:
    CDiskMappingPointer* m_reader = nullptr;
    ScanSearches* m_searches = nullptr;
    int64_t m_origin = 0;
    int64_t m_viewStart = 0;
    int64_t m_bufferAt = 0;   // where the view's first byte lies in the reader's buffer
    platform::ByteView m_view; // the bytes brought in so far
    int64_t m_guaranteed = 0; // bytes the reader guaranteed from there after its last move
    int64_t m_firstAvailable = 0;
};

// The offsets in [from, limit) where pattern starts, in order, handed to visit until it answers
// true (it may move the cursor); answers that offset, or -1.
template <class Visit>
int64_t findForward(ReaderCursor& cur, int64_t from, int64_t limit, const void* pattern, size_t len, Visit&& visit)
{
    for (int64_t pos = from; pos < limit;) {
        const platform::ByteView v = cur.stretch(pos);
        if (v.size() < len)
            return -1;
        // Matches that start before the limit.
        const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(v.size()), limit - pos + int64_t(len) - 1));
        const int64_t hit = v.sub(0, n).find(pattern, len);
        if (hit < 0) {
            pos += static_cast<int64_t>(n - (len - 1));
            continue;
        }
        const int64_t at = pos + hit;
        if (visit(at))
            return at;
        pos = at + 1;
    }
    return -1;
}
