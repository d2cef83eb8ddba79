// For file-type handler tests: candidate bytes written into an image file at an offset and
// analysed as the deep-scan driver does it (a reader with its own window, moved to the hit), and
// the little- and big-endian writers the tests build their files with.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <string>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/common/CFileSupport.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes& b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
}
inline void le16(Bytes& b, uint64_t v) { put(b, {int(v & 0xFF), int(v >> 8 & 0xFF)}); }
inline void le32(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void le64(Bytes& b, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void be16(Bytes& b, uint64_t v) { put(b, {int(v >> 8 & 0xFF), int(v & 0xFF)}); }
inline void be32(Bytes& b, uint64_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void be64(Bytes& b, uint64_t v)
{
    for (int i = 7; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The text's bytes, without a terminating zero.
inline void text(Bytes& b, const char* s) { b.insert(b.end(), s, s + std::strlen(s)); }
// Overwrites n little-endian bytes at offset.
inline void setLe(Bytes& b, size_t offset, uint64_t v, int n)
{
    if (b.size() < offset + n)
        b.resize(offset + n, 0);
    for (int i = 0; i < n; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void setBe(Bytes& b, size_t offset, uint64_t v, int n)
{
    if (b.size() < offset + n)
        b.resize(offset + n, 0);
    for (int i = 0; i < n; ++i)
        b[offset + i] = static_cast<uint8_t>(v >> (8 * (n - 1 - i)));
}

// Writes bytes at offset of a file (zeros before, the rest of the sector and `after` more bytes
// zero), then analyses the hit at offset with a reader of the given window, as the driver does
// after MoveTo.
class HandlerFixture : public ::testing::Test {
protected:
    static constexpr int64_t kWindow = 1 << 20;

    void image(const Bytes& bytes, int64_t offset = 4096, int64_t after = 4096)
    {
        m_offset = offset;
        platform::FileDescriptor w(::open(m_dir.file("img").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        ASSERT_TRUE(w.valid());
        Bytes all(static_cast<size_t>(offset), 0);
        all.insert(all.end(), bytes.begin(), bytes.end());
        all.resize(all.size() + static_cast<size_t>(after) + (512 - all.size() % 512) % 512, 0);
        ASSERT_TRUE(platform::pwriteFull(w.get(), all.data(), all.size(), 0));
        m_fd.reset(platform::openPathReadOnly(m_dir.file("img")));
        ASSERT_TRUE(m_fd.valid());
    }
    bool analyse(CFileSupport& h, SUPERREC_FILEINFO& info, int64_t window = kWindow)
    {
        CDiskMappingPointer reader(m_fd.get(), 0, window, 512, 0, 0);
        EXPECT_TRUE(reader.MoveTo(m_offset));
        std::memset(&info, 0, sizeof info);
        info.cbSize = 80;
        return h.AnalyseFile(reader, info);
    }
    // The size an accepted hit is reported with, or -1 when the handler does not accept it; the
    // extension it chose is kept in m_ext.
    int64_t reported(CFileSupport& h, const Bytes& bytes, int64_t after = 4096, int64_t window = kWindow)
    {
        image(bytes, 4096, after);
        SUPERREC_FILEINFO info;
        m_ext.clear();
        if (!analyse(h, info, window) || !(info.uFlags & SUPERREC_FILEINFO::FlagValid) || !info.bValid)
            return -1;
        m_ext = info.szExtName;
        return info.llFileSize;
    }
    // The handler's preview of the written file through a reader viewing its first byte.
    bool diskPreview(CFileSupport& h, uint64_t size, Bytes& out, int64_t window = kWindow)
    {
        CDiskMappingPointer reader(m_fd.get(), m_offset, window, 512, 0, 0);
        return h.GetPreviewFromDisk(reader, size, out);
    }

    testsupport::TempDir m_dir;
    platform::FileDescriptor m_fd;
    int64_t m_offset = 0;
    std::string m_ext;
};

// The zero-terminated text at the start of a listing.
inline std::string listingText(const Bytes& b)
{
    return std::string(reinterpret_cast<const char*>(b.data()), strnlen(reinterpret_cast<const char*>(b.data()), b.size()));
}

} // namespace testsupport
