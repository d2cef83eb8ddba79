// Camera raw: the maker's name from the TIFF tags, and the directory tree walked for the farthest
// data any directory points to.
#include "file_support/file_camera/CFileCameraSupport.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_support/common/ReaderCursor.h"

namespace {

using platform::ByteView;

constexpr int64_t kDirectoryBytes = 8192; // each directory is read as this many bytes
constexpr uint32_t kMaxEntries = 682;     // the entries that fit in them
constexpr int kMaxNesting = 4;
constexpr int kMaxChain = 16;
constexpr uint32_t kMaxSubDirectories = 32;
constexpr uint32_t kMaxArrayValues = 2048;
// Directories walked for one file at most: nesting, chains and sub-directory arrays multiply, so a
// damaged file could otherwise ask for billions of walks.
constexpr int kMaxDirectories = 512;

enum : uint16_t {
    TagMake = 271,
    TagStripOffsets = 273,
    TagStripByteCounts = 279,
    TagTileOffsets = 324,
    TagTileByteCounts = 325,
    TagSubIFDs = 330,
    TagThumbnailOffset = 513,
    TagThumbnailLength = 514,
    TagKodakIFD = 33424,
    TagExifIFD = 34665,
    TagImageOffset = 48320,
    TagImageByteCount = 48321,
    TagAlphaOffset = 48322,
    TagAlphaByteCount = 48323,
    TagDNGVersion = 50706,
};
constexpr uint16_t TypeByte = 1, TypeShort = 3, TypeLong = 4;

uint32_t bytesPerValue(uint16_t type)
{
    static const uint8_t sizes[] = {2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 1, 1, 8, 8, 8}; // types 3 to 18
    return type >= 3 && type <= 18 ? sizes[type - 3] : 1;
}

struct Entry {
    uint16_t tag = 0, type = 0;
    uint32_t count = 0, value = 0;
    uint32_t number = 0; // the value read by its type, for a single value of at most 4 bytes
    int64_t dataSize() const { return int64_t(count) * bytesPerValue(type); }
};

class RawWalk {
public:
    RawWalk(ReaderCursor& cur, bool big) : m_cur(cur), m_big(big) {}

    // The value (an offset) of the first entry with tag in IFD0, its Exif directory or IFD1.
    std::optional<uint32_t> lookup(uint32_t ifd0, uint16_t tag);
    // The end of the farthest data of the directory at offset, its sub-directories and the chain
    // that follows it; nothing when it cannot be walked.
    std::optional<int64_t> walk(int64_t offset, int nesting, int chain);
    // The zero-terminated text at offset, as far as it is viewable.
    std::string text(uint32_t offset);

    std::string ext; // chosen so far: the sub-directory entries of an "arw" file point at data

private:
    uint16_t u16(ByteView v, uint64_t o) const { return m_big ? v.be16(o) : v.le16(o); }
    uint32_t u32(ByteView v, uint64_t o) const { return m_big ? v.be32(o) : v.le32(o); }
    Entry entry(ByteView dir, uint32_t i) const;
    // Up to n 4-byte values at offset; nothing when they lie past the end of the medium.
    std::optional<std::vector<uint32_t>> values(uint32_t offset, uint32_t n);
    // Searches the entries of the directory at offset; false when nothing is viewable there.
    template <class Visit>
    bool scan(uint32_t offset, Visit&& visit);

