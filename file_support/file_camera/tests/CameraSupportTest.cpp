#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_support/file_camera/CFileCameraSupport.h"
#include "testsupport/HandlerFixture.h"

namespace {

using namespace testsupport;

struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};

// A TIFF file laid out by hand: directories at chosen offsets; the data they point at need not
// be there, as the walk only adds up where it ends.
struct Tiff {
    bool big;
    Bytes b;
    explicit Tiff(bool big, uint32_t ifd0 = 8) : big(big)
    {
        b = big ? Bytes{'M', 'M', 0, 0x2A} : Bytes{'I', 'I', 0x2A, 0};
        set(4, ifd0, 4);
    }
    void set(size_t at, uint64_t v, int n) { big ? setBe(b, at, v, n) : setLe(b, at, v, n); }
    Tiff& dir(uint32_t at, const std::vector<Entry>& entries, uint32_t next = 0)
    {
        set(at, entries.size(), 2);
        for (size_t i = 0; i < entries.size(); ++i) {
            const Entry& e = entries[i];
            const size_t o = at + 2 + 12 * i;
            set(o, e.tag, 2);
            set(o + 2, e.type, 2);
            set(o + 4, e.count, 4);
            // A single short sits in the first two bytes of the value field.
            set(o + 8, e.value, e.type == 3 && e.count == 1 ? 2 : 4);
        }
        set(at + 2 + 12 * entries.size(), next, 4);
        return *this;
    }
    Tiff& textAt(uint32_t at, const std::string& s)
    {
        for (size_t i = 0; i <= s.size(); ++i)
            set(at + i, i < s.size() ? uint8_t(s[i]) : 0, 1);
        return *this;
    }
    Tiff& longsAt(uint32_t at, const std::vector<uint32_t>& v)
    {
        for (size_t i = 0; i < v.size(); ++i)
            set(at + 4 * i, v[i], 4);
        return *this;
    }
};

Entry strip(uint32_t offset) { return {273, 4, 1, offset}; }
Entry stripBytes(uint32_t count) { return {279, 4, 1, count}; }
Entry make(uint32_t at, const std::string& text) { return {271, 2, uint32_t(text.size() + 1), at}; }

using CameraTest = HandlerFixture;

TEST(CameraHeader, ByteOrderMarks)
{
    CFileCameraSupport h;
    struct {
        const char* bytes;
        size_t n;
        bool ok;
    } cases[] = {{"II*\0", 4, true}, {"MM\0*", 4, true}, {"II\0*", 4, false}, {"MM*\0", 4, false}, {"II*", 3, false}};
    for (auto& c : cases)
        EXPECT_EQ(h.CheckHeader(platform::ByteView(c.bytes, c.n)), c.ok) << c.bytes;
    char name[21];
    h.GetTypeName(name);
    EXPECT_STREQ(name, "FILE_TYPE_CAMERA");
    SignatureData s{};
    EXPECT_FALSE(h.HasSignature());
    EXPECT_FALSE(h.GetSignature(s));
}

TEST_F(CameraTest, TheMakerNamesTheFormat)
{
    struct Case {
        bool big;
        std::string makeText; // empty: no Make tag
        bool dngVersion, canonMark;
        const char* ext; // nullptr: rejected
    } cases[] = {
        {false, "", false, true, "cr2"},
        {false, "Canon", true, false, "dng"},
        {false, "SONY", false, false, "sr2"},
        {false, "SONY DSC-RX100", false, false, "arw"},
        {false, "NIKON CORPORATION", false, false, "nef"},
        {false, "Canon", false, false, nullptr},
        {true, "NIKON CORPORATION", false, false, "nef"},
        {true, "PENTAX Corporation ", false, false, "pef"},
        {true, "PENTAX             ", false, false, "pef"},
        {true, "Kodak", false, false, "dcr"},
        {true, "PENTAX", false, false, nullptr},
        {true, "", false, false, nullptr},
        {false, "EPSON", false, false, nullptr}, // a scanner's TIFF
    };
    for (const Case& c : cases) {
        Tiff t(c.big, 16);
        if (c.canonMark) {
            t.set(8, 'C', 1);
            t.set(9, 'R', 1);
            t.set(10, 2, 1);
        }
        std::vector<Entry> e = {strip(1000), stripBytes(5000)};
        if (!c.makeText.empty()) {
            e.push_back(make(200, c.makeText));
            t.textAt(200, c.makeText);
        }
        if (c.dngVersion)
            e.push_back({50706, 1, 4, 0x00000401});
        t.dir(16, e);
        CFileCameraSupport h;
        EXPECT_EQ(reported(h, t.b), c.ext ? 6000 : -1) << c.makeText;
        if (c.ext) {
            EXPECT_EQ(m_ext, c.ext) << c.makeText;
        }
    }
}

