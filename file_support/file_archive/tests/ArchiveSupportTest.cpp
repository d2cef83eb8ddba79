#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zlib.h>

#include "file_support/file_archive/ArchiveSupport.h"
#include "testsupport/HandlerFixture.h"

namespace {

using namespace testsupport;

// RAR 2.x blocks: CRC, type, flags, header size, then the rest of the header.
void rarBlock(Bytes& b, uint8_t type, uint16_t flags, const Bytes& rest, uint32_t added = 0)
{
    le16(b, 0x1234);
    b.push_back(type);
    le16(b, flags);
    le16(b, 7 + rest.size() + ((flags & 0x8000) ? 4 : 0));
    if (flags & 0x8000)
        le32(b, added);
    b.insert(b.end(), rest.begin(), rest.end());
    b.insert(b.end(), added, 'd');
}
// A file block: pack size is the added size, then the fields before the name.
void rarFile(Bytes& b, const std::string& name, uint32_t size)
{
    Bytes rest;
    le32(rest, size);      // unpacked size
    rest.push_back(2);     // host
    le32(rest, 0);         // CRC
    le32(rest, 0);         // time
    rest.push_back(20);    // version
    rest.push_back(0x30);  // stored
    le16(rest, name.size());
    le32(rest, 0x20);      // attributes
    text(rest, name.c_str());
    rarBlock(b, 0x74, 0x8000, rest, size);
}
Bytes rarStart()
{
    Bytes b = {'R', 'a', 'r', '!', 0x1A, 0x07, 0x00};
    rarBlock(b, 0x73, 0, Bytes(6, 0));
    return b;
}
void rarEnd(Bytes& b) { put(b, {0xC4, 0x3D, 0x7B, 0x00, 0x40, 0x07, 0x00}); }

using ArchiveTest = HandlerFixture;

TEST(ArchiveConstants, SignaturesAndTraits)
{
    struct {
        std::unique_ptr<CFileSupport> h;
        const char* type;
        Bytes sig;
        bool flagA, flagB, headerSize;
    } cases[] = {
        {std::make_unique<CFileRarSupport>(), "FILE_TYPE_RAR", {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}, true, false, false},
        {std::make_unique<CFile7zSupport>(), "FILE_TYPE_7Z", {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C}, false, true, true},
        {std::make_unique<CFileCabSupport>(), "FILE_TYPE_CAB", {'M', 'S', 'C', 'F'}, true, false, false},
        {std::make_unique<CFileGZipSupport>(), "FILE_TYPE_GZIP", {0x1F, 0x8B, 0x08}, false, true, false},
        {std::make_unique<CFileISOSupport>(), "FILE_TYPE_ISO", {0x01, 'C', 'D', '0', '0', '1'}, false, true, false},
    };
    for (auto& c : cases) {
        char name[21];
        c.h->GetTypeName(name);
        EXPECT_STREQ(name, c.type);
        SignatureData s{};
        ASSERT_TRUE(c.h->GetSignature(s));
        EXPECT_EQ(Bytes(s.Signature, s.Signature + s.Length), c.sig) << c.type;
        EXPECT_EQ(c.h->QueryFlagA(), c.flagA) << c.type;
        EXPECT_EQ(c.h->QueryFlagB(), c.flagB) << c.type;
        EXPECT_EQ(c.h->HasHeaderSize(), c.headerSize) << c.type;
        EXPECT_FALSE(c.h->CheckHeader(platform::ByteView(s.Signature, 256)));
    }
}

TEST_F(ArchiveTest, RarBlocksToTheEndBlock)
{
    CFileRarSupport h;
    Bytes b = rarStart();
    const size_t mainEnd = b.size();
    rarFile(b, "a.txt", 1000);
    rarFile(b, "docs\\b.txt", 3000);
    const size_t files = b.size() - mainEnd;
    rarEnd(b);
    EXPECT_EQ(reported(h, b), int64_t(mainEnd + files + 7));
    EXPECT_EQ(m_ext, "rar");

    // A comment block without an added size makes the archive unreportable; a sub-block with one
    // is passed.
    Bytes comment = rarStart();
    rarBlock(comment, 0x75, 0, Bytes(10, 'c'));
    rarEnd(comment);
    EXPECT_EQ(reported(h, comment), -1);
    Bytes sub = rarStart();
    rarBlock(sub, 0x7A, 0x8000, Bytes(20, 's'), 50);
    rarEnd(sub);
    EXPECT_EQ(reported(h, sub), int64_t(sub.size()));
    // Without the end block, or with a block whose header size is 0, nothing is reported.
    Bytes open = rarStart();
    rarFile(open, "a.txt", 100);
    EXPECT_EQ(reported(h, open), -1);
    Bytes stuck = rarStart();
    put(stuck, {0x00, 0x00, 0x74, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(reported(h, stuck), -1);
}

TEST_F(ArchiveTest, RarListing)
{
    CFileRarSupport h;
    Bytes b = rarStart();
    rarFile(b, "docs\\a.txt", 10);
    rarFile(b, "docs\\b.txt", 10);
    for (int i = 0; i < 12; ++i)
        rarFile(b, "f" + std::to_string(i), 10);
    rarEnd(b);
    std::string want = "docs\n";
    for (int i = 0; i < 10; ++i)
        want += "f" + std::to_string(i) + "\n";
    Bytes listing;
    ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(b.data(), b.size()), listing));
    EXPECT_EQ(listing.size(), CFileRarSupport::kListingBytes);
    EXPECT_EQ(listingText(listing), want);
    image(b);
    ASSERT_TRUE(diskPreview(h, b.size(), listing));
    EXPECT_EQ(listingText(listing), want);
    const Bytes empty = [] {
        Bytes e = rarStart();
        rarEnd(e);
        return e;
    }();
    EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(empty.data(), empty.size()), listing));
}

