// Test support for signature modules: byte builders, small media in memory, the adapter run at
// one offset, and the case table every module family's test runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/common/common.h"
#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_other/format_list.h"
#include "platform/RawDevice.h"
#include "testsupport/TestImages.h"

namespace moduletest {

using Bytes = std::vector<uint8_t>;

inline void put(Bytes& b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back(static_cast<uint8_t>(x));
}
inline void text(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }
inline void le16(Bytes& b, uint32_t v) { put(b, {int(v & 0xFF), int(v >> 8 & 0xFF)}); }
inline void le32(Bytes& b, uint32_t v) { put(b, {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), int(v >> 24)}); }
inline void le64(Bytes& b, uint64_t v)
{
    le32(b, static_cast<uint32_t>(v));
    le32(b, static_cast<uint32_t>(v >> 32));
}
inline void be16(Bytes& b, uint32_t v) { put(b, {int(v >> 8 & 0xFF), int(v & 0xFF)}); }
inline void be32(Bytes& b, uint32_t v) { put(b, {int(v >> 24), int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF)}); }
inline void fill(Bytes& b, size_t n, uint8_t v = 0) { b.insert(b.end(), n, v); }
inline void padTo(Bytes& b, size_t n, uint8_t v = 0)
{
    if (b.size() < n)
        b.resize(n, v);
}
// The bytes of a text, and the same padded to size.
inline Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }
inline Bytes padded(std::string_view s, size_t size, uint8_t filler = 0x41)
{
    Bytes b = bytesOf(s);
    padTo(b, size, filler);
    return b;
}
// Writes v at offset (growing the bytes when needed).
inline void at(Bytes& b, size_t offset, std::string_view s)
{
    padTo(b, offset + s.size());
    std::memcpy(b.data() + offset, s.data(), s.size());
}
// Writes a big- or little-endian number at offset (growing the bytes when needed).
inline void atNumber(Bytes& b, size_t offset, void (*builder)(Bytes&, uint32_t), uint32_t v)
{
    Bytes t;
    builder(t, v);
    at(b, offset, std::string_view(reinterpret_cast<const char*>(t.data()), t.size()));
}
inline void atLe32(Bytes& b, size_t offset, uint32_t v) { atNumber(b, offset, le32, v); }
inline void atBe32(Bytes& b, size_t offset, uint32_t v) { atNumber(b, offset, be32, v); }
inline void atBe16(Bytes& b, size_t offset, uint32_t v) { atNumber(b, offset, be16, v); }
inline void atBe64(Bytes& b, size_t offset, uint64_t v)
{
    atBe32(b, offset, static_cast<uint32_t>(v >> 32));
    atBe32(b, offset + 4, static_cast<uint32_t>(v));
}
// A committed sample (testdata/signature_samples, made by the make_signature_samples scripts);
// a name ending in ".gz" is read uncompressed.
inline Bytes sample(const std::string& name)
{
    Bytes b = testsupport::readTestFile(testsupport::testdataDir() + "/signature_samples/" + name);
    EXPECT_FALSE(b.empty()) << name;
    return b;
}

