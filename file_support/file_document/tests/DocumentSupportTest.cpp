#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_support/file_document/DocumentSupport.h"
#include "testsupport/HandlerFixture.h"

namespace {

using namespace testsupport;

using DocumentTest = HandlerFixture;

Bytes pdf(const std::string& head, size_t bodyBytes, const std::string& tail)
{
    Bytes b;
    text(b, head.c_str());
    b.resize(b.size() + bodyBytes, 'q');
    text(b, tail.c_str());
    return b;
}

TEST_F(DocumentTest, PdfLength)
{
    CFilePDFSupport h;
    constexpr int64_t kWhole = 0; // the file through the line feed after its end marker
    struct {
        std::string head;
        size_t body;
        std::string tail;
        int64_t size; // -1: answered without validity
    } cases[] = {
        {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 9000, "trailer\n%%EOF\n", kWhole},
        {"%PDF-1.4\n", 9000, "%%EOF\r\n", kWhole},
        {"%PDF-1.4\n", 3000, "%%EOF\n", -1}, // 4,096 bytes or less
        {"%PDF-1.4\n", 9000, "no end marker", -1},
        {"%PDF-1.5\n1 0 obj\n<< /Linearized 1 /L 123456 /H [ 1 2 ] >>\n", 600, "", 123456},
        {"%PDF-1.5\n1 0 obj\n<< /Linearized 1 /L 4000 >>\n", 600, "%%EOF\n", -1},
        {"%PDF-1.5\n1 0 obj\n<< /Linearized 1 >> /L 9999\n", 6000, "%%EOF\n", kWhole},
    };
    for (auto& c : cases) {
        const Bytes file = pdf(c.head, c.body, c.tail);
        image(file);
        SUPERREC_FILEINFO info;
        ASSERT_TRUE(analyse(h, info)) << c.head;
        const bool valid = (info.uFlags & SUPERREC_FILEINFO::FlagValid) && info.bValid;
        EXPECT_EQ(valid ? info.llFileSize : -1, c.size == kWhole ? int64_t(file.size()) : c.size) << c.head << c.tail;
        EXPECT_STREQ(info.szExtName, "pdf");
        EXPECT_TRUE(info.uFlags & SUPERREC_FILEINFO::FlagInfo);
    }
    SUPERREC_FILEINFO info;
    image(pdf("%PDF-1.6\n", 9000, "%%EOF\n"));
    ASSERT_TRUE(analyse(h, info));
    EXPECT_STREQ(info.szInfo, "version:1.6");
    image(pdf("%PDF-1.6\n<</Illustrator 17>>", 9000, "%%EOF\n"));
    ASSERT_TRUE(analyse(h, info));
    EXPECT_STREQ(info.szExtName, "ai");
    image(pdf("%PDF-1\x01", 9000, "%%EOF\n"));
    EXPECT_FALSE(analyse(h, info));
}

// A drawing of length bytes (a multiple of 4) without zero words, whose preview directory names a
// bitmap of the given bytes.
Bytes drawing(size_t length, const Bytes& dib, uint8_t code = 2)
{
    Bytes b(length, 0x5A);
    const char* head = "AC1015";
    std::copy(head, head + 6, b.begin());
    const uint32_t image = 0x80, start = 0x100;
    setLe(b, 13, image, 4);
    b[image + 30] = code;
    setLe(b, image + 31, start, 4);
    setLe(b, image + 35, dib.size(), 4);
    std::copy(dib.begin(), dib.end(), b.begin() + start);
    return b;
}

TEST_F(DocumentTest, DrawingEndsWhereZeroPaddingFillsASector)
{
    CFileCADSupport h;
    const Bytes dib(400, 0x21);
    EXPECT_EQ(reported(h, drawing(9000, dib)), 9000);
    EXPECT_EQ(m_ext, "dwg");
    // Ending after a sector's offset 0x1F0, the run reaches into the next sector.
    EXPECT_EQ(reported(h, drawing(512 * 20 + 0x1F8, dib)), 512 * 20 + 0x1F8);
    // Zeros inside the drawing that do not reach the end of a sector do not end it.
    Bytes holes = drawing(9000, dib);
    std::fill(holes.begin() + 2048 + 0x1F0, holes.begin() + 2048 + 0x1F8, 0);
    EXPECT_EQ(reported(h, holes), 9000);
    Bytes early = drawing(9000, dib);
    std::fill(early.begin() + 200, early.begin() + 512, 0);
    EXPECT_EQ(reported(h, early), -1); // ended at 200: too small
}

TEST_F(DocumentTest, DrawingPreviewBitmap)
{
    CFileCADSupport h;
    Bytes dib;
    le32(dib, 40);
    dib.resize(40 + 1024 + 64, 0x33);
    const Bytes d = drawing(9000, dib);
    Bytes bmp;
    ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(d.data(), d.size()), bmp));
    ASSERT_EQ(bmp.size(), 14 + dib.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(platform::ByteView(bmp.data(), bmp.size()).le32(2), dib.size() + 54);
    EXPECT_EQ(platform::ByteView(bmp.data(), bmp.size()).le32(10), 1078u);
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), bmp.begin() + 14));
    struct {
        Bytes file;
    } refused[] = {{drawing(9000, dib, 5)}, {Bytes(d.begin(), d.begin() + 600)}};
    for (auto& r : refused)
        EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(r.file.data(), r.file.size()), bmp));
    Bytes negative = d;
    setLe(negative, 13, uint32_t(-100), 4);
    EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(negative.data(), negative.size()), bmp));
}

