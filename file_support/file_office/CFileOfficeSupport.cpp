// Compound documents: the header, the sector allocation table (FAT), the directory's entry names,
// the summary information's application name and a search for the writers' texts.
#include "file_support/file_office/CFileOfficeSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "file_support/common/ReaderCursor.h"

namespace {

using platform::ByteView;

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFree = 0xFFFFFFFF;
constexpr uint32_t kLastSectorNumber = 0xFFFFFFFD; // numbers above it are markers
constexpr int64_t kEntryBytes = 128;
constexpr int64_t kMiniSector = 64;
constexpr uint32_t kMinSummary = 48, kMaxSummary = 1048576;

// The stored name of a directory entry equals text (ASCII, optionally after a 0x05 unit) as a
// whole UTF-16 name with its terminating zero.
bool nameIs(ByteView entry, const char* text, bool prefix05 = false, bool prefixOnly = false)
{
    const size_t len = std::strlen(text);
    const uint64_t units = len + (prefix05 ? 1 : 0);
    const uint16_t nameBytes = entry.le16(64);
    if (prefixOnly ? nameBytes < 2 * (units + 1) : nameBytes != 2 * (units + 1))
        return false;
    if (nameBytes > 64)
        return false;
    uint64_t at = 0;
    if (prefix05 && entry.le16(at++ * 2) != 0x05)
        return false;
    for (size_t i = 0; i < len; ++i, ++at)
        if (entry.le16(at * 2) != static_cast<uint8_t>(text[i]))
            return false;
    return prefixOnly || entry.le16(at * 2) == 0;
}

// The names that tell the writing program. Rows asked only of a sector's second entry, only
// while nothing is chosen, or not in the quick second pass, say so.
enum class Where { Any, SecondEntry, WhileUnset };
struct NameRule {
    const char* name;
    const char* ext; // nullptr: the summary information decides
    Where where;
    bool quickPass;
    bool prefix05;
};
const NameRule kNameRules[] = {
    {"Scene", "max", Where::Any, true, false},
    {"Licom", "amb", Where::Any, true, false},
    {"doc.det", "psmodel", Where::SecondEntry, false, false},
    {"Version", "snt", Where::SecondEntry, false, false},
    {"Workbook", "xls", Where::WhileUnset, true, false},
    {"CONTENTS", "wps", Where::Any, true, false},
    {"PageMaker", "p65", Where::Any, true, false},
    {"JNBVersion", "jnb", Where::Any, true, false},
    {"ImagesStore", "albm", Where::Any, true, false},
    {"WksSSWorkBook", "xlr", Where::Any, true, false},
    {"VisioDocument", "vsd", Where::Any, true, false},
    {"swXmlContents", "sld", Where::Any, true, false},
    {"manifest.camxml", "camrec", Where::Any, false, false},
    {"StarCalcDocument", "sdc", Where::Any, true, false},
    {"StarDrawDocument3", "sda", Where::Any, true, false},
    {"file_COMPANY_FILE", "qbb", Where::Any, false, false},
    {"NativeContent_MAIN", "qpw", Where::Any, true, false},
    {"StarWriterDocument", "sdw", Where::Any, true, false},
    {"PowerPoint Document", "ppt", Where::Any, true, false},
    {"__nameid_version1.0", "msg", Where::Any, true, false},
    {"ISolidWorksInformation", "sld", Where::Any, true, false},
    {"WilcomDesignInformationDDD", "emb", Where::Any, true, true},
    {"SummaryInformation", nullptr, Where::Any, false, true},
};

const NameRule* ruleFor(ByteView entry, bool quick)
{
    for (const NameRule& r : kNameRules)
        if ((!quick || r.quickPass) && nameIs(entry, r.name, r.prefix05))
            return &r;
    return nullptr;
}

// The application name of the summary information: single-byte texts by their beginning and
// length field, UTF-16 texts by their beginning.
struct AppNameRule {
    const char* text;
    uint32_t minLength;
    bool exact;
    const char* ext;
};
const AppNameRule kAppNames[] = {
    {"MicroStation", 12, false, "dgn"},          {"Microsoft Word", 14, false, "doc"},
    {"Microsoft Excel", 15, false, "xls"},       {"Microsoft PowerPoint", 20, false, "ppt"},
    {"Microsoft Office Word", 21, false, "doc"}, {"TurboCAD pour Windows", 22, true, "tcw"},
    {"TurboCAD for Windows", 21, true, "tcw"},
};

// The texts searched for, in this order, when no name decided.
const std::pair<const char*, const char*> kTexts[] = {
    {"WordDocument", "doc"},        {"Workbook", "xls"},       {"Book", "xls"},
    {"Worksheet", "xls"},           {"Calc", "xls"},           {"Power", "ppt"},
    {"StarDraw", "sda"},            {"StarCalc", "sdc"},       {"StarImpress", "sdd"},
    {"AccessObjSiteData", "mdb"},   {"Visio", "vsd"},          {"SfxDocument", "sdw"},
    {"CPicPage", "fla"},            {"Microsoft Publisher", "pub"}, {"Microsoft Works Database", "wdb"},
    {"MSWorksDBDoc", "wdb"},        {"MetaStock", "mws"},
};

std::vector<uint8_t> utf16(const char* text)
{
    std::vector<uint8_t> out;
    for (const char* c = text; *c; ++c) {
        out.push_back(static_cast<uint8_t>(*c));
        out.push_back(0);
    }
    return out;
}

class Compound {
public:
    Compound(ReaderCursor& cur, ByteView header)
        : m_cur(cur),
          m_shift(header.le16(30)),
          m_sector(int64_t(1) << m_shift),
          m_fatSectors(header.le32(44)),
          m_firstDir(header.le32(48)),
          m_cutoff(header.le32(56)),
          m_firstMiniFat(header.le32(60)),
          m_miniFatCount(header.le32(64)),
          m_firstDifat(header.le32(68)),
          m_difatCount(header.le32(72)),
          m_firstFat(header.le32(76)),
          m_reach(cur.inMemory() ? cur.windowSize() : cur.windowSize() / 2)
    {
        for (int i = 0; i < 109; ++i)
            m_fatList.push_back(header.le32(76 + 4 * uint64_t(i)));
    }

