// ZIP: local and central records are walked to the end record; entries whose local header does
// not give their length (streamed entries, ZIP64 entries) are sized from the central directory and
// its end record, found after them.
#include "file_support/file_zip/CFileZipSupport.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "file_support/common/ForwardSearch.h"
#include "file_support/common/ReaderCursor.h"

namespace {

using platform::ByteView;
using namespace std::string_view_literals;

constexpr uint32_t kLocal = 0x04034b50, kCentral = 0x02014b50, kEnd = 0x06054b50;
constexpr uint32_t kEnd64 = 0x06064b50, kLocator64 = 0x07064b50;
// The records searched for after a header: an end record with the ZIP64 locator that may stand
// before it, and a streamed entry's data descriptor.
constexpr SearchPattern kRecordPatterns[] = {{"PK\x05\x06"sv, 20, 22}, {"PK\x07\x08"sv}};
constexpr SearchSet kRecords(kRecordPatterns);
constexpr size_t kEndRecord = 0, kDescriptor = 1;
constexpr int64_t kDescriptorSearch = 10485760;
constexpr int64_t kLargestRecord = 2147483647;
constexpr int64_t kLargestReported = 10737418240;
constexpr int kListedNames = 11;

// Central entry names that tell the container's format.
const std::pair<const char*, const char*> kCentralNames[] = {
    {"word/", "docx"},
    {"ppt/", "pptx"},
    {"Index/Tables/", "numbers"},
    {"Metadata/DocumentIdentifier", "pages"},
    {"Data/mt", "key"},
    {"xl/", "xlsx"},
    {"META-INF/MANIFEST.MF", "jar"},
    {"META-INF/manifest.xml", "xmind"},
    {"QuickLook/", "pages"},
    {"chrome.manifest", "xpi"},
    {"imsmanifest.xml", "notebook"},
    {"links.xml", "cdr"},
    {"user.json", "sketch"},
    {"xsd/", "mmap"},
};

// The stored "mimetype" entry: exact texts, then beginnings.
const std::pair<const char*, const char*> kMimeTypes[] = {
    {"image/openraster", "ora"},
    {"application/vnd.sun.xml.calc", "sxc"},
    {"application/vnd.sun.xml.draw", "sxd"},
    {"application/vnd.sun.xml.writer", "sxw"},
    {"application/vnd.sun.xml.impress", "sxi"},
    {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/vnd.oasis.opendocument.graphics", "odg"},
    {"application/vnd.adobe.sparkler.project+dcxucf", "xd"},
    {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
    {"application/vnd.oasis.opendocument.presentation", "odp"},
};
const std::pair<const char*, const char*> kMimePrefixes[] = {
    {"application/x-krita", "kra"},
    {"application/x-vnd.corel.draw.document+zip", "cdr"},
    {"application/epub", "epub"},
};

bool begins(ByteView v, const char* text) { return v.equals(0, text, std::strlen(text)); }

const char* mimeExt(ByteView mime)
{
    for (const auto& [text, ext] : kMimeTypes)
        if (mime.size() == std::strlen(text) && begins(mime, text))
            return ext;
    for (const auto& [text, ext] : kMimePrefixes)
        if (begins(mime, text))
            return ext;
    return nullptr;
}

const char* centralExt(ByteView name)
{
    for (const auto& [prefix, ext] : kCentralNames)
        if (begins(name, prefix))
            return ext;
    return nullptr;
}

// The local header at `at` (30 bytes viewed) and what it says of its record.
struct Local {
    uint16_t flags = 0;
    uint32_t crc = 0, compressed = 0;
    uint16_t nameLength = 0, extraLength = 0;
    explicit Local(ByteView h)
        : flags(h.le16(6)), crc(h.le32(14)), compressed(h.le32(18)), nameLength(h.le16(26)), extraLength(h.le16(28))
    {
    }
    bool streamed() const { return (flags & 8) && compressed == 0; }
    // Streamed entries and ZIP64 entries leave the length of their data to later records.
    bool unsized() const { return streamed() || compressed == 0xFFFFFFFFu; }
};

// The length of a local record by its own header; -1 when a streamed entry's data descriptor is
// not found in the bytes viewable from the header (at most kDescriptorSearch of them).
int64_t localLength(ReaderCursor& cur, int64_t at, const Local& h)
{
    const int64_t head = 30 + int64_t(h.nameLength) + h.extraLength;
    if (!h.streamed())
        return head + h.compressed;
    if (h.crc != 0)
        return head;
    const int64_t within = std::min(kDescriptorSearch, cur.moveReach());
    const int64_t d = searchForward(cur, kRecords, kDescriptor, at, at + within - 3);
    return d < 0 ? -1 : d - at + 16;
}

// An end record whose central directory ends exactly where it begins (through the ZIP64 end
// record and its locator when they stand before it).
struct EndRecord {
    int64_t size;       // of the archive, through the end record's comment
    int64_t central;    // offset of the central directory
    int64_t centralEnd; // where it ends
};

std::optional<EndRecord> endRecordAt(ReaderCursor& cur, const SearchHit& hit)
{
    const int64_t e = hit.at;
    const ByteView r = hit.from().sub(0, 22);
    if (r.empty())
        return std::nullopt;
    const uint64_t cdSize = r.le32(12), cdOffset = r.le32(16);
    const int64_t size = e + 22 + r.le16(20);
    int64_t central = -1, centralEnd = e;
    if (e >= 20) {
        const ByteView loc = hit.before();
        if (loc.le32(0) == kLocator64) {
            const uint64_t z = loc.le64(8);
            const ByteView rec = cur.view(static_cast<int64_t>(std::min<uint64_t>(z, INT64_MAX)), 56);
            const uint64_t recSize = rec.le64(4), size64 = rec.le64(40), offset64 = rec.le64(48);
            if (rec.le32(0) == kEnd64 && z < uint64_t(e) && recSize <= uint64_t(e) && z + 12 + recSize == uint64_t(e) - 20 &&
                offset64 <= z && size64 == z - offset64) {
                central = static_cast<int64_t>(offset64);
                centralEnd = static_cast<int64_t>(z);
            }
        }
    }
    if (central < 0 && cdOffset + cdSize == uint64_t(e))
        central = static_cast<int64_t>(cdOffset);
    if (central < 0 || cur.view(central, 4).le32(0) != kCentral)
        return std::nullopt;
    return EndRecord{size, central, centralEnd};
}

// Searches forward from `from` for the archive's end record, as far as the largest reported
// size reaches.
std::optional<EndRecord> findEndRecord(ReaderCursor& cur, int64_t from)
{
    std::optional<EndRecord> end;
    searchForward(cur, kRecords, kEndRecord, from, std::min(cur.end(), kLargestReported), [&](const SearchHit& hit) {
        end = endRecordAt(cur, hit);
        return end.has_value();
    });
    return end;
}

// Calls visit(name) for the central entries from `at` to `end`, until it answers false.
template <class Visit>
void centralEntries(ReaderCursor& cur, int64_t at, int64_t end, Visit&& visit)
{
    while (at < end) {
        const ByteView h = cur.view(at, 46);
        if (h.le32(0) != kCentral)
            return;
        const uint16_t n = h.le16(28);
        const int64_t len = 46 + int64_t(n) + h.le16(30) + h.le16(32);
        const ByteView name = cur.view(at + 46, n);
        if (!visit(name))
            return;
        at += len;
    }
}

// The size walk; ext is the first central entry's format (empty when none matched).
int64_t sizeWalk(ReaderCursor& cur, std::string& ext, bool& endedAtEndRecord)
{
    endedAtEndRecord = false;
    int64_t total = 0;
    auto nameCentral = [&](ByteView name) {
        if (const char* e = centralExt(name))
            ext = e;
        return ext.empty();
    };
    for (int64_t at = 0; at <= cur.end();) {
        const ByteView r = cur.view(at, 4);
        if (r.empty())
            break;
        int64_t len = 0;
        switch (r.le32(0)) {
        case kLocal: {
            const ByteView h = cur.view(at, 30);
            if (h.empty())
                return 0;
            const Local local(h);
            if (local.unsized()) {
                if (const auto end = findEndRecord(cur, at)) {
                    if (ext.empty())
                        centralEntries(cur, end->central, end->centralEnd, nameCentral);
                    endedAtEndRecord = true;
                    return end->size;
                }
            }
            len = localLength(cur, at, local);
            if (len < 0)
                return total;
            if (len > kLargestRecord)
                return 0;
            break;
        }
        case kCentral: {
            const ByteView h = cur.view(at, 46);
            if (h.empty())
                return 0;
            len = 46 + int64_t(h.le16(28)) + h.le16(30) + h.le16(32);
            if (ext.empty())
                nameCentral(cur.view(at + 46, h.le16(28)));
            break;
        }
        case kEnd: {
            const ByteView h = cur.view(at, 22);
            if (h.empty())
                return 0;
            endedAtEndRecord = true;
            return total + 22 + h.le16(20);
        }
        case kEnd64: {
            const ByteView h = cur.view(at, 12);
            if (h.empty() || h.le64(4) > uint64_t(kLargestRecord))
                return 0;
            len = 12 + static_cast<int64_t>(h.le64(4));
            break;
        }
        case kLocator64:
            len = 20;
            break;
        default:
            return 0;
        }
        total += len;
        if (len == 0 || total > kLargestReported)
            return total;
        at += len;
    }
    return total;
}

// The format told by the first local header (without ext chosen by the central names).
const char* firstEntryExt(ReaderCursor& cur)
{
    const ByteView h = cur.view(0, 30);
    const Local local(h);
    const ByteView name = cur.view(30, local.nameLength);
    switch (local.nameLength) {
    case 4:
        return begins(name, "Home") ? "sh3d" : "zip";
    case 8:
        if (begins(name, "mimetype")) {
            const char* e = mimeExt(cur.view(30 + 8 + int64_t(local.extraLength), std::min<uint32_t>(local.compressed, 256)));
            return e ? e : "sxw";
        }
        return begins(name, "Song.xml") ? "xrns" : "zip";
    case 19:
        if (begins(name, "[Content_Types].xml")) {
            const ByteView head = cur.view(0, std::min<int64_t>(2000, cur.end()));
            for (const auto& [text, ext] : {std::pair{"word/", "docx"}, {"xl/", "xlsx"}, {"Documents/", "xps"}, {"ppt/", "pptx"}})
                if (head.find(text, std::strlen(text)) >= 0)
                    return ext;
            return "docx";
        }
        return "zip";
    default:
        return "zip";
    }
}

// An OpenDocument-style container names its format in a stored first entry "mimetype".
const char* mimetypeEntryExt(ReaderCursor& cur)
{
    const Local local(cur.view(0, 30));
    if (local.nameLength != 8 || !begins(cur.view(30, 8), "mimetype"))
        return nullptr;
    return mimeExt(cur.view(30 + 8 + int64_t(local.extraLength), std::min<uint32_t>(local.compressed, 256)));
}

bool noListingFor(const char* ext, bool inMemory)
{
    std::string e(ext, strnlen(ext, 21));
    if (!e.empty() && e[0] == '.')
        e.erase(0, 1);
    return e == "docx" || e == "xlsx" || e == "xltx" || e == "pptx" || e == "xps" || (inMemory && e == "xlam");
}

} // namespace

bool CFileZipSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0x50, 0x4B, 0x03, 0x04};
    return signature(out, sig, sizeof sig);
}