    ReaderCursor& m_cur;
    bool m_big;
    int m_walked = 0;
};

Entry RawWalk::entry(ByteView dir, uint32_t i) const
{
    const uint64_t o = 2 + 12 * uint64_t(i);
    Entry e{u16(dir, o), u16(dir, o + 2), u32(dir, o + 4), u32(dir, o + 8)};
    switch (e.type) {
    case TypeLong: e.number = e.value; break;
    case TypeShort: e.number = u16(dir, o + 8); break;
    case TypeByte: e.number = dir.u8(o + 8); break;
    default: break;
    }
    return e;
}

template <class Visit>
bool RawWalk::scan(uint32_t offset, Visit&& visit)
{
    const ByteView dir = m_cur.stretch(offset);
    if (dir.empty())
        return false;
    const uint32_t n = u16(dir, 0);
    for (uint32_t i = 0; i < n && dir.has(2 + 12 * uint64_t(i), 12); ++i)
        if (!visit(entry(dir, i)))
            break;
    return true;
}

std::optional<uint32_t> RawWalk::lookup(uint32_t ifd0, uint16_t tag)
{
    std::optional<uint32_t> found, exif;
    bool exifOutOfReach = false;
    if (!scan(ifd0, [&](const Entry& e) {
            if (e.tag == tag) {
                found = e.value;
                return false;
            }
            if (e.tag == TagExifIFD) {
                exif = e.value;
                exifOutOfReach = e.value > m_cur.firstAvailable();
                return !exifOutOfReach;
            }
            return true;
        }))
        return std::nullopt;
    if (found || exifOutOfReach)
        return found;
    const ByteView head = m_cur.stretch(ifd0);
    const uint32_t next = u32(head, 2 + 12 * uint64_t(u16(head, 0)));
    auto match = [&](const Entry& e) {
        if (e.tag != tag)
            return true;
        found = e.value;
        return false;
    };
    if (exif)
        scan(*exif, match);
    if (!found && next != 0)
        scan(next, match);
    return found;
}

std::string RawWalk::text(uint32_t offset)
{
    const ByteView v = m_cur.stretch(offset).sub(0, 64);
    const int64_t zero = v.find(uint8_t(0));
    return std::string(reinterpret_cast<const char*>(v.data()), zero >= 0 ? size_t(zero) : v.size());
}

std::optional<std::vector<uint32_t>> RawWalk::values(uint32_t offset, uint32_t n)
{
    if (int64_t(offset) > m_cur.end())
        return std::nullopt;
    const ByteView v = m_cur.view(offset, 4 * int64_t(n));
    std::vector<uint32_t> out(n, 0); // values past the end of the medium read as zeros
    for (uint32_t i = 0; i < n && v.has(4 * uint64_t(i), 4); ++i)
        out[i] = u32(v, 4 * uint64_t(i));
    return out;
}

std::optional<int64_t> RawWalk::walk(int64_t offset, int nesting, int chain)
{
    if (nesting > kMaxNesting || chain > kMaxChain || offset < 8 || ++m_walked > kMaxDirectories)
        return std::nullopt;
    if (offset > m_cur.end())
        return std::nullopt;
    // The directory is copied (on the heap: walks nest and chain deeply): nested walks move the view.
    std::vector<uint8_t> copy(kDirectoryBytes, 0);
    const ByteView at = m_cur.stretch(offset);
    if (!at.empty())
        std::memcpy(copy.data(), at.data(), std::min<size_t>(at.size(), copy.size()));
    const ByteView dir(copy.data(), copy.size());
    const uint32_t count = std::min<uint32_t>(u16(dir, 0), kMaxEntries);
    if (count == 0)
        return std::nullopt;

    int64_t best = 0;
    auto candidate = [&](int64_t end) { best = std::max(best, end); };
    auto nested = [&](uint32_t at) {
        const std::optional<int64_t> end = walk(at, nesting + 1, 0);
        if (end)
            candidate(*end);
        return end.has_value();
    };
    uint32_t stripOffset = 0, stripCount = 0, tileOffset = 0, tileCount = 0;
    uint32_t thumbOffset = 0, thumbLength = 0, imageOffset = 0, imageCount = 0, alphaOffset = 0, alphaCount = 0;
    std::optional<Entry> stripOffsets, stripCounts, tileOffsets, tileCounts;

    for (uint32_t i = 0; i < count; ++i) {
        const Entry e = entry(dir, i);
        const int64_t size = e.dataSize();
        if (size >= 5)
            candidate(int64_t(e.value) + size);
        if (size <= 4 && e.count == 1) {
            switch (e.tag) {
            case TagStripOffsets: stripOffset = e.number; break;
            case TagStripByteCounts: stripCount = e.number; break;
            case TagTileOffsets: tileOffset = e.number; break;
            case TagTileByteCounts: tileCount = e.number; break;
            case TagThumbnailOffset: thumbOffset = e.number; break;
            case TagThumbnailLength: thumbLength = e.number; break;
            case TagImageOffset: imageOffset = e.number; break;
            case TagImageByteCount: imageCount = e.number; break;
            case TagAlphaOffset: alphaOffset = e.number; break;
            case TagAlphaByteCount: alphaCount = e.number; break;
            case TagSubIFDs:
                if (ext == "arw")
                    candidate(e.number);
                else if (!nested(e.number))
                    return std::nullopt;
                break;
            case TagKodakIFD:
            case TagExifIFD:
                if (!nested(e.number))
                    return std::nullopt;
                break;
            default: break;
            }
        }
        if (e.count >= 2) {
            switch (e.tag) {
            case TagStripOffsets: stripOffsets = e; break;
            case TagStripByteCounts: stripCounts = e; break;
            case TagTileOffsets: tileOffsets = e; break;
            case TagTileByteCounts: tileCounts = e; break;
            case TagSubIFDs:
            case TagKodakIFD:
            case TagExifIFD: {
                if (e.type != TypeLong)
                    break;
                const auto subs = values(e.value, std::min(e.count, kMaxSubDirectories));
                if (!subs)
                    return std::nullopt;
                for (const uint32_t sub : *subs)
                    if (!nested(sub))
                        return std::nullopt;
                break;
            }
            default: break;
            }
        }
    }

    if (alphaCount)
        candidate(int64_t(alphaOffset) + alphaCount);
    if (imageCount)
        candidate(int64_t(imageOffset) + imageCount);
    if (thumbLength)
        candidate(int64_t(thumbOffset) + thumbLength);
    if (stripCount && stripOffset != 0xFFFFFFFFu)
        candidate(int64_t(stripOffset) + stripCount);
    if (tileCount && tileOffset != 0xFFFFFFFFu)
        candidate(int64_t(tileOffset) + tileCount);

    // Arrays of pieces: both halves of four-byte values, as many of each.
    auto pieces = [&](const std::optional<Entry>& offsets, const std::optional<Entry>& counts) {
        if (!offsets || !counts)
            return true;
        if (offsets->type != TypeLong || counts->type != TypeLong || offsets->count != counts->count)
            return false;
        const uint32_t n = std::min(offsets->count, kMaxArrayValues);
        const auto starts = values(offsets->value, n);
        const auto lengths = values(counts->value, n);
        if (!starts || !lengths)
            return false;
        for (uint32_t i = 0; i < n; ++i)
            candidate(int64_t((*starts)[i]) + (*lengths)[i]);
        return true;
    };
    if (!pieces(stripOffsets, stripCounts) || !pieces(tileOffsets, tileCounts))
        return std::nullopt;

    // A broken link in the chain of directories only ends the chain.
    if (const uint32_t next = u32(dir, 2 + 12 * uint64_t(count)))
        if (const std::optional<int64_t> end = walk(next, nesting, chain + 1))
            candidate(*end);
    return best;
}

} // namespace

