#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_support/file_office/CFileOfficeSupport.h"
#include "testsupport/HandlerFixture.h"

namespace {

using namespace testsupport;

constexpr uint32_t kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFatSector = 0xFFFFFFFD;

struct DirEntry {
    std::u16string name;
    uint8_t type = 2; // 1 storage, 2 stream, 5 root
    uint32_t start = 0, size = 0;
};

// A version-3 compound file of 512-byte sectors: sector 0 the FAT, sector 1 the directory (four
// entries), then the streams; FAT entries past `used` are free.
struct Compound {
    Bytes b = Bytes(512, 0);
    std::vector<uint32_t> fat = std::vector<uint32_t>(128, kFree);
    std::vector<DirEntry> dir;

    Compound()
    {
        const uint8_t sig[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        std::copy(sig, sig + 8, b.begin());
        setLe(b, 24, 0x3E, 2);
        setLe(b, 26, 3, 2);
        setLe(b, 28, 0xFFFE, 2);
        setLe(b, 30, 9, 2);
        setLe(b, 32, 6, 2);
        setLe(b, 44, 1, 4);    // FAT sectors
        setLe(b, 48, 1, 4);    // first directory sector
        setLe(b, 56, 4096, 4); // mini-stream cutoff
        setLe(b, 60, kEnd, 4);
        setLe(b, 68, kEnd, 4);
        for (int i = 0; i < 109; ++i)
            setLe(b, 76 + 4 * i, i == 0 ? 0 : kFree, 4);
        fat[0] = kFatSector;
        fat[1] = kEnd;
        dir.push_back({u"Root Entry", 5, kEnd, 0});
    }
    // Sector n's bytes (created as needed).
    void sector(uint32_t n, const Bytes& data)
    {
        const size_t at = 512 * (size_t(n) + 1);
        if (b.size() < at + 512)
            b.resize(at + 512, 0);
        std::copy(data.begin(), data.end(), b.begin() + static_cast<ptrdiff_t>(at));
    }
    Bytes build()
    {
        Bytes f;
        for (uint32_t e : fat)
            le32(f, e);
        sector(0, f);
        Bytes d;
        for (size_t i = 0; i < 4; ++i) {
            Bytes e(128, 0);
            if (i < dir.size()) {
                const DirEntry& x = dir[i];
                for (size_t k = 0; k < x.name.size() && k < 31; ++k)
                    setLe(e, 2 * k, x.name[k], 2);
                setLe(e, 64, 2 * (x.name.size() + 1), 2);
                e[66] = x.type;
                setLe(e, 116, x.start, 4);
                setLe(e, 120, x.size, 4);
            }
            d.insert(d.end(), e.begin(), e.end());
        }
        sector(1, d);
        return b;
    }
};

// A summary information stream whose application name (property 18) is a single-byte string, or a
// UTF-16 one.
Bytes summary(const std::string& app, bool utf16 = false)
{
    Bytes s = {0xFE, 0xFF};
    s.resize(44, 0);
    le32(s, 48); // the first section
    le32(s, 0);  // its size
    le32(s, 1);  // one property
    le32(s, 18);
    le32(s, 16); // its value, from the section
    le32(s, utf16 ? 31 : 30);
    le32(s, app.size() + 1);
    for (char c : app) {
        s.push_back(static_cast<uint8_t>(c));
        if (utf16)
            s.push_back(0);
    }
    s.resize(std::max<size_t>(s.size() + 4, 200), 0);
    return s;
}

using OfficeTest = HandlerFixture;

TEST_F(OfficeTest, HeaderRules)
{
    struct {
        uint16_t version, shift;
        uint32_t dirSectors;
        bool ok;
    } cases[] = {{3, 9, 0, true}, {3, 12, 0, false}, {4, 12, 0, false}, {4, 9, 1, false}, {5, 9, 0, false}};
    CFileOfficeSupport h;
    for (auto& c : cases) {
        Compound doc;
        doc.dir.push_back({u"WordDocument", 2, 2, 600});
        doc.fat[2] = doc.fat[3] = kEnd;
        Bytes b = doc.build();
        setLe(b, 26, c.version, 2);
        setLe(b, 30, c.shift, 2);
        setLe(b, 40, c.dirSectors, 4);
        EXPECT_EQ(reported(h, b) > 0, c.ok) << c.version << " " << c.shift;
    }
    Compound doc;
    Bytes b = doc.build();
    setLe(b, 72, 51, 4); // more DIFAT sectors than allowed
    EXPECT_EQ(reported(h, b), -1);
}

TEST_F(OfficeTest, SizeFromTheLastUsedFatEntry)
{
    Compound doc;
    for (uint32_t i = 2; i <= 9; ++i)
        doc.fat[i] = i < 9 ? i + 1 : kEnd;
    doc.dir.push_back({u"Data", 2, 2, 8 * 512});
    CFileOfficeSupport h;
    EXPECT_EQ(reported(h, doc.build()), 5632);
    EXPECT_EQ(m_ext, "ole");
    // A stream larger than the file makes it no compound file.
    doc.dir.back().size = 6000;
    EXPECT_EQ(reported(h, doc.build()), -1);
}

TEST_F(OfficeTest, EntryNamesTellTheProgram)
{
    struct Case {
        std::vector<std::u16string> names; // entries 1 to 3
        const char* ext;
    } cases[] = {
        {{u"Workbook"}, "xls"},
        {{u"Workbook", u"PowerPoint Document"}, "ppt"}, // a later name replaces an earlier one
        {{u"Scene"}, "max"},
        {{u"Version"}, "snt"},          // the second entry of its sector
        {{u"Other", u"Version"}, "ole"}, // not the second entry
        {{u"VisioDocument"}, "vsd"},
        {{u"\x05SummaryInformationX"}, "ole"},
        {{u"DgnModel"}, "dgn"},
        {{u"1", u"2"}, "db"}, // a thumbnail cache
        {{u"1", u"Catalog"}, "db"},
    };
    CFileOfficeSupport h;
    for (const Case& c : cases) {
        Compound doc;
        for (const auto& n : c.names)
            doc.dir.push_back({n, 2, 0, 0});
        EXPECT_EQ(reported(h, doc.build()), 1536); // the header, the FAT and the directory
        EXPECT_EQ(m_ext, c.ext) << c.ext;
    }
}

TEST_F(OfficeTest, SummaryInformationInTheMiniStream)
{
    struct {
        std::string app;
        bool utf16;
        const char* ext;
    } cases[] = {
        {"Microsoft Word 8.0", false, "doc"},
        {"Microsoft Excel", false, "xls"},
        {"TurboCAD for Windows", false, "tcw"},
        {"TurboCAD for Windows 21", false, "ole"}, // its length must be exact
        {"Delcam PowerSHAPE 2010", true, "psmodel"},
        {"LibreOffice", false, "ole"},
    };
    CFileOfficeSupport h;
    for (auto& c : cases) {
        // Sector 2 holds the mini stream (its first four 64-byte sectors the summary), sector 3
        // the mini FAT.
        Compound doc;
        doc.fat[2] = doc.fat[3] = kEnd;
        setLe(doc.b, 60, 3, 4);
        setLe(doc.b, 64, 1, 4);
        doc.dir[0].start = 2;
        doc.dir[0].size = 512;
        doc.dir.push_back({u"\x05SummaryInformation", 2, 0, 200});
        Bytes s = summary(c.app, c.utf16);
        s.resize(512, 0);
        doc.sector(2, s);
        Bytes miniFat;
        for (uint32_t v : {1u, 2u, 3u, kEnd})
            le32(miniFat, v);
        miniFat.resize(512, 0xFF);
        doc.sector(3, miniFat);
        EXPECT_EQ(reported(h, doc.build()), 2560) << c.app;
        EXPECT_EQ(m_ext, c.ext) << c.app;
    }
}

TEST_F(OfficeTest, TextsFoundInTheFile)
{
    struct {
        std::u16string text;
        const char* ext;
    } cases[] = {{u"WordDocument", "doc"}, {u"Book", "xls"}, {u"StarImpress", "sdd"}, {u"MSWorksDBDoc", "wdb"}};
    CFileOfficeSupport h;
    for (auto& c : cases) {
        Compound doc;
        doc.fat[2] = kEnd;
        Bytes data;
        for (char16_t ch : u"padding " + c.text)
            le16(data, ch);
        doc.sector(2, data);
        EXPECT_EQ(reported(h, doc.build()), 2048);
        EXPECT_EQ(m_ext, c.ext);
    }
}

TEST_F(OfficeTest, LoopingChainsEnd)
{
    // The directory's chain points back at itself.
    Compound doc;
    doc.fat[1] = 1;
    doc.dir.push_back({u"Workbook", 2, 0, 0});
    CFileOfficeSupport h;
    EXPECT_EQ(reported(h, doc.build()), 1536);
    EXPECT_EQ(m_ext, "xls");
}

} // namespace