// A medium in memory holding the bytes.
class Medium {
public:
    explicit Medium(const Bytes& bytes) : m_fd(memfd_create("module-medium", 0))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_TRUE(platform::pwriteFull(m_fd, bytes.data(), bytes.size(), 0));
    }
    ~Medium() { ::close(m_fd); }
    Medium(const Medium&) = delete;
    Medium& operator=(const Medium&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

struct Hit {
    bool header = false;   // CheckHeader answered true
    bool reported = false; // AnalyseFile answered true
    int64_t size = 0;
    std::string extension;
};

// Offers the medium's bytes at one offset to the adapter as the deep scan does: the header test,
// then the analysis through a reader viewing the hit.
inline Hit analyseAt(const Medium& medium, int64_t offset, int64_t window = 1 << 20)
{
    CDiskMappingPointer reader(medium.fd(), 0, window, 512, 0, 0);
    EXPECT_TRUE(reader.MoveTo(offset));
    CFileOtherSupport adapter;
    Hit hit;
    hit.header = adapter.CheckHeader(viewedBytes(reader));
    if (!hit.header)
        return hit;
    SUPERREC_FILEINFO info{};
    info.cbSize = 80;
    hit.reported = adapter.AnalyseFile(reader, info);
    if (hit.reported) {
        EXPECT_EQ(info.uFlags, SUPERREC_FILEINFO::FlagSize | SUPERREC_FILEINFO::FlagExtName | SUPERREC_FILEINFO::FlagValid);
        EXPECT_TRUE(info.bValid);
        hit.size = info.llFileSize;
        hit.extension = info.szExtName;
    }
    return hit;
}

// One row of a module family's case table.
struct ModuleCase {
    std::string name;
    Bytes file;
    const format_hint* module = nullptr; // the module that accepts; null when none does
    const char* extension = nullptr;
    uint64_t expected_size = 0;          // after the header check
    uint64_t reported = 0;               // what the adapter reports; 0 for nothing
};

// Bytes before each file on the test media, so walks see bytes before the hit.
constexpr size_t kLead = 4096;

// A medium's bytes holding the files one after another on 512-byte boundaries (each followed by
// at least 4096 zeros), and the offset of each.
struct Laid {
    Bytes image;
    std::vector<int64_t> at;
};
inline Laid lay(std::initializer_list<Bytes> files)
{
    Laid l;
    l.image.assign(kLead, 0);
    for (const Bytes& f : files) {
        l.at.push_back(static_cast<int64_t>(l.image.size()));
        l.image.insert(l.image.end(), f.begin(), f.end());
        l.image.resize((l.image.size() + 511) / 512 * 512 + 4096, 0);
    }
    return l;
}

// One row of a table of header checks run directly: the checks of signatures the index never
// looks up (offsets from 256) and of records that are never registered.
struct DirectCase {
    std::string name;
    Bytes file;
    const format_hint* module = nullptr;
    const char* extension = nullptr; // null: refused
    uint64_t expected_size = 0;
    uint64_t min_size = 0;
    bool sized = false; // a data check is set
};

// The first signature row of the hint whose value stands at its offset and whose checks accept
// the bytes fills rec; null when none does.
inline const carve_signature* acceptedRow(const format_hint& hint, platform::ByteView bytes, file_recovery& rec)
{
    const format_stat stat{0, &hint};
    file_recovery cleared;
    cleared.block_size = 512;
    for (const carve_signature& row : hint.signatures) {
        if (!bytes.equals(row.offset, row.value.data(), row.value.size()))
            continue;
        rec = file_recovery{};
        rec.block_size = 4096;
        const header_check_input in{bytes, CFileOtherSupport::kHeaderBufferSize, cleared, &row, &stat};
        if (header_check_signature_row(in, rec))
            return &row;
    }
    return nullptr;
}

// Runs every row on the file followed by zeros, and on every cut of it up to what a check may read
// in exact-size buffers that the sanitizers watch.
inline void runDirectCases(const std::vector<DirectCase>& cases)
{
    for (const DirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes padded = c.file;
        padTo(padded, c.file.size() + CFileOtherSupport::kReadable);
        file_recovery rec;
        const carve_signature* row =
            acceptedRow(*c.module, platform::ByteView(padded.data(), CFileOtherSupport::kReadable), rec);
        EXPECT_EQ(row != nullptr, c.extension != nullptr);
        if (row && c.extension) {
            EXPECT_STREQ(rec.extension, c.extension);
            EXPECT_EQ(rec.expected_size, c.expected_size);
            EXPECT_EQ(rec.min_size, c.min_size);
            EXPECT_EQ(rec.data_check != nullptr, c.sized);
        }
        const size_t most = std::min(c.file.size(), CFileOtherSupport::kReadable);
        for (size_t n = 0; n <= most; n += n < 1024 ? 1 : 61) {
            const std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
            std::memcpy(cut.get(), c.file.data(), n);
            file_recovery r;
            acceptedRow(*c.module, platform::ByteView(cut.get(), n), r);
        }
    }
}

// Runs every row: the index on the file followed by zeros, the adapter on a medium with the file
// followed by zeros and on one that ends with the file, and every header check (and the data
// check of an accepted row) on the file cut at the readable end, in exact-size buffers that the
// sanitizers watch. The index holds the formats of the list (the deep scan's by default).
inline void runCases(const std::vector<ModuleCase>& cases, const format_list_entry* list = format_list)
{
    CFileOtherSupport::Init(list);
    for (const ModuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes padded = c.file;
        padTo(padded, c.file.size() + CFileOtherSupport::kReadable);
        file_recovery cleared;
        cleared.block_size = 512;
        file_recovery fresh;
        const format_stat* stat = carve_lookup(platform::ByteView(padded.data(), CFileOtherSupport::kReadable),
                                               CFileOtherSupport::kHeaderBufferSize, cleared, fresh);
        EXPECT_EQ(stat ? stat->hint : nullptr, c.module);
        if (stat && c.module) {
            EXPECT_STREQ(fresh.extension, c.extension);
            EXPECT_EQ(fresh.expected_size, c.expected_size);
        }

        for (bool truncated : {false, true}) {
            SCOPED_TRACE(truncated ? "medium ends with the file" : "zeros after the file");
            Bytes image(kLead + c.file.size() + (truncated ? 0 : 65536), 0);
            std::fill(image.begin(), image.begin() + kLead, 0x5A);
            std::copy(c.file.begin(), c.file.end(), image.begin() + kLead);
            CFileOtherSupport::Init(list);
            Medium medium(image);
            const Hit hit = analyseAt(medium, kLead);
            EXPECT_EQ(hit.header, c.module != nullptr);
            EXPECT_EQ(hit.reported ? static_cast<uint64_t>(hit.size) : 0, c.reported);
            if (hit.reported && c.extension) {
                EXPECT_EQ(hit.extension, c.extension);
            }
        }

        // Cut at every length over the first KiB, then in steps, up to what a check may read.
        const size_t most = std::min(c.file.size(), CFileOtherSupport::kReadable);
        for (size_t n = 0; n <= most; n += n < 1024 ? 1 : 61) {
            const std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
            std::memcpy(cut.get(), c.file.data(), n);
            file_recovery r;
            r.block_size = 512;
            carve_lookup(platform::ByteView(cut.get(), n), CFileOtherSupport::kHeaderBufferSize, cleared, r);
        }
        if (stat && fresh.data_check) {
            for (size_t n : {size_t(0), size_t(1), size_t(7), size_t(16), size_t(255), size_t(4097), size_t(8192)}) {
                const size_t len = std::min(n, c.file.size());
                const std::unique_ptr<uint8_t[]> cut(new uint8_t[len ? len : 1]);
                std::memcpy(cut.get(), c.file.data(), len);
                file_recovery r = fresh;
                if (r.data_check)
                    r.data_check(platform::ByteView(cut.get(), len), r);
            }
        }
    }
    if (list != format_list)
        CFileOtherSupport::Init();
}

} // namespace moduletest
