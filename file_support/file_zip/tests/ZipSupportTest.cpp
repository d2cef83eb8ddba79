#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_support/file_zip/CFileZipSupport.h"
#include "testsupport/HandlerFixture.h"

namespace {

using namespace testsupport;

struct ZipEntry {
    std::string name;
    Bytes data;
    bool streamed = false; // sizes in a data descriptor after the data
};

struct ZipOptions {
    bool zip64 = false;       // ZIP64 end record and locator before the end record
    bool central = true;      // central directory and end record at all
    bool descriptors = true;  // data descriptors after streamed entries
    std::string comment;
};

// A ZIP archive of stored entries, laid out as APPNOTE describes.
Bytes zip(const std::vector<ZipEntry>& entries, const ZipOptions& o = {})
{
    Bytes b, cd;
    for (const ZipEntry& e : entries) {
        const uint32_t offset = static_cast<uint32_t>(b.size());
        const uint32_t crc = crc32Of(e.data.data(), e.data.size());
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        le32(b, 0x04034b50);
        le16(b, 20);
        le16(b, e.streamed ? 8 : 0);
        le16(b, 0);
        le32(b, 0);
        le32(b, e.streamed ? 0 : crc);
        le32(b, e.streamed ? 0 : size);
        le32(b, e.streamed ? 0 : size);
        le16(b, e.name.size());
        le16(b, 0);
        text(b, e.name.c_str());
        b.insert(b.end(), e.data.begin(), e.data.end());
        if (e.streamed && o.descriptors) {
            le32(b, 0x08074b50);
            le32(b, crc);
            le32(b, size);
            le32(b, size);
        }
        le32(cd, 0x02014b50);
        le16(cd, 20);
        le16(cd, 20);
        le16(cd, e.streamed ? 8 : 0);
        le16(cd, 0);
        le32(cd, 0);
        le32(cd, crc);
        le32(cd, size);
        le32(cd, size);
        le16(cd, e.name.size());
        le16(cd, 0);
        le16(cd, 0);
        le16(cd, 0);
        le16(cd, 0);
        le32(cd, 0);
        le32(cd, offset);
        text(cd, e.name.c_str());
    }
    if (!o.central)
        return b;
    const uint64_t cdOffset = b.size();
    b.insert(b.end(), cd.begin(), cd.end());
    if (o.zip64) {
        const uint64_t at = b.size();
        le32(b, 0x06064b50);
        le64(b, 44);
        le16(b, 45);
        le16(b, 45);
        le32(b, 0);
        le32(b, 0);
        le64(b, entries.size());
        le64(b, entries.size());
        le64(b, cd.size());
        le64(b, cdOffset);
        le32(b, 0x07064b50);
        le32(b, 0);
        le64(b, at);
        le32(b, 1);
    }
    le32(b, 0x06054b50);
    le16(b, 0);
    le16(b, 0);
    le16(b, o.zip64 ? 0xFFFF : entries.size());
    le16(b, o.zip64 ? 0xFFFF : entries.size());
    le32(b, o.zip64 ? 0xFFFFFFFF : cd.size());
    le32(b, o.zip64 ? 0xFFFFFFFF : cdOffset);
    le16(b, o.comment.size());
    text(b, o.comment.c_str());
    return b;
}

Bytes data(size_t n, uint8_t fill = 'x') { return Bytes(n, fill); }

using ZipTest = HandlerFixture;

TEST_F(ZipTest, RecordsAddUpToTheEndRecord)
{
    CFileZipSupport h;
    const Bytes two = zip({{"a.txt", data(1000)}, {"b.txt", data(2000)}});
    EXPECT_EQ(two.size(), (30 + 5 + 1000) + (30 + 5 + 2000) + 2 * (46 + 5) + 22u);
    EXPECT_EQ(reported(h, two), int64_t(two.size()));
    EXPECT_EQ(m_ext, "zip");
    const Bytes commented = zip({{"a.txt", data(1000)}}, {false, true, true, "a comment"});
    EXPECT_EQ(reported(h, commented), int64_t(commented.size()));
    // A walk into bytes that are no record yields no size.
    Bytes broken = two;
    broken[30 + 5 + 1000] = 'Q';
    EXPECT_EQ(reported(h, broken), -1);
}

TEST_F(ZipTest, CentralNamesBeforeTheFirstEntry)
{
    struct Case {
        std::vector<std::string> names;
        const char* ext;
    } cases[] = {
        {{"[Content_Types].xml", "_rels/.rels", "word/document.xml", "xl/x.xml"}, "docx"},
        {{"[Content_Types].xml", "xl/workbook.xml"}, "xlsx"},
        {{"[Content_Types].xml", "ppt/presentation.xml"}, "pptx"},
        {{"META-INF/MANIFEST.MF", "com/Main.class"}, "jar"},
        {{"user.json", "pages/p.json"}, "sketch"},
        {{"Home", "x"}, "sh3d"},
        {{"Song.xml"}, "xrns"},
        {{"notes.txt"}, "zip"},
    };
    CFileZipSupport h;
    for (const Case& c : cases) {
        std::vector<ZipEntry> e;
        for (const auto& n : c.names)
            e.push_back({n, data(600)});
        const Bytes z = zip(e);
        EXPECT_EQ(reported(h, z), int64_t(z.size())) << c.ext;
        EXPECT_EQ(m_ext, c.ext);
    }
}

TEST_F(ZipTest, OpenDocumentsAreNamedByTheirMimetypeEntry)
{
    const std::string odt = "application/vnd.oasis.opendocument.text";
    const std::vector<ZipEntry> entries = {{"mimetype", Bytes(odt.begin(), odt.end())},
                                           {"content.xml", data(3000)},
                                           {"META-INF/manifest.xml", data(500)}};
    CFileZipSupport h;
    const Bytes z = zip(entries);
    EXPECT_EQ(reported(h, z), int64_t(z.size()));
    EXPECT_EQ(m_ext, "odt"); // not "xmind", which the manifest's name alone would give
    // Its walk ends at a streamed entry whose descriptor and central directory are gone: the size
    // of what came before, still named by the stored mimetype.
    std::vector<ZipEntry> cut = entries;
    cut[1].streamed = true;
    const Bytes partial = zip(cut, {false, false, false, ""});
    EXPECT_EQ(reported(h, partial), 30 + 8 + int64_t(odt.size()));
    EXPECT_EQ(m_ext, "odt");
    for (const auto& [mime, ext] : {std::pair{"application/epub+zip", "epub"}, {"application/x-krita", "kra"}}) {
        const std::string m = mime;
        const Bytes book = zip({{"mimetype", Bytes(m.begin(), m.end())}, {"a", data(600)}});
        EXPECT_EQ(reported(h, book), int64_t(book.size()));
        EXPECT_EQ(m_ext, ext);
    }
}

TEST_F(ZipTest, StreamedEntriesAreSizedFromTheCentralDirectory)
{
    CFileZipSupport h;
    // An entry whose data holds a descriptor's signature and one larger than the descriptor
    // search reaches.
    Bytes tricky = data(5000);
    const uint8_t sig[] = {'P', 'K', 7, 8};
    std::copy(sig, sig + 4, tricky.begin() + 1000);
    const Bytes z = zip({{"a.bin", tricky, true}, {"big.bin", data(11 << 20, 'y'), true}, {"c.txt", data(700)}});
    EXPECT_EQ(reported(h, z), int64_t(z.size()));
    // Without descriptors as well.
    const Bytes bare = zip({{"a.bin", data(4000), true}, {"b.bin", data(3000), true}}, {false, true, false, ""});
    EXPECT_EQ(reported(h, bare), int64_t(bare.size()));
}

TEST_F(ZipTest, AStreamedEntryWithoutEndRecordIsWalkedToItsDescriptor)
{
    // No central directory, and the last entry's descriptor gone: the walk ends at that entry,
    // past the one before it when that one's descriptor lies in the bytes viewable from its
    // header (half the reader's window).
    const std::string odt = "application/vnd.oasis.opendocument.text";
    struct Case {
        size_t streamed;
        int64_t window;
        bool reached;
    };
    for (const Case c : {Case{3000, 1 << 20, true}, Case{40000, 1 << 20, true}, Case{40000, 1 << 16, false}}) {
        Bytes z = zip({{"mimetype", Bytes(odt.begin(), odt.end())}, {"content.xml", data(c.streamed), true},
                       {"styles.xml", data(500), true}},
                      {false, false, true, ""});
        z.resize(z.size() - 16);
        const int64_t first = 30 + 8 + int64_t(odt.size());
        CFileZipSupport h;
        EXPECT_EQ(reported(h, z, 4096, c.window), c.reached ? first + 30 + 11 + int64_t(c.streamed) + 16 : first)
            << c.streamed << " " << c.window;
        EXPECT_EQ(m_ext, "odt");
    }
}

TEST_F(ZipTest, Zip64EndRecordsAreWalked)
{
    CFileZipSupport h;
    const Bytes z = zip({{"a.txt", data(1000)}, {"b.txt", data(2000)}}, {true, true, true, ""});
    EXPECT_EQ(reported(h, z), int64_t(z.size()));
    const Bytes streamed = zip({{"a.txt", data(1000), true}, {"b.txt", data(2000)}}, {true, true, true, ""});
    EXPECT_EQ(reported(h, streamed), int64_t(streamed.size()));
}

TEST_F(ZipTest, ListingOfTopLevelNames)
{
    CFileZipSupport h;
    std::strcpy(h.m_szExtName, ".zip");
    std::vector<ZipEntry> e = {{"a/", {}}, {"a/one.txt", data(10)}, {"a/two.txt", data(10)}, {"b", data(10)}};
    Bytes listing;
    const Bytes z = zip(e);
    ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(z.data(), z.size()), listing));
    EXPECT_EQ(listing.size(), CFileZipSupport::kListingBytes);
    EXPECT_EQ(listingText(listing), "a\nb\n");
    image(z);
    ASSERT_TRUE(diskPreview(h, z.size(), listing));
    EXPECT_EQ(listingText(listing), "a\nb\n");

    // At most eleven names; streamed entries listed from the central directory.
    std::vector<ZipEntry> many;
    std::string want;
    for (int i = 0; i < 14; ++i) {
        many.push_back({"file" + std::to_string(i), data(100), i % 2 == 1});
        if (i < 11)
            want += "file" + std::to_string(i) + "\n";
    }
    const Bytes m = zip(many);
    ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(m.data(), m.size()), listing));
    EXPECT_EQ(listingText(listing), want);

    // Office documents are not listed.
    std::strcpy(h.m_szExtName, ".docx");
    EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(z.data(), z.size()), listing));
}

} // namespace