bool CFileCameraSupport::CheckHeader(platform::ByteView header)
{
    return header.equals(0, "II*\0", 4) || header.equals(0, "MM\0*", 4);
}

bool CFileCameraSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    const ByteView head = cur.view(0, 11);
    if (head.empty())
        return false;
    const bool big = head.u8(0) == 'M';
    const uint32_t ifd0 = big ? head.be32(4) : head.le32(4);
    if (ifd0 < 8)
        return false;
    RawWalk walk(cur, big);
    auto make = [&]() -> std::optional<std::string> {
        const std::optional<uint32_t> at = walk.lookup(ifd0, TagMake);
        if (!at || int64_t(*at) >= cur.windowSize() - 20)
            return std::nullopt;
        return walk.text(*at);
    };
    if (big) {
        if (const auto m = make()) {
            info.uFlags |= SUPERREC_FILEINFO::FlagExtName;
            if (*m == "PENTAX Corporation " || *m == "PENTAX             ")
                walk.ext = "pef";
            else if (*m == "NIKON CORPORATION")
                walk.ext = "nef";
            else if (*m == "Kodak")
                walk.ext = "dcr";
        }
    } else {
        info.uFlags |= SUPERREC_FILEINFO::FlagExtName;
        if (head.equals(8, "CR\x02", 3))
            walk.ext = "cr2";
        else if (walk.lookup(ifd0, TagDNGVersion))
            walk.ext = "dng";
        else if (const auto m = make()) {
            if (*m == "SONY")
                walk.ext = "sr2";
            else if (m->compare(0, 5, "SONY ") == 0)
                walk.ext = "arw";
            else if (*m == "NIKON CORPORATION")
                walk.ext = "nef";
        }
    }
    const std::optional<int64_t> size = walk.walk(ifd0, 0, 0);
    if (!size || walk.ext.empty() || *size < kMinSize || *size > kMaxSize)
        return false;
    return accept(info, *size, walk.ext.c_str());
}
