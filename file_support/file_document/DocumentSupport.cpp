// PDF headers and end markers, drawings ended by zero padding (and their preview bitmaps), SQLite
// headers and pages, Outlook folder headers and Windows program headers.
#include "file_support/file_document/DocumentSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "file_support/common/ForwardSearch.h"
#include "file_support/common/ReaderCursor.h"

namespace {

using platform::ByteView;
using namespace std::string_view_literals;

constexpr int64_t kLargestReported = 10737418240;

// A PDF's searches after its hit: the Illustrator mark, and the end marker with the three bytes
// after it that must hold a zero.
constexpr SearchPattern kPdfPatterns[] = {{"<</Illustrator "sv}, {"%EOF"sv, 0, 7}};
constexpr SearchSet kPdfMarks(kPdfPatterns);
constexpr size_t kIllustratorMark = 0, kEndMarker = 1;

bool isBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The file length that a linearized PDF's dictionary gives with its key /L; -1 when there is
// none. head holds the first 512 bytes.
int64_t linearizedLength(ByteView head)
{
    const int64_t at = head.find("Linearized", 10);
    if (at < 0)
        return -1;
    for (uint64_t i = uint64_t(at) + 10; i < head.size(); ++i) {
        if (head.u8(i) == '>')
            return -1;
        if (head.u8(i) != '/' || head.u8(i + 1) != 'L')
            continue;
        uint64_t k = i + 2;
        while (k < head.size() && isBlank(head.u8(k)))
            ++k;
        int64_t value = -1;
        for (; k < head.size() && head.u8(k) >= '0' && head.u8(k) <= '9' && value < kLargestReported; ++k)
            value = (value < 0 ? 0 : value * 10) + (head.u8(k) - '0');
        return value;
    }
    return -1;
}

void setValid(SUPERREC_FILEINFO& info, int64_t size)
{
    info.uFlags |= SUPERREC_FILEINFO::FlagSize | SUPERREC_FILEINFO::FlagValid;
    info.llFileSize = size;
    info.bValid = true;
}

} // namespace

// PDF

bool CFilePDFSupport::GetSignature(SignatureData& out)
{
    return signature(out, "%PDF", 4);
}

bool CFilePDFSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader, scanSearches());
    const ByteView head = cur.view(0, std::min<int64_t>(512, cur.end()));
    const uint8_t c6 = head.u8(6);
    if (!head.has(0, 7) || c6 < 0x20 || c6 > 0x7E)
        return false;

    std::string version;
    for (uint64_t i = 5; i < head.size() && version.size() < 16; ++i) {
        const uint8_t c = head.u8(i);
        if (c == '\n' || c == '\r' || c == '%')
            break;
        version += static_cast<char>(c);
    }
    std::snprintf(info.szInfo, sizeof info.szInfo, "version:%s", version.c_str());
    info.uFlags |= SUPERREC_FILEINFO::FlagInfo;

    const int64_t linearized = linearizedLength(head);
    // The mark counts when it lies whole in the bytes the reader guaranteed at the hit.
    const int64_t markLimit = cur.firstAvailable() - int64_t(kPdfPatterns[kIllustratorMark].text.size()) + 1;
    info.uFlags |= SUPERREC_FILEINFO::FlagExtName;
    copyName(info.szExtName, searchForward(cur, kPdfMarks, kIllustratorMark, 0, markLimit) >= 0 ? "ai" : "pdf");

    if (linearized >= 0) {
        if (linearized >= kLeastSize)
            setValid(info, linearized);
        return true;
    }
    // "%EOF" followed within three bytes by a zero ends the document at that zero.
    int64_t size = -1;
    const int64_t endLimit = std::min<int64_t>(cur.end(), kStretch * kStretches);
    searchForward(cur, kPdfMarks, kEndMarker, 0, endLimit, [&](const SearchHit& hit) {
        const ByteView tail = hit.from();
        for (uint64_t i = 4; i < tail.size(); ++i)
            if (tail.u8(i) == 0) {
                size = hit.at + static_cast<int64_t>(i);
                return true;
            }
        return false;
    });
    if (size >= kLeastSize)
        setValid(info, size);
    return true;
}

// Drawing

bool CFileCADSupport::GetSignature(SignatureData& out)
{
    return signature(out, "AC10", 4);
}

bool CFileCADSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    // The drawing ends where a run of zero words begins that covers the last sixteen bytes of a
    // 512-byte sector (counted from the hit).
    ReaderCursor cur(reader);
    const int64_t limit = std::min(cur.windowSize(), cur.end());
    int64_t runStart = -1;
    for (int64_t pos = 0; pos + 4 <= limit;) {
        const ByteView v = cur.stretch(pos);
        if (v.size() < 4)
            break;
        uint64_t i = 0;
        for (; i + 4 <= v.size() && pos + int64_t(i) + 4 <= limit; i += 4) {
            const int64_t at = pos + static_cast<int64_t>(i);
            if (v.le32(i) != 0) {
                runStart = -1;
                continue;
            }
            if (runStart < 0)
                runStart = at;
            if (at % 512 == 0x1FC && runStart <= at - 12) {
                if (runStart < 513)
                    return false;
                return accept(info, runStart, "dwg");
            }
        }
        pos += static_cast<int64_t>(i);
    }
    return false;
}

