// File-offset reads through a handler's reader: the bytes of a hit at any offset from its first
// byte, moving the reader's view (MoveTo) whenever a read leaves the bytes it guarantees. The
// reader must view the hit's first byte when the cursor is made.
#pragma once

#include <cstdint>

#include "DiskLib/CDiskMappingPointer.h"
#include "platform/ByteView.h"
#include "file_support/common/CFileSupport.h"

class ReaderCursor {
public:
    explicit ReaderCursor(CDiskMappingPointer& reader)
        : m_reader(reader), m_origin(reader.m_WindowStart + reader.m_Position), m_view(viewedBytes(reader))
    {
    }

    // Makes [offset, offset + len) viewable; false when it lies past the end of the medium or
    // does not fit in half a window.
    bool ensure(int64_t offset, int64_t len)
    {
        if (offset < 0 || len < 0)
            return false;
        if (offset >= m_viewStart && m_view.has(static_cast<uint64_t>(offset - m_viewStart), static_cast<uint64_t>(len)))
            return true;
        if (!m_reader.MoveTo(m_origin + offset))
            return false;
        m_viewStart = offset;
        m_view = viewedBytes(m_reader);
        return m_view.has(0, static_cast<uint64_t>(len));
    }

    // The viewable bytes from offset (call ensure first); empty when offset is not viewed.
    platform::ByteView at(int64_t offset) const
    {
        return offset >= m_viewStart ? m_view.from(static_cast<uint64_t>(offset - m_viewStart)) : platform::ByteView();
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

    int64_t windowSize() const { return m_reader.m_WindowSize; }
    int64_t diskSize() const { return m_reader.m_DiskSize; }
    int64_t origin() const { return m_origin; }

private:
    CDiskMappingPointer& m_reader;
    int64_t m_origin;
    int64_t m_viewStart = 0;
    platform::ByteView m_view;
};