    bool loadFat();
    int64_t size() const;
    bool directoryFits(int64_t size);
    // The extensions these choose are static texts; "" when a pass decides nothing.
    const char* firstPass();
    const char* quickPass();
    const char* textSearch(int64_t size);

private:
    // Sector n, as far as it lies within the bytes guaranteed from the hit; empty when it cannot
    // be read.
    ByteView sector(uint32_t n)
    {
        const int64_t off = (int64_t(n) + 1) * m_sector;
        if (off == 0 || off > m_reach)
            return {};
        return m_cur.view(off, m_sector);
    }
    uint32_t entries() const { return static_cast<uint32_t>(m_fat.size()); }
    // Chains longer than the sectors that can be read revisit sectors: they are cut there.
    uint64_t chainLimit() const { return std::min<uint64_t>(entries(), uint64_t(m_reach / m_sector) + 1); }
    // Appends up to maxSectors sectors of the chain from start; false when it leaves the table
    // (before an end mark, when endOk) or a sector cannot be read.
    bool readChain(uint32_t start, uint64_t maxSectors, bool endOk, std::vector<uint8_t>& out);
    // The summary information's application name: "" keeps the sub-type, "-" clears it.
    const char* summary(ByteView entry);

    ReaderCursor& m_cur;
    uint32_t m_shift;
    int64_t m_sector;
    uint32_t m_fatSectors, m_firstDir, m_cutoff, m_firstMiniFat, m_miniFatCount, m_firstDifat, m_difatCount;
    uint32_t m_firstFat;
    int64_t m_reach;
    std::vector<uint32_t> m_fatList;
    std::vector<uint32_t> m_fat;
    uint32_t m_rootStart = kEndOfChain, m_rootSize = 0;
};

bool Compound::loadFat()
{
    if (int64_t(m_fatSectors) * m_sector > CFileOfficeSupport::kMaxFatBytes)
        return false;
    const uint64_t perDifat = uint64_t(m_sector / 4 - 1);
    uint32_t difat = m_firstDifat;
    for (uint32_t k = 0; k < m_difatCount && difat <= kLastSectorNumber; ++k) {
        const ByteView s = sector(difat);
        if (s.empty())
            return false;
        for (uint64_t j = 0; j < perDifat; ++j)
            m_fatList.push_back(s.le32(4 * j));
        difat = s.le32(static_cast<uint64_t>(m_sector - 4));
    }
    if (m_fatList.size() < m_fatSectors)
        return false;
    m_fat.reserve(static_cast<size_t>(m_fatSectors * (m_sector / 4)));
    for (uint32_t i = 0; i < m_fatSectors; ++i) {
        const ByteView s = sector(m_fatList[i]);
        if (s.empty())
            return false;
        for (uint64_t j = 0; j < uint64_t(m_sector / 4); ++j)
            m_fat.push_back(s.le32(4 * j));
    }
    return true;
}

int64_t Compound::size() const
{
    int64_t last = static_cast<int64_t>(m_fat.size()) - 1;
    while (last >= 0 && m_fat[static_cast<size_t>(last)] == kFree)
        --last;
    return (last + 2) * m_sector;
}

bool Compound::directoryFits(int64_t size)
{
    uint32_t n = m_firstDir;
    for (uint64_t steps = 0; n != kEndOfChain && n < entries() && steps < chainLimit(); ++steps) {
        const ByteView s = sector(n);
        if (s.empty())
            return false;
        for (int64_t e = 0; e + kEntryBytes <= m_sector; e += kEntryBytes) {
            const ByteView entry = s.sub(static_cast<uint64_t>(e), kEntryBytes);
            if (entry.u8(66) == 0)
                break;
            const uint32_t start = entry.le32(116), length = entry.le32(120);
            if (start == 0 || length == 0)
                continue;
            if (int64_t(length) > size || (start > entries() && length >= m_cutoff))
                return false;
        }
        n = m_fat[n];
    }
    return true;
}

bool Compound::readChain(uint32_t start, uint64_t maxSectors, bool endOk, std::vector<uint8_t>& out)
{
    uint32_t n = start;
    for (uint64_t k = 0; k < maxSectors; ++k) {
        if (endOk && n == kEndOfChain)
            return true;
        if (n >= entries())
            return false;
        const ByteView s = sector(n);
        if (s.empty())
            return false;
        out.insert(out.end(), s.data(), s.data() + s.size());
        n = m_fat[n];
    }
    return true;
}

const char* Compound::summary(ByteView entry)
{
    const uint32_t start = entry.le32(116), length = entry.le32(120);
    if (length < kMinSummary || length > kMaxSummary)
        return "";
    std::vector<uint8_t> stream;
    const uint64_t sectorsFor = (uint64_t(length) + uint64_t(m_sector) - 1) / uint64_t(m_sector);
    if (length < m_cutoff) {
        // In the mini stream: the root entry's chain, its 64-byte sectors chained by the mini FAT.
        if (m_rootSize < 1 || m_rootSize >= kMaxSummary)
            return "";
        std::vector<uint8_t> mini, miniFatBytes;
        const uint64_t miniSectors = (uint64_t(m_rootSize) + uint64_t(m_sector) - 1) / uint64_t(m_sector);
        if (!readChain(m_rootStart, miniSectors, false, mini))
            return "";
        mini.resize(m_rootSize);
        // At most the sectors that can chain every mini sector of the mini stream.
        const uint64_t needed = (uint64_t(m_rootSize) / kMiniSector * 4 + uint64_t(m_sector)) / uint64_t(m_sector) + 1;
        if (!readChain(m_firstMiniFat, std::min<uint64_t>(m_miniFatCount, needed), true, miniFatBytes))
            return "";
        const ByteView miniFat(miniFatBytes.data(), miniFatBytes.size());
        uint32_t m = start;
        while (stream.size() < length) {
            const uint64_t at = uint64_t(m) * kMiniSector;
            if (!miniFat.has(4 * uint64_t(m), 4) || at + kMiniSector > mini.size())
                return "";
            stream.insert(stream.end(), mini.begin() + static_cast<ptrdiff_t>(at),
                          mini.begin() + static_cast<ptrdiff_t>(at + kMiniSector));
            m = miniFat.le32(4 * uint64_t(m));
        }
    } else if (!readChain(start, sectorsFor, false, stream)) {
        return "";
    }
    stream.resize(length);

    const ByteView p(stream.data(), stream.size());
    if (p.le16(0) != 0xFFFE)
        return "";
    const uint32_t section = p.le32(44);
    if (!p.has(section, 8))
        return "";
    const uint32_t count = p.le32(uint64_t(section) + 4);
    for (uint64_t i = 0; i < count && p.has(uint64_t(section) + 8 + 8 * i, 8); ++i) {
        const uint64_t pair = uint64_t(section) + 8 + 8 * i;
        if (p.le32(pair) != 18)
            continue;
        const uint64_t value = uint64_t(section) + p.le32(pair + 4);
        if (!p.has(value, 8))
            return "";
        const uint32_t type = p.le32(value), n = p.le32(value + 4);
        if (type == 30) {
            if (!p.has(value + 8, n))
                return "";
            for (const AppNameRule& r : kAppNames) {
                const size_t len = std::strlen(r.text);
                if ((r.exact ? n == r.minLength : n >= r.minLength) && p.equals(value + 8, r.text, len))
                    return r.ext;
            }
            return "";
        }
        if (type == 31) {
            if (!p.has(value + 8, 2 * uint64_t(n)))
                return "";
            const std::vector<uint8_t> delcam = utf16("Delcam PowerSHAPE");
            if (n >= 17 && p.equals(value + 8, delcam.data(), delcam.size()))
                return "psmodel";
            return "-";
        }
        return "";
    }
    return "";
}

const char* Compound::firstPass()
{
    const char* sub = "";
    uint32_t n = m_firstDir;
    for (uint64_t steps = 0; n != kEndOfChain && n < entries() && steps < chainLimit(); ++steps) {
        const ByteView s = sector(n);
        if (s.empty())
            break;
        if (steps == 0) {
            m_rootStart = s.le32(116);
            m_rootSize = s.le32(120);
        }
        for (int64_t e = 0; e + kEntryBytes <= m_sector && m_shift >= 7; e += kEntryBytes) {
            const ByteView entry = s.sub(static_cast<uint64_t>(e), kEntryBytes);
            if (entry.u8(66) == 0)
                continue;
            const bool second = e == kEntryBytes;
            if (const NameRule* r = ruleFor(entry, false)) {
                if ((r->where == Where::SecondEntry && !second) || (r->where == Where::WhileUnset && *sub))
                    continue;
                if (r->ext) {
                    sub = r->ext;
                } else {
                    const char* app = summary(entry);
                    if (std::strcmp(app, "-") == 0)
                        sub = "";
                    else if (*app)
                        sub = app;
                }
            } else if (second && nameIs(entry, "Dgn", false, true)) {
                sub = "dgn";
            }
        }
        n = m_fat[n];
    }
    return sub;
}

const char* Compound::quickPass()
{
    // Within the bytes guaranteed from the hit, the FAT taken as the contiguous bytes of its first
    // sector.
    const int64_t limit = std::min<int64_t>(m_cur.firstAvailable(), m_cur.windowSize() - 512);
    const uint64_t fatAt = (uint64_t(m_firstFat) + 1) * uint64_t(m_sector);
    uint32_t n = m_firstDir;
    for (uint64_t steps = 0; n != kEndOfChain && steps < uint64_t(std::max<int64_t>(limit, 0) / m_sector) + 1; ++steps) {
        const int64_t at = (int64_t(n) + 1) * m_sector;
        if (at + m_sector > limit)
            return "";
        const ByteView s = m_cur.view(at, m_sector);
        bool workbook = false;
        for (int i = 0; i < 4; ++i) {
            const ByteView entry = s.sub(uint64_t(i) * kEntryBytes, kEntryBytes);
            if (entry.empty() || entry.u8(66) == 0)
                break;
            if (const NameRule* r = ruleFor(entry, true)) {
                if (r->where == Where::WhileUnset)
                    workbook = true;
                else if (r->where != Where::SecondEntry || i == 1)
                    return r->ext;
            } else if (i == 1 && nameIs(entry, "Dgn", false, true)) {
                return "dgn";
            }
            if (i == 2 && nameIs(s.sub(kEntryBytes, kEntryBytes), "1") &&
                (nameIs(entry, "2") || nameIs(entry, "Catalog", false, true)))
                return "db";
        }
        if (workbook)
            return "xls";
        const uint64_t link = fatAt + 4 * uint64_t(n);
        if (link + 4 > uint64_t(limit))
            return "";
        n = m_cur.view(static_cast<int64_t>(link), 4).le32(0);
    }
    return "";
}

const char* Compound::textSearch(int64_t size)
{
    const ByteView hit = m_cur.view(0, std::min<int64_t>({m_cur.firstAvailable(), size, m_cur.windowSize()}));
    for (const auto& [text, ext] : kTexts) {
        const std::vector<uint8_t> pattern = utf16(text);
        if (hit.find(pattern.data(), pattern.size()) >= 0)
            return ext;
    }
    return "ole";
}

} // namespace

