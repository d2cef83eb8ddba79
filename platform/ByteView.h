// The one bounds-checked way to read on-disk bytes. Every parser reads fields through a ByteView;
// a read outside the view yields false (or zero from the value getters) instead of touching
// memory past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

class ByteView {
public:
    ByteView() = default;
    ByteView(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}

    const uint8_t* data() const { return m_data; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    // True when [offset, offset + len) lies inside the view (no overflow).
    bool has(uint64_t offset, uint64_t len) const { return offset <= m_size && len <= m_size - offset; }

    // The sub-range [offset, offset + len), or an empty view when it does not fit.
    ByteView sub(uint64_t offset, uint64_t len) const
    {
        return has(offset, len) ? ByteView(m_data + offset, static_cast<size_t>(len)) : ByteView();
    }
    // From offset to the end, or empty.
    ByteView from(uint64_t offset) const { return offset <= m_size ? sub(offset, m_size - offset) : ByteView(); }

    uint8_t u8(uint64_t o) const { return has(o, 1) ? m_data[o] : 0; }
    uint16_t le16(uint64_t o) const { return static_cast<uint16_t>(le(o, 2)); }
    uint32_t le32(uint64_t o) const { return static_cast<uint32_t>(le(o, 4)); }
    uint64_t le64(uint64_t o) const { return le(o, 8); }
    uint64_t leN(uint64_t o, unsigned n) const { return n <= 8 ? le(o, n) : 0; } // n-byte unsigned
    uint16_t be16(uint64_t o) const { return static_cast<uint16_t>(be(o, 2)); }
    uint32_t be32(uint64_t o) const { return static_cast<uint32_t>(be(o, 4)); }
    uint64_t be64(uint64_t o) const { return be(o, 8); }

    // Sign-extended little-endian integer of n bytes (1..8), as NTFS run lists store offsets.
    int64_t leSignedN(uint64_t o, unsigned n) const
    {
        if (n == 0 || n > 8 || !has(o, n))
            return 0;
        uint64_t v = le(o, n);
        if (n < 8 && (v & (uint64_t(1) << (n * 8 - 1))))
            v |= ~uint64_t(0) << (n * 8);
        return static_cast<int64_t>(v);
    }

    // Checked getters for parsers that must tell "absent" from zero.
    bool readLe16(uint64_t o, uint16_t& v) const { return get(o, 2, v, false); }
    bool readLe32(uint64_t o, uint32_t& v) const { return get(o, 4, v, false); }
    bool readLe64(uint64_t o, uint64_t& v) const { return get(o, 8, v, false); }
    bool readBe16(uint64_t o, uint16_t& v) const { return get(o, 2, v, true); }
    bool readBe32(uint64_t o, uint32_t& v) const { return get(o, 4, v, true); }
    bool readBe64(uint64_t o, uint64_t& v) const { return get(o, 8, v, true); }

    bool copyTo(uint64_t o, void* dst, size_t len) const
    {
        if (!has(o, len))
            return false;
        if (len)
            std::memcpy(dst, m_data + o, len);
        return true;
    }

    bool equals(uint64_t o, const void* bytes, size_t len) const
    {
        return has(o, len) && std::memcmp(m_data + o, bytes, len) == 0;
    }

    // The offset of the first place at or after from where the len bytes of pattern stand, or -1.
    int64_t find(const void* pattern, size_t len, uint64_t from = 0) const
    {
        if (len == 0 || from > m_size || m_size - from < len)
            return -1;
        const void* hit = memmem(m_data + from, m_size - from, pattern, len);
        return hit ? static_cast<const uint8_t*>(hit) - m_data : -1;
    }
    int64_t find(uint8_t byte, uint64_t from = 0) const { return find(&byte, 1, from); }

    // UTF-16LE code units [o, o + 2*count) as a wide string of code points: surrogate pairs are
    // joined, a lone surrogate becomes U+FFFD. Empty when the range does not fit.
    std::wstring utf16le(uint64_t o, uint64_t count) const;
    // The same for big-endian UTF-16 (HFS+ names).
    std::wstring utf16be(uint64_t o, uint64_t count) const;

private:
    uint64_t le(uint64_t o, unsigned n) const
    {
        if (!has(o, n))
            return 0;
        uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v |= uint64_t(m_data[o + i]) << (8 * i);
        return v;
    }
    uint64_t be(uint64_t o, unsigned n) const
    {
        if (!has(o, n))
            return 0;
        uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i)
            v = (v << 8) | m_data[o + i];
        return v;
    }
    template <typename T>
    bool get(uint64_t o, unsigned n, T& v, bool big) const
    {
        if (!has(o, n))
            return false;
        v = static_cast<T>(big ? be(o, n) : le(o, n));
        return true;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// UTF-16 code units to code points (shared by the LE and BE readers).
std::wstring utf16ToWide(const uint16_t* units, size_t count);

} // namespace platform
