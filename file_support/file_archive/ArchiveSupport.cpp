// RAR blocks, the 7z start header, cabinet headers and file entries, gzip headers with their
// deflate stream, and ISO 9660 volume descriptors with the root directory.
#include "file_support/file_archive/ArchiveSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <zlib.h>

#include "file_support/common/ReaderCursor.h"

namespace {

using platform::ByteView;

constexpr int64_t kLargestReported = 10737418240;
constexpr int kListedNames = 11;

// A listing text of a fixed size, zero-filled: lines are appended while they fit with the
// terminating zero.
class Listing {
public:
    explicit Listing(size_t capacity) : m_capacity(capacity) {}
    bool fits(size_t bytes) const { return m_text.size() + bytes + 1 <= m_capacity; }
    void add(const std::string& line) { m_text += line; }
    bool empty() const { return m_text.empty(); }
    void writeTo(std::vector<uint8_t>& out) const
    {
        out.assign(m_capacity, 0);
        std::memcpy(out.data(), m_text.data(), m_text.size());
    }

private:
    size_t m_capacity;
    std::string m_text;
};

std::string textOf(ByteView v) { return std::string(reinterpret_cast<const char*>(v.data()), v.size()); }

// RAR

constexpr uint8_t kRarEndBlock[] = {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00};
constexpr uint16_t kRarLongBlock = 0x8000; // an added data size follows the header
constexpr uint16_t kRarLargeFile = 0x0100;
constexpr int64_t kRarBlockHead = 7;

// The names of a RAR archive's file blocks, cut at their first folder.
bool rarListing(ReaderCursor& cur, int64_t length, std::vector<uint8_t>& out)
{
    Listing list(CFileRarSupport::kListingBytes);
    const ByteView main = cur.view(7, kRarBlockHead);
    if (main.u8(2) == 0x73 && !(main.le16(3) & kRarLongBlock) && main.le16(5) >= kRarBlockHead) {
        std::string last;
        int names = 0;
        for (int64_t at = 7 + main.le16(5); names < kListedNames;) {
            const ByteView b = cur.view(at, kRarBlockHead);
            if (b.empty() || b.equals(0, kRarEndBlock, sizeof kRarEndBlock) || b.u8(2) != 0x74)
                break;
            const uint16_t flags = b.le16(3), head = b.le16(5);
            const int64_t need = (flags & kRarLargeFile) ? 41 : 33;
            if (length - at < need || head < kRarBlockHead)
                break;
            const ByteView h = cur.view(at, need);
            const uint16_t n = h.le16(26);
            const uint32_t added = h.le32(7);
            if (n >= 1 && n <= 255) {
                // The name up to its first folder (and before the encoded Unicode form after a zero).
                std::string name = textOf(cur.view(at + ((flags & kRarLargeFile) ? 40 : 32), n));
                name = name.substr(0, std::min(name.find('\\'), name.find('\0')));
                if (!name.empty() && name != last) {
                    if (!list.fits(name.size() + 1))
                        break;
                    list.add(name + "\n");
                    last = name;
                    ++names;
                }
            }
            at += int64_t(head) + ((flags & kRarLongBlock) ? added : 0);
        }
    }
    list.writeTo(out);
    return !list.empty();
}

// Cabinet

bool cabHeaderPasses(ByteView h) { return h.le16(24) == 0x0103 && h.le16(30) <= 4; }

// The file names of a cabinet's first entries, without their folders.
bool cabListing(ReaderCursor& cur, int64_t length, std::vector<uint8_t>& out)
{
    Listing list(CFileCabSupport::kListingBytes);
    const ByteView h = cur.view(0, 36);
    const uint32_t files = h.le32(16);
    const uint16_t count = h.le16(28);
    if (!h.empty() && cabHeaderPasses(h) && int64_t(files) < length) {
        int64_t at = files;
        for (uint16_t i = 0; i < std::min<uint16_t>(count, 10) && length - at > 16; ++i) {
            const ByteView v = cur.view(at + 16, std::min<int64_t>(256, length - at - 16));
            const int64_t zero = v.find(uint8_t(0));
            if (zero <= 0)
                break;
            const std::string name(reinterpret_cast<const char*>(v.data()), static_cast<size_t>(zero));
            const std::string file = name.substr(name.rfind('\\') == std::string::npos ? 0 : name.rfind('\\') + 1);
            if (!list.fits(file.size() + 2))
                break;
            list.add(file + "\r\n");
            at += 16 + int64_t(name.size()) + 1;
        }
    }
    list.writeTo(out);
    return !list.empty();
}

// ISO 9660

constexpr int64_t kIsoBlock = 2048;
constexpr size_t kIsoNameCap = 100; // each listed name is cut here

// The names in the root directory of an image whose first byte is at offset 0.
bool isoListing(ReaderCursor& cur, int64_t length, size_t capacity, std::vector<uint8_t>& out)
{
    Listing list(capacity);
    const ByteView pvd = cur.view(CFileISOSupport::kLeadIn, 190);
    if (pvd.equals(0, "\x01" "CD001", 6) && pvd.u8(156) == 0x22) {
        const int64_t dir = int64_t(pvd.le32(158)) * kIsoBlock;
        const int64_t dirEnd = std::min<int64_t>(dir + pvd.le32(166), length);
        int names = 0;
        for (int64_t at = dir; at < dirEnd && names < kListedNames;) {
            const ByteView rec = cur.view(at, 33);
            const uint8_t recordLength = rec.u8(0);
            if (recordLength == 0)
                break;
            const uint8_t n = rec.u8(32);
            if (n > 2) {
                const std::string name = textOf(cur.view(at + 33, std::min<size_t>(n, kIsoNameCap)));
                if (name.empty() || !list.fits(name.size() + 1))
                    break;
                list.add(name + "\n");
                ++names;
            }
            at += recordLength;
        }
    }
    list.writeTo(out);
    return !list.empty();
}

} // namespace