TEST_F(CameraTest, TheFarthestDataSizesTheFile)
{
    struct {
        uint32_t end;
        bool reported;
    } cases[] = {{512, false}, {513, true}, {104857599, true}, {104857600, false}};
    for (auto& c : cases) {
        Tiff t(false);
        t.set(8, 'C', 1), t.set(9, 'R', 1), t.set(10, 2, 1);
        t.dir(16, {strip(100), stripBytes(c.end - 100)});
        t.set(4, 16, 4);
        CFileCameraSupport h;
        EXPECT_EQ(reported(h, t.b), c.reported ? int64_t(c.end) : -1) << c.end;
    }
}

TEST_F(CameraTest, EveryKindOfPointerCounts)
{
    // IFD0: a strip, a thumbnail pair, a long value out of line, an Exif directory holding a maker
    // note, and a sub-directory whose arrays of strips end farthest.
    Tiff t(true);
    t.textAt(400, "NIKON CORPORATION");
    t.dir(8, {make(400, "NIKON CORPORATION"), strip(1000), stripBytes(500), {513, 4, 1, 2000}, {514, 4, 1, 700},
              {330, 4, 1, 600}, {34665, 4, 1, 800}});
    t.dir(600, {{273, 4, 3, 900}, {279, 4, 3, 920}});
    t.longsAt(900, {10000, 20000, 30000}).longsAt(920, {100, 100, 4321});
    t.dir(800, {{37500, 7, 9000, 3000}}); // maker note: 3000 + 9000
    CFileCameraSupport h;
    EXPECT_EQ(reported(h, t.b), 34321);
    // The same arrays in two-byte values cannot be read as pieces.
    t.dir(600, {{273, 3, 3, 900}, {279, 3, 3, 920}});
    EXPECT_EQ(reported(h, t.b), -1);
}

TEST_F(CameraTest, ArwSubDirectoriesAreData)
{
    Tiff t(false);
    t.textAt(400, "SONY ILCE-7");
    t.dir(8, {make(400, "SONY ILCE-7"), strip(1000), stripBytes(500), {330, 4, 1, 80000}});
    CFileCameraSupport h;
    EXPECT_EQ(reported(h, t.b), 80000);
    EXPECT_EQ(m_ext, "arw");
}

TEST_F(CameraTest, BrokenNestedDirectoriesRejectTheFile)
{
    // An Exif entry of type 13 counts as offset 0, whose walk fails.
    Tiff t(false);
    t.set(8, 'C', 1), t.set(9, 'R', 1), t.set(10, 2, 1);
    t.set(4, 16, 4);
    t.dir(16, {strip(1000), stripBytes(5000), {34665, 13, 1, 800}});
    CFileCameraSupport h;
    EXPECT_EQ(reported(h, t.b), -1);
    // An empty nested directory fails it too; an empty link in the chain only ends the chain.
    t.dir(16, {strip(1000), stripBytes(5000), {34665, 4, 1, 800}});
    t.set(800, 0, 2);
    EXPECT_EQ(reported(h, t.b), -1);
    t.dir(16, {strip(1000), stripBytes(5000)}, 800);
    EXPECT_EQ(reported(h, t.b), 6000);
}

TEST_F(CameraTest, ChainsEndAfterSixteenLinks)
{
    Tiff t(false);
    t.set(8, 'C', 1), t.set(9, 'R', 1), t.set(10, 2, 1);
    t.set(4, 16, 4);
    for (uint32_t i = 0; i < 20; ++i)
        t.dir(16 + 64 * i, {strip(10000 + 1000 * i), stripBytes(1000)}, i + 1 < 20 ? 16 + 64 * (i + 1) : 0);
    CFileCameraSupport h;
    EXPECT_EQ(reported(h, t.b), 10000 + 1000 * 16 + 1000); // IFD0 and sixteen links
}

TEST_F(CameraTest, FanOutOfSubDirectoriesIsBounded)
{
    // Four levels of directories, each listing the next 32 times in each of 600 sub-directory
    // arrays, over a leaf with a strip: walked in full, that is 19,200^4 directories.
    Tiff t(false);
    t.set(8, 'C', 1), t.set(9, 'R', 1), t.set(10, 2, 1);
    t.set(4, 16, 4);
    const uint32_t level[] = {16, 8016, 16016, 24016, 32016};
    auto tree = [&](uint32_t entries, uint32_t fanOut) {
        for (int i = 0; i < 4; ++i) {
            const uint32_t array = level[i] + 7300;
            t.dir(level[i], std::vector<Entry>(entries, Entry{330, 4, fanOut, array}));
            t.longsAt(array, std::vector<uint32_t>(fanOut, level[i + 1]));
        }
        t.dir(level[4], {strip(40000), stripBytes(1000)});
        return t.b;
    };
    CFileCameraSupport h;
    EXPECT_EQ(reported(h, tree(2, 2)), 41000); // 4^4 directories are walked
    EXPECT_EQ(reported(h, tree(600, 32)), -1);
}

} // namespace