bool CFileCADSupport::GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out)
{
    out.clear();
    const int64_t length = static_cast<int64_t>(file.size());
    if (!file.equals(0, "AC10", 4))
        return false;
    const int64_t image = static_cast<int32_t>(file.le32(13));
    if (image == -30 || image + 30 < 0 || image + 30 >= length)
        return false;
    const uint64_t entry = static_cast<uint64_t>(image + 30);
    const uint8_t code = file.u8(entry);
    const uint32_t start = file.le32(entry + 1), size = file.le32(entry + 5);
    if ((code != 2 && code != 3) || start == 0 || size == 0 || int64_t(start) >= length ||
        int64_t(start) + size > length)
        return false;
    const uint16_t v = file.le16(start);
    const uint32_t fileSize = size + 54 + (v <= 8 ? 4u << v : 0);
    out = {'B', 'M'};
    for (const uint32_t field : {fileSize, 0u, 1078u})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(field >> (8 * i)));
    out.insert(out.end(), file.data() + start, file.data() + start + size);
    return true;
}

// SQLite

bool CFileSqlSupport::GetSignature(SignatureData& out)
{
    return signature(out, "SQLite format", 13);
}

bool CFileSqlSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    const ByteView h = cur.view(0, 100);
    if (h.empty())
        return false;
    const uint16_t field = h.be16(16);
    const int64_t page = field == 1 ? 65536 : field;
    if (page < 512 || (page & (page - 1)) != 0)
        return false;
    // The header's page count holds only while its valid-for number equals the change counter.
    const uint32_t count = h.be32(28);
    if (count != 0 && h.be32(92) == h.be32(24))
        return accept(info, page * count, "db");

    // Otherwise the pages are walked from the third: the end of the last table-leaf page before
    // the first byte that is no page type.
    int64_t end = 0;
    const int64_t limit = std::min(cur.end(), kLargestReported);
    for (int64_t at = 2 * page; at < limit; at += page) {
        uint8_t type = 0;
        if (!cur.u8(at, type) || (type != 0 && type != 2 && type != 5 && type != 10 && type != 13))
            break;
        if (type == 13)
            end = at + page;
    }
    if (end < 66)
        return false;
    return accept(info, end, "db");
}

// Outlook

bool CFileOutlookSupport::CheckHeader(platform::ByteView header)
{
    static const uint8_t kExpressStore[] = {0x9C, 0xCB, 0xCB, 0x8D, 0x13, 0x75, 0xD2, 0x11,
                                            0x91, 0x58, 0x00, 0xC0, 0x4F, 0x79, 0x56, 0xA4};
    return header.equals(0, "!BDN", 4) || header.equals(0, "\xCF\xAD\x12\xFE", 4) ||
           header.equals(0, kExpressStore, sizeof kExpressStore);
}

bool CFileOutlookSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    const ByteView h = viewedBytes(reader, 192);
    if (!h.has(0, 192))
        return false;
    if (h.u8(0) == 0xCF) {
        const int64_t size = h.le32(124);
        return size >= 128 && accept(info, size, "dbx");
    }
    if (h.u8(0) != '!')
        return false;
    // Versions 14 and 15 hold 4-byte offsets, later ones 8-byte offsets.
    if ((h.u8(10) & 0xFE) == 14) {
        const int64_t size = h.le32(168);
        return size >= 461 && accept(info, size, "pst");
    }
    const uint64_t size = h.le64(184);
    return size >= 513 && size <= uint64_t(INT64_MAX) && accept(info, static_cast<int64_t>(size), "pst");
}

// Program

bool CFileExeSupport::GetSignature(SignatureData& out)
{
    return signature(out, "MZ", 2);
}

bool CFileExeSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    const ByteView dos = cur.view(0, 64);
    if (dos.empty())
        return false;
    for (uint64_t o = 28; o < 60; o += 2)
        if ((o < 36 || o >= 40) && dos.le16(o) != 0)
            return false;
    const uint32_t pe = dos.le32(60);
    const ByteView header = cur.view(pe, 24);
    if (pe == 0 || !header.equals(0, "PE", 2))
        return false;
    const uint16_t characteristics = header.le16(22);
    if ((characteristics & 0x2000) || !(characteristics & 0x0002))
        return false;
    info.uFlags |= SUPERREC_FILEINFO::FlagExtName;
    copyName(info.szExtName, "exe");

    const uint16_t sections = header.le16(6);
    const uint32_t symbols = header.le32(12), symbolCount = header.le32(16);
    const int64_t table = int64_t(pe) + 24 + header.le16(20);
    int64_t size = 0;
    for (uint16_t i = 0; i < sections; ++i) {
        const ByteView s = cur.view(table + 40 * int64_t(i), 40);
        if (s.empty())
            break;
        const uint32_t rawSize = s.le32(16);
        if (rawSize != 0 && rawSize % 32 == 0)
            size = std::max(size, int64_t(s.le32(20)) + rawSize);
        if (const uint16_t relocations = s.le16(32))
            size = std::max(size, int64_t(s.le32(24)) + relocations);
    }
    if (symbolCount >= 1 && symbolCount <= 65535)
        size = std::max(size, int64_t(symbols) + 18 * int64_t(symbolCount));
    if (size != 0) {
        info.uFlags |= SUPERREC_FILEINFO::FlagSize;
        info.llFileSize = size;
    }
    info.uFlags |= SUPERREC_FILEINFO::FlagValid;
    info.bValid = true;
    return true;
}