// RAR

bool CFileRarSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    return signature(out, sig, sizeof sig);
}

bool CFileRarSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    info.uFlags = 0;
    info.bValid = false;
    ReaderCursor cur(reader);
    const ByteView main = cur.view(7, kRarBlockHead);
    // A header size below a block head would never move the walk on.
    if (main.empty() || main.u8(2) != 0x73 || (main.le16(3) & kRarLongBlock) || main.le16(5) < kRarBlockHead)
        return false;
    int64_t at = 7 + main.le16(5);
    int64_t total = at;
    while (at <= cur.end()) {
        const ByteView b = cur.view(at, kRarBlockHead);
        if (b.empty())
            return false;
        if (b.equals(0, kRarEndBlock, sizeof kRarEndBlock))
            return accept(info, total + 7, "rar");
        const uint8_t type = b.u8(2);
        const uint16_t flags = b.le16(3), head = b.le16(5);
        if (head < kRarBlockHead)
            return false;
        uint32_t added = 0;
        if (flags & kRarLongBlock) {
            const ByteView l = cur.view(at, 11);
            if (l.empty())
                return false;
            added = l.le32(7);
        }
        if (type != 0x74 && !(type >= 0x75 && type <= 0x7A && (flags & kRarLongBlock)))
            return false;
        const int64_t advance = int64_t(head) + added;
        total += advance;
        at += advance;
        if (total > kLargestReported)
            return false;
    }
    return false;
}

bool CFileRarSupport::GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out)
{
    ReaderCursor cur(reader);
    return rarListing(cur, static_cast<int64_t>(std::min<uint64_t>(fileSize, INT64_MAX)), out);
}

bool CFileRarSupport::GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out)
{
    ReaderCursor cur(file);
    return rarListing(cur, static_cast<int64_t>(file.size()), out);
}

// 7z

bool CFile7zSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C};
    return signature(out, sig, sizeof sig);
}

int64_t CFile7zSupport::GetSizeFromHeader(platform::ByteView header)
{
    // Format versions 0.1 to 0.4; 0.4 is what current archivers write.
    if (!header.has(0, 28) || header.u8(6) != 0 || header.u8(7) > 4)
        return 512;
    const uint64_t offset = header.le64(12), size = header.le64(20);
    if (offset >= uint64_t(kLargestReported) || size >= uint64_t(kLargestReported) ||
        32 + offset + size >= uint64_t(kLargestReported))
        return 512;
    return static_cast<int64_t>(32 + offset + size);
}