bool CFileOfficeSupport::GetSignature(SignatureData& out)
{
    static const unsigned char sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return signature(out, sig, sizeof sig);
}

bool CFileOfficeSupport::HeaderValid(ByteView h)
{
    if (!h.has(0, 512) || h.le16(28) != 0xFFFE)
        return false;
    const uint16_t version = h.le16(26), shift = h.le16(30);
    const uint32_t dirSectors = h.le32(40), fatSectors = h.le32(44), difatSectors = h.le32(72);
    if (!(version == 3 && shift == 9 && dirSectors == 0) && !(version == 4 && shift == 12 && dirSectors != 0))
        return false;
    const uint64_t sector = uint64_t(1) << shift;
    return h.le16(32) == 6 && h.le16(34) == 0 && h.le32(36) == 0 && fatSectors != 0 && difatSectors <= 50 &&
           fatSectors <= uint64_t(difatSectors) * (sector - 1) + 109;
}

bool CFileOfficeSupport::Examine(ReaderCursor& cur, int64_t& size, const char*& ext)
{
    const ByteView h = cur.view(0, 512);
    if (!HeaderValid(h))
        return false;
    // The header is copied: reading sectors moves the view.
    uint8_t header[512];
    std::memcpy(header, h.data(), sizeof header);
    Compound doc(cur, ByteView(header, sizeof header));
    if (!doc.loadFat())
        return false;
    size = doc.size();
    if (!doc.directoryFits(size) || size <= 0)
        return false;
    ext = doc.firstPass();
    if (!*ext)
        ext = doc.quickPass();
    if (!*ext)
        ext = doc.textSearch(size);
    return true;
}

bool CFileOfficeSupport::AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info)
{
    ReaderCursor cur(reader);
    int64_t size = 0;
    const char* ext = nullptr;
    return Examine(cur, size, ext) && accept(info, size, ext);
}