// An SQLite header: page size field, change counter, page count and its valid-for number.
Bytes sqlite(uint16_t pageField, uint32_t pages, uint32_t counter = 7, uint32_t validFor = 7)
{
    Bytes b;
    text(b, "SQLite format 3");
    b.push_back(0);
    be16(b, pageField);
    b.resize(24, 1);
    be32(b, counter);
    be32(b, pages);
    b.resize(92, 0);
    be32(b, validFor);
    be32(b, 3037002);
    return b;
}

TEST_F(DocumentTest, SqlitePageCount)
{
    CFileSqlSupport h;
    EXPECT_EQ(reported(h, sqlite(4096, 10)), 40960);
    EXPECT_EQ(m_ext, "db");
    EXPECT_EQ(reported(h, sqlite(1, 3)), 196608);
    EXPECT_EQ(reported(h, sqlite(1000, 10)), -1);
    EXPECT_EQ(reported(h, sqlite(256, 10)), -1);
}

TEST_F(DocumentTest, SqlitePagesAreWalkedWhenTheCountIsStale)
{
    // Pages 3 to 6: an interior table page, two table leaves, an index leaf; then bytes that
    // begin no page.
    const size_t page = 1024;
    Bytes db = sqlite(1024, 2, 7, 5);
    db.resize(page * 7, 0);
    db[2 * page] = 5;
    db[3 * page] = 13;
    db[4 * page] = 13;
    db[5 * page] = 10;
    db[6 * page] = 0x77;
    CFileSqlSupport h;
    EXPECT_EQ(reported(h, db), int64_t(5 * page)); // the end of the last table leaf
    Bytes none = sqlite(1024, 0);
    none.resize(page * 3, 0);
    none[2 * page] = 0x77;
    EXPECT_EQ(reported(h, none), -1);
}

TEST_F(DocumentTest, OutlookFolders)
{
    CFileOutlookSupport h;
    auto pst = [](uint16_t version, uint64_t eof) {
        Bytes b = {'!', 'B', 'D', 'N', 0, 0, 0, 0, 'S', 'M'};
        le16(b, version);
        b.resize(512, 0);
        if ((version & 0xFE) == 14)
            setLe(b, 168, eof, 4);
        else
            setLe(b, 184, eof, 8);
        return b;
    };
    EXPECT_TRUE(h.CheckHeader(platform::ByteView("!BDN", 4)));
    EXPECT_EQ(reported(h, pst(14, 271360)), 271360);
    EXPECT_EQ(m_ext, "pst");
    EXPECT_EQ(reported(h, pst(15, 460)), -1);
    EXPECT_EQ(reported(h, pst(23, 9000000000)), 9000000000);
    EXPECT_EQ(reported(h, pst(23, 512)), -1);
    Bytes dbx = {0xCF, 0xAD, 0x12, 0xFE};
    dbx.resize(512, 0);
    setLe(dbx, 124, 65536, 4);
    EXPECT_TRUE(h.CheckHeader(platform::ByteView(dbx.data(), dbx.size())));
    EXPECT_EQ(reported(h, dbx), 65536);
    EXPECT_EQ(m_ext, "dbx");
    const uint8_t store[] = {0x9C, 0xCB, 0xCB, 0x8D, 0x13, 0x75, 0xD2, 0x11, 0x91, 0x58, 0x00, 0xC0, 0x4F, 0x79, 0x56, 0xA4};
    EXPECT_TRUE(h.CheckHeader(platform::ByteView(store, sizeof store)));
    EXPECT_EQ(reported(h, Bytes(store, store + sizeof store)), -1);
}

// A program: DOS header, PE header, one optional header of 224 bytes and its sections.
Bytes program(uint16_t characteristics, const std::vector<std::pair<uint32_t, uint32_t>>& sections)
{
    Bytes b = {'M', 'Z'};
    b.resize(60, 0);
    le32(b, 128);
    b.resize(128, 0);
    text(b, "PE");
    put(b, {0, 0});
    le16(b, 0x8664);
    le16(b, sections.size());
    le32(b, 0);
    le32(b, 0); // symbols
    le32(b, 0);
    le16(b, 224);
    le16(b, characteristics);
    b.resize(b.size() + 224, 0);
    for (const auto& [offset, size] : sections) {
        const size_t at = b.size();
        b.resize(at + 40, 0);
        setLe(b, at + 16, size, 4);
        setLe(b, at + 20, offset, 4);
    }
    return b;
}

TEST_F(DocumentTest, ProgramsAreSizedByTheirSections)
{
    CFileExeSupport h;
    EXPECT_EQ(reported(h, program(0x0102, {{0x400, 0x1000}, {0x1400, 1536000 - 0x1400}})), 1536000);
    EXPECT_EQ(m_ext, "exe");
    EXPECT_EQ(reported(h, program(0x2102, {{0x400, 0x1000}})), -1); // a library
    EXPECT_EQ(reported(h, program(0x0100, {{0x400, 0x1000}})), -1); // not executable
    // Raw sizes that are no multiple of 32 do not count.
    SUPERREC_FILEINFO info;
    image(program(0x0102, {{0x400, 0x1001}}));
    ASSERT_TRUE(analyse(h, info));
    EXPECT_FALSE(info.uFlags & SUPERREC_FILEINFO::FlagSize);
    EXPECT_TRUE(info.bValid);
    Bytes reserved = program(0x0102, {{0x400, 0x1000}});
    reserved[44] = 1;
    EXPECT_EQ(reported(h, reserved), -1);
}

} // namespace