TEST(SevenZip, SizeFromTheStartHeader)
{
    auto header = [](uint8_t major, uint8_t minor, uint64_t offset, uint64_t size) {
        Bytes b = {0x37, 0x7A, 0xBC, 0xAF, 0x27, 0x1C, major, minor};
        le32(b, 0);
        le64(b, offset);
        le64(b, size);
        le32(b, 0);
        return b;
    };
    struct {
        Bytes h;
        int64_t size;
    } cases[] = {
        {header(0, 3, 10000, 100), 10132},
        {header(0, 4, 10000, 100), 10132}, // the version current archivers write
        {header(0, 5, 10000, 100), 512},
        {header(1, 2, 10000, 100), 512},
        {header(0, 4, 10737418240, 0), 512},
    };
    CFile7zSupport h;
    for (auto& c : cases)
        EXPECT_EQ(h.GetSizeFromHeader(platform::ByteView(c.h.data(), c.h.size())), c.size);
}

Bytes cab(uint16_t version, uint16_t flags, const std::vector<std::string>& names, uint16_t count)
{
    Bytes b = {'M', 'S', 'C', 'F'};
    le32(b, 0);
    le32(b, 5000);   // cabinet size
    le32(b, 0);
    le32(b, 44);     // first file entry
    le32(b, 0);
    le16(b, version);
    le16(b, 1);      // folders
    le16(b, count);  // files
    le16(b, flags);
    le16(b, 0);
    le16(b, 0);
    b.resize(44, 0);
    for (const auto& n : names) {
        for (int i = 0; i < 16; ++i)
            b.push_back(1);
        text(b, n.c_str());
        b.push_back(0);
    }
    b.resize(5000, 0x11);
    return b;
}

TEST_F(ArchiveTest, CabinetVersionAndListing)
{
    CFileCabSupport h;
    EXPECT_EQ(reported(h, cab(0x0103, 0, {"a.txt"}, 1)), 5000);
    EXPECT_EQ(reported(h, cab(0x0102, 0, {"a.txt"}, 1)), -1);
    EXPECT_EQ(reported(h, cab(0x0103, 5, {"a.txt"}, 1)), -1);

    std::vector<std::string> names;
    std::string want;
    for (int i = 0; i < 12; ++i) {
        names.push_back("dir\\sub\\file" + std::to_string(i) + ".txt");
        if (i < 10)
            want += "file" + std::to_string(i) + ".txt\r\n";
    }
    const Bytes c = cab(0x0103, 0, names, 12);
    Bytes listing;
    ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(c.data(), c.size()), listing));
    EXPECT_EQ(listingText(listing), want);
    image(c);
    ASSERT_TRUE(diskPreview(h, c.size(), listing));
    EXPECT_EQ(listingText(listing), want);
    const Bytes none = cab(0x0103, 0, names, 0);
    EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(none.data(), none.size()), listing));
}

Bytes gzipOf(const Bytes& content, int flags = 0, const std::string& name = "")
{
    Bytes b = {0x1F, 0x8B, 0x08, static_cast<uint8_t>(flags), 0, 0, 0, 0, 0, 3};
    if (flags & 8) {
        text(b, name.c_str());
        b.push_back(0);
    }
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    Bytes packed(deflateBound(&zs, content.size()));
    zs.next_in = const_cast<Bytef*>(content.data());
    zs.avail_in = static_cast<uInt>(content.size());
    zs.next_out = packed.data();
    zs.avail_out = static_cast<uInt>(packed.size());
    deflate(&zs, Z_FINISH);
    packed.resize(zs.total_out);
    deflateEnd(&zs);
    b.insert(b.end(), packed.begin(), packed.end());
    le32(b, crc32Of(content.data(), content.size()));
    le32(b, content.size());
    return b;
}