int64_t CFileZipSupport::GetSizeFromHeader(platform::ByteView header)
{
    ReaderCursor cur(header);
    std::string ext;
    bool ended = false;
    const int64_t size = sizeWalk(cur, ext, ended);
    return ended ? size : 512;
}

bool CFileZipSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader, scanSearches());
    std::string central;
    bool ended = false;
    const int64_t size = sizeWalk(cur, central, ended);
    const char* ext = mimetypeEntryExt(cur);
    if (!ext)
        ext = central.empty() ? firstEntryExt(cur) : central.c_str();
    info.uFlags |= SUPERREC_FILEINFO::FlagExtName;
    copyName(info.szExtName, ext);
    if (size != 0) {
        info.uFlags |= SUPERREC_FILEINFO::FlagSize | SUPERREC_FILEINFO::FlagValid;
        info.llFileSize = size;
        info.bValid = true;
    }
    return true;
}

bool CFileZipSupport::listing(ReaderCursor& cur, bool inMemory, std::vector<uint8_t>& out)
{
    out.assign(kListingBytes, 0);
    if (noListingFor(m_szExtName, inMemory))
        return false;
    std::string text, last;
    int names = 0;
    bool readLocal = false;
    // False once the listing is full.
    auto add = [&](ByteView full) {
        const int64_t slash = full.find(uint8_t('/'));
        const std::string top(reinterpret_cast<const char*>(full.data()), slash >= 0 ? size_t(slash) : full.size());
        if (top.empty() || top == last)
            return true;
        if (names == kListedNames || text.size() + top.size() + 2 > kListingBytes)
            return false;
        text += top + "\n";
        last = top;
        ++names;
        return true;
    };
    for (int64_t at = 0; at < cur.end();) {
        const ByteView r = cur.view(at, 30);
        int64_t len = 0;
        if (r.le32(0) == kLocal) {
            readLocal = true;
            const Local local(r);
            if (local.unsized()) {
                // The rest of the names come from the central directory.
                if (const auto end = findEndRecord(cur, at)) {
                    last.clear();
                    text.clear();
                    names = 0;
                    centralEntries(cur, end->central, end->centralEnd, add);
                    break;
                }
            }
            if (!add(cur.view(at + 30, local.nameLength)))
                break;
            len = localLength(cur, at, local);
        } else if (r.le32(0) == kCentral) {
            const ByteView h = cur.view(at, 46);
            len = 46 + int64_t(h.le16(28)) + h.le16(30) + h.le16(32);
        } else {
            break;
        }
        if (len <= 0 || len > kLargestRecord)
            break;
        at += len;
    }
    std::memcpy(out.data(), text.data(), text.size());
    return inMemory ? readLocal : true;
}

bool CFileZipSupport::GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out)
{
    ReaderCursor cur(reader);
    return listing(cur, false, out);
}

bool CFileZipSupport::GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out)
{
    ReaderCursor cur(file);
    return listing(cur, true, out);
}
