/*
 * Runs CHFSPlusVolume against small images made by HFSImageBuilder and opened through a device
 * name that is mapped to the file. Most tests follow one path: build, serve, perhaps patch bytes
 * in the saved file, then open and compare. Patches have to come before OpenVolume, which reads
 * the headers and bitmap. The name, date and system-file tests call static methods and need no
 * image.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "HFSLib/HFSPlusVolume.h"
#include "platform/RawDevice.h"
#include "testsupport/HFSImageBuilder.h"
#include "testsupport/TestImages.h"

using testsupport::HFSImageBuilder;

namespace {

// i * 7 repeats every 256 bytes, so 512-byte sectors would all be equal without i >> 9, which adds
// 1 per sector and makes neighbouring sectors differ.
std::vector<uint8_t> bytesOf(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed + i * 7 + (i >> 9));
    return v;
}

class HFSPlusVolumeTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;

    void TearDown() override { platform::clearDevicePathOverrides(); }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
    // function returning a string.
    std::string serve(HFSImageBuilder& b, const std::string& name = "hfstest0")
    {
        const std::string path = dir.file(name + ".img");
        EXPECT_TRUE(b.save(path));
        platform::setDevicePathOverride(name, path);
        return path;
    }

    // Overwrites bytes in place; the file is opened without truncation, so the rest of the image
    // stays as built.
    void patch(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes)
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
        ::close(fd);
    }
};

TEST_F(HFSPlusVolumeTest, SignatureDecidesTheType)
{
    struct Case {
        const char* what;
        uint16_t signature;
        bool opens;
        int type;
    } cases[] = {{"HFS+", 0x482B, true, 1}, {"HFSX", 0x4858, true, 3}, {"HFS standard", 0x4244, false, 0},
                 {"nothing", 0x0000, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HFSImageBuilder b;
        const std::string path = serve(b);
        // The signature is the first field of the volume header at byte 1024 and is stored
        // big-endian: 0x482B becomes 48, 2B.
        patch(path, 1024, {uint8_t(c.signature >> 8), uint8_t(c.signature)});
        CHFSPlusVolume v;
        EXPECT_EQ(v.OpenVolume("hfstest0"), c.opens);
        EXPECT_EQ(v.m_HfsType, c.type);
    }
}

TEST_F(HFSPlusVolumeTest, OpenReadsHeaderTreesAndRootName)
{
    HFSImageBuilder::Options o;
    o.volumeName = "Macintosh HD";
    HFSImageBuilder b(o);
    b.addFile(2, "a.txt", b.writeData(bytesOf(5000, 1)));
    serve(b);
    CHFSPlusVolume v;
    ASSERT_TRUE(v.OpenVolume("hfstest0"));
    EXPECT_GE(v.m_hVolume, 0);
    EXPECT_EQ(v.m_VolumeHeader.blockSize, 4096u);
    EXPECT_EQ(v.m_VolumeHeader.fileCount, 1u);
    // The two trees have different node sizes here, so a mix-up of m_HeaderRec and m_ExtentRec
    // would show.
    EXPECT_EQ(v.m_HeaderRec.nodeSize, 8192);
    EXPECT_EQ(v.m_HeaderRec.rootNode, b.catalogRootNode());
    EXPECT_EQ(v.m_ExtentRec.nodeSize, 4096);
    EXPECT_EQ(v.m_strRootName, L"Macintosh HD");
    EXPECT_FALSE(v.m_AllocBitmap.m_bHasErr);
    EXPECT_TRUE(v.m_AllocBitmap.IsBlockAllocated(0));
    EXPECT_FALSE(v.m_AllocBitmap.IsBlockAllocated(b.dataNext + 2));
    EXPECT_FALSE(v.OpenVolume("hfstest0")); // already open
    v.CloseVolume();
    EXPECT_EQ(v.m_hVolume, -1);
}

TEST_F(HFSPlusVolumeTest, FolderPathsInShallowAndDeepCatalogs)
{
    for (uint32_t perNode : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(perNode);
        HFSImageBuilder::Options o;
        // A limit of 1 to 3 records per node forces index levels above the leaves, so the lookup
        // has to descend. The 0 case makes no demand on the depth.
        o.maxNodeRecords = perNode;
        o.catalogNodes = 128;
        o.totalBlocks = 1024;
        HFSImageBuilder b(o);
        const uint32_t photos = b.addFolder(2, "Photos");
        const uint32_t y2020 = b.addFolder(photos, "2020");
        const uint32_t deep = b.addFolder(y2020, "Trip");
        std::vector<uint32_t> more;
        for (int i = 0; i < 12; ++i)
            more.push_back(b.addFolder(i % 2 ? photos : 2, "F" + std::to_string(i)));
        serve(b);
        CHFSPlusVolume v;
        ASSERT_TRUE(v.OpenVolume("hfstest0"));
        if (perNode != 0) {
            EXPECT_GT(v.m_HeaderRec.treeDepth, 1);
        }
        EXPECT_EQ(v.GetFolderPath(2), L"/");
        EXPECT_EQ(v.GetFolderPath(photos), L"/Photos");
        EXPECT_EQ(v.GetFolderPath(y2020), L"/Photos/2020");
        EXPECT_EQ(v.GetFolderPath(deep), L"/Photos/2020/Trip");
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(v.GetFolderPath(more[i]), std::wstring(i % 2 ? L"/Photos/F" : L"/F") + std::to_wstring(i));
        // 0 and 1 are below the root's ID, so no lookup is made; 9999 is looked up but has no
        // thread.
        EXPECT_EQ(v.GetFolderPath(0), L"");
        EXPECT_EQ(v.GetFolderPath(1), L"");
        EXPECT_EQ(v.GetFolderPath(9999), L"");
    }
}

TEST_F(HFSPlusVolumeTest, NodeOffsetsFollowTheCatalogExtents)
{
    HFSImageBuilder::Options o;
    o.splitCatalog = true;
    o.catalogNodes = 64;
    o.maxNodeRecords = 3;
    o.totalBlocks = 1024;
    HFSImageBuilder b(o);
    uint32_t last = 0;
    for (int i = 0; i < 40; ++i)
        last = b.addFolder(2, "Folder" + std::to_string(i));
    serve(b);
    CHFSPlusVolume v;
    ASSERT_TRUE(v.OpenVolume("hfstest0"));
    // 8192-byte nodes in 4096-byte blocks: node 3 is at byte 24,576 of the catalog file (block 6).
    EXPECT_EQ(v.GetOffsetFromNodeIndex(3), int64_t(b.catalogStart + 6) * 4096);
    // The first extent holds nodes 0-31; node 32 starts the second extent, node 40 lies in it.
    EXPECT_EQ(v.GetOffsetFromNodeIndex(32), int64_t(b.catalogSecondStart) * 4096);
    // Node 40 starts at file block 80. The first extent holds 64 blocks, so this is 16 blocks into
    // the second.
    EXPECT_EQ(v.GetOffsetFromNodeIndex(40), int64_t(b.catalogNodeOffset(40)));
    EXPECT_EQ(v.GetOffsetFromNodeIndex(64), -1); // past the node count
    EXPECT_EQ(v.GetFolderPath(last), L"/Folder39");
}

TEST_F(HFSPlusVolumeTest, AllocationBitmapThatFallsShortKeepsTheRestAllocated)
{
    HFSImageBuilder::Options o;
    o.totalBlocks = 512;
    HFSImageBuilder b(o);
    const std::string path = serve(b);
    {
        CHFSPlusVolume v;
        ASSERT_TRUE(v.OpenVolume("hfstest0"));
        EXPECT_FALSE(v.m_AllocBitmap.m_bHasErr);
        EXPECT_EQ(v.m_AllocBitmap.GetTotalBytes(), 4096u);
    }
    // Logical size 8192 but one block in the extents: the second half stays 0xFF.
    patch(path, 1024 + 112, {0, 0, 0, 0, 0, 0, 0x20, 0});
    // Raises the fork's total blocks to 2 to match the new logical size. With one block, 8192
    // bytes would exceed 1 * 4096, and InitAllocBitmap would drop the whole bitmap instead of
    // keeping the half it can read.
    patch(path, 1024 + 112 + 12, {0, 0, 0, 2});
    CHFSPlusVolume v;
    ASSERT_TRUE(v.OpenVolume("hfstest0"));
    EXPECT_TRUE(v.m_AllocBitmap.m_bHasErr);
    // Block 32,773 is in byte 4096, the first byte of the half that no extent covers. The next
    // check shows that the first half still holds the bits from disk.
    EXPECT_TRUE(v.m_AllocBitmap.IsBlockAllocated(4096 * 8 + 5));
    EXPECT_FALSE(v.m_AllocBitmap.IsBlockAllocated(b.dataNext + 1));
}

TEST_F(HFSPlusVolumeTest, NamesFromUniStr255)
{
    // The first two bytes are a big-endian count of UTF-16 units. 0x0100 is 256, one more than the
    // 255 allowed, and a count of 3 with one unit present runs past the bytes; both give an empty
    // name. The pair D83D DE00 joins to 0x10000 + 0xF400 + 0x200 = 0x1F600.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::wstring name;
    } cases[] = {
        {"ascii", {0, 2, 0, 'h', 0, 'i'}, L"hi"},
        {"empty", {0, 0}, L""},
        {"too long", {0x01, 0x00, 0, 'a'}, L""},
        {"past the bytes", {0, 3, 0, 'a'}, L""},
        {"ends at 0", {0, 3, 0, 'a', 0, 0, 0, 'b'}, L"a"},
        {"surrogate pair joined", {0, 2, 0xD8, 0x3D, 0xDE, 0x00}, L"\U0001F600"},
        {"lone surrogate", {0, 1, 0xD8, 0x3D}, L"\uFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CHFSPlusVolume::UniStrToWString(platform::ByteView(c.bytes.data(), c.bytes.size())), c.name);
    }
}

TEST_F(HFSPlusVolumeTest, DatesInTheLocalTimeZone)
{
    // The value is copied because setenv may invalidate the pointer from getenv.
    const char* old = getenv("TZ");
    const std::string saved = old ? old : "";
    // POSIX zone strings count hours west of UTC, so CST-8 is eight hours ahead. The third case
    // adds 7426 days and 17:30 to the start of 2000, which is 2020-05-01 17:30 UTC and already the
    // next day there.
    struct Case {
        const char* tz;
        uint32_t date;
        const wchar_t* text;
    } cases[] = {
        {"UTC0", 0xB492F400, L"2000-01-01 00:00"},
        {"CST-8", 0xB492F400, L"2000-01-01 08:00"},
        {"CST-8", 0xB492F400 + uint32_t(7426) * 86400 + 17 * 3600 + 30 * 60, L"2020-05-02 01:30"},
        {"EST5", 0xB492F400, L"1999-12-31 19:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        // localtime_r is not required to reread TZ by itself, so each change needs tzset.
        tzset();
        EXPECT_EQ(CHFSPlusVolume::GetDateString(c.date), c.text);
    }
    // An unset TZ differs from an empty one, so it is removed again and not set to "".
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(HFSPlusVolumeTest, SystemFiles)
{
    // The last case has a listed name below another folder, which must not match: the prefixes
    // count only from the volume root.
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
        bool system;
    } cases[] = {{L"/.Spotlight-V100/Store", L"x", true}, {L"/.fseventsd", L"0001", true},
                 {L"/.DocumentRevisions-V100", L"a", true}, {L"/", L".DS_Store", true},
                 {L"/", L".journal", true}, {L"/", L".journal_info_block", true},
                 {L"/Docs", L"report.doc", false}, {L"/Docs/.Spotlight", L"a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CHFSPlusVolume::IsSystemFile(c.path, c.name), c.system) << c.path << " " << c.name;
}

} // namespace