TEST_F(ArchiveTest, GzipEndsWhereItsDeflateStreamEnds)
{
    CFileGZipSupport h;
    Bytes content;
    uint32_t x = 12345;
    for (int i = 0; i < 20000; ++i)
        content.push_back(static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24));
    const Bytes g = gzipOf(content, 8, "backup.tar");
    // Whatever follows the file (here more bytes that are no deflate data) is not part of it.
    Bytes followed = g;
    followed.insert(followed.end(), 3000, 0x5A);
    EXPECT_EQ(reported(h, followed), int64_t(g.size()));
    EXPECT_EQ(m_ext, "tgz");
    // A file cut short by the end of the medium: the size reached.
    const Bytes cut(g.begin(), g.begin() + 2000);
    EXPECT_EQ(reported(h, cut, 0), 2048); // the image ends at the sector's end
    // Headers the format does not have, or longer than 511 bytes.
    EXPECT_EQ(reported(h, gzipOf(content, 0x20)), -1);
    EXPECT_EQ(reported(h, gzipOf(content, 8, std::string(600, 'n'))), -1);
}

TEST_F(ArchiveTest, GzipInflationIsCapped)
{
    // Past the cap on inflated bytes the file ends where inflation stopped.
    CFileGZipSupport h(1 << 20);
    const Bytes g = gzipOf(Bytes(8 << 20, 0));
    const int64_t size = reported(h, g);
    EXPECT_GT(size, 10);
    EXPECT_LT(size, int64_t(g.size()) - 8);
    CFileGZipSupport whole;
    EXPECT_EQ(reported(whole, g), int64_t(g.size()));
}

// An ISO 9660 image: the primary volume descriptor at 32,768 and a root directory at block 20.
Bytes iso(uint32_t blocks, const std::vector<std::string>& names, bool mismatch = false)
{
    Bytes b(32768 + 2048, 0);
    Bytes pvd = {0x01, 'C', 'D', '0', '0', '1', 0x01};
    std::copy(pvd.begin(), pvd.end(), b.begin() + 32768);
    setLe(b, 32768 + 80, blocks, 4);
    setBe(b, 32768 + 84, mismatch ? blocks + 1 : blocks, 4);
    setLe(b, 32768 + 128, 2048, 2);
    setBe(b, 32768 + 130, 2048, 2);
    b[32768 + 156] = 0x22;
    setLe(b, 32768 + 158, 20, 4);
    setLe(b, 32768 + 166, 2048, 4);
    b.resize(21 * 2048, 0);
    size_t at = 20 * 2048;
    auto record = [&](const std::string& name) {
        const size_t len = (33 + name.size() + 1) & ~size_t(1);
        b[at] = static_cast<uint8_t>(len);
        b[at + 32] = static_cast<uint8_t>(name.size());
        std::copy(name.begin(), name.end(), b.begin() + static_cast<ptrdiff_t>(at + 33));
        at += len;
    };
    record(std::string(1, '\0'));
    record(std::string(1, '\1'));
    for (const auto& n : names)
        record(n);
    return b;
}

TEST_F(ArchiveTest, IsoSizeAndPlace)
{
    // The hit is the descriptor: the image starts 32,768 bytes before it.
    auto fromDescriptor = [](const Bytes& img) { return Bytes(img.begin() + 32768, img.end()); };
    struct {
        Bytes img;
        int64_t hit;
        int64_t size; // -1: rejected
    } cases[] = {
        {iso(358400, {"README.TXT;1"}), 40960, 734003200},
        {iso(2500000, {}), 40960, int64_t(2500000) * 2048}, // over 4 GiB
        {iso(358400, {}, true), 40960, -1},                 // the two copies differ
        {iso(358400, {}), 16384, -1},                       // it would start before the medium
        {iso(16, {}), 40960, -1},                           // too small
    };
    CFileISOSupport h;
    for (auto& c : cases) {
        image(fromDescriptor(c.img), c.hit);
        SUPERREC_FILEINFO info;
        const bool ok = analyse(h, info);
        EXPECT_EQ(ok ? info.llFileSize : -1, c.size) << c.hit;
        if (ok) {
            EXPECT_STREQ(info.szExtName, "iso");
        }
    }
}

TEST_F(ArchiveTest, IsoListingOfTheRootFolder)
{
    CFileISOSupport h;
    std::vector<std::string> names;
    std::string want;
    for (int i = 0; i < 13; ++i) {
        names.push_back("FILE" + std::to_string(10 + i) + ".TXT;1");
        if (i < 11)
            want += names.back() + "\n";
    }
    const Bytes img = iso(21, names);
    Bytes listing;
    ASSERT_TRUE(h.GetPreviewFromBuffer(platform::ByteView(img.data(), img.size()), listing));
    EXPECT_EQ(listing.size(), CFileISOSupport::kMemoryListingBytes);
    EXPECT_EQ(listingText(listing), want);
    image(img);
    ASSERT_TRUE(diskPreview(h, img.size(), listing));
    EXPECT_EQ(listing.size(), CFileISOSupport::kDiskListingBytes);
    EXPECT_EQ(listingText(listing), want);
    EXPECT_FALSE(h.GetPreviewFromBuffer(platform::ByteView(img.data(), 30000), listing));
}

} // namespace