bool CFile7zSupport::AnalyseFile(CDiskMappingPointer&, SUPERREC_FILEINFO& info)
{
    info.uFlags = SUPERREC_FILEINFO::FlagExtName | SUPERREC_FILEINFO::FlagValid;
    copyName(info.szExtName, "7z");
    info.bValid = true;
    return true;
}

// Cabinet

bool CFileCabSupport::GetSignature(SignatureData& out)
{
    return signature(out, "MSCF", 4);
}

bool CFileCabSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    info.uFlags = 0;
    info.bValid = false;
    const ByteView h = viewedBytes(reader, 32);
    if (!h.has(0, 32) || !cabHeaderPasses(h))
        return false;
    return accept(info, h.le32(8), "cab");
}

bool CFileCabSupport::GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out)
{
    ReaderCursor cur(reader);
    return cabListing(cur, static_cast<int64_t>(std::min<uint64_t>(fileSize, INT64_MAX)), out);
}

bool CFileCabSupport::GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out)
{
    ReaderCursor cur(file);
    return cabListing(cur, static_cast<int64_t>(file.size()), out);
}

// gzip

bool CFileGZipSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0x1F, 0x8B, 0x08};
    return signature(out, sig, sizeof sig);
}

bool CFileGZipSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    // A header longer than 511 bytes is refused, so its fields are looked for in the first 512.
    const ByteView h = cur.view(0, std::min<int64_t>(512, cur.end()));
    if (!h.equals(0, "\x1F\x8B\x08", 3) || (h.u8(3) & 0xE0))
        return false;
    const uint8_t flags = h.u8(3);
    uint64_t len = 10;
    if (flags & 4)
        len = 12 + uint64_t(h.le16(10));
    auto passText = [&] {
        const int64_t zero = h.find(uint8_t(0), len);
        len = zero >= 0 ? uint64_t(zero) + 1 : h.size() + 1;
    };
    if (flags & 8)
        passText();
    if (flags & 16)
        passText();
    if (flags & 2)
        len += 2;
    if (len > 511 || int64_t(len) >= cur.windowSize())
        return false;

    // The deflate stream is inflated (into a scratch buffer) to find where it ends; the 8-byte
    // trailer follows it.
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return false;
    uint8_t sink[65536];
    int rc = Z_OK;
    int64_t at = static_cast<int64_t>(len);
    while (rc == Z_OK && static_cast<int64_t>(zs.total_out) < m_inflateCap) {
        const ByteView in = cur.stretch(at);
        if (in.empty())
            break;
        zs.next_in = const_cast<Bytef*>(in.data());
        zs.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), 1u << 30));
        const uInt given = zs.avail_in;
        do {
            zs.next_out = sink;
            zs.avail_out = sizeof sink;
            rc = inflate(&zs, Z_NO_FLUSH);
        } while (rc == Z_OK && zs.avail_in > 0 && static_cast<int64_t>(zs.total_out) < m_inflateCap);
        at += given - zs.avail_in;
    }
    inflateEnd(&zs);
    const int64_t size = at + (rc == Z_STREAM_END ? 8 : 0);
    return accept(info, std::min(size, cur.end()), "tgz");
}

// ISO 9660

bool CFileISOSupport::GetSignature(SignatureData& out)
{
    return signature(out, "\x01" "CD001", 6);
}

bool CFileISOSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    const ByteView p = viewedBytes(reader, 132);
    if (!p.has(0, 132) || p.le32(80) != p.be32(84) || p.le16(128) != p.be16(130))
        return false;
    const int64_t size = int64_t(p.le32(80)) * p.le16(128);
    const int64_t start = reader.m_WindowStart + reader.m_Position - kLeadIn;
    if (size < 33281 || start < 0 || !reader.MoveTo(start))
        return false;
    return accept(info, size, "iso");
}

bool CFileISOSupport::GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out)
{
    ReaderCursor cur(reader);
    return isoListing(cur, std::min<int64_t>(static_cast<int64_t>(std::min<uint64_t>(fileSize, INT64_MAX)), cur.end()),
                      kDiskListingBytes, out);
}

bool CFileISOSupport::GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out)
{
    if (file.size() < size_t(kLeadIn))
        return false;
    ReaderCursor cur(file);
    return isoListing(cur, static_cast<int64_t>(file.size()), kMemoryListingBytes, out);
}
