/*
 * Checks the journal code at two levels. The format tests feed hand-built bytes and header structs
 * straight to the hfsjournal functions, so each damaged field can be tried alone. The volume tests
 * save a built image to a temporary directory, map a device name to it and go through
 * CHFSPlusVolume, which needs OpenVolume, then ReadJournalInfoBlock, then LoadJournal before the
 * journal has a live length.
 */
#include <gtest/gtest.h>

#include "HFSLib/HFSJournalFormat.h"
#include "HFSLib/HFSPlusVolume.h"
#include "platform/RawDevice.h"
#include "testsupport/HFSImageBuilder.h"
#include "testsupport/TestImages.h"

using testsupport::HFSImageBuilder;

namespace {

using Bytes = std::vector<uint8_t>;

platform::ByteView view(const Bytes& b) { return platform::ByteView(b.data(), b.size()); }

// Each step shifts the running value left by 8 and XORs it with the value plus the byte, and the
// end result is inverted. Bytes 1, 2 give 1, then 0x100 ^ 3 = 0x103, hence 0xFFFFFEFC.
TEST(HFSJournalFormat, Checksum)
{
    struct Case {
        Bytes bytes;
        uint32_t sum;
    } cases[] = {{{}, 0xFFFFFFFF}, {{1}, 0xFFFFFFFE}, {{1, 2}, ~((1u << 8) ^ (1u + 2))}};
    for (const Case& c : cases)
        EXPECT_EQ(hfsjournal::checksum(view(c.bytes)), c.sum);
    Bytes b = {9, 8, 7, 6, 5, 4, 3, 2};
    Bytes zeroed = b;
    // Bytes 2 to 5 are the four-byte checksum field, which has to count as zeros while the sum is
    // taken.
    std::fill(zeroed.begin() + 2, zeroed.begin() + 6, 0);
    EXPECT_EQ(hfsjournal::checksumWithField(view(b), b.size(), 2), hfsjournal::checksum(view(zeroed)));
}

TEST(HFSJournalFormat, HeaderConsistency)
{
    // A consistent 1 MiB journal that each case changes in one place. The circle is what follows
    // the header area, 1,048,576 - 512 = 1,048,064 bytes, so a block-list header of 1 MiB cannot
    // fit. An end below start is valid because the live part may wrap.
    JournalHeader ok;
    ok.size = 1 << 20;
    ok.jhdr_size = 512;
    ok.blhdr_size = 4096;
    ok.start = 512;
    ok.end = 8192;
    struct Case {
        const char* what;
        void (*change)(JournalHeader&);
        uint64_t journalSize;
        bool consistent;
    } cases[] = {
        {"as written", [](JournalHeader&) {}, 1 << 20, true},
        {"size other than the info block's", [](JournalHeader&) {}, 1 << 21, false},
        {"header area smaller than the header", [](JournalHeader& h) { h.jhdr_size = 40; }, 1 << 20, false},
        {"header area the whole journal", [](JournalHeader& h) { h.jhdr_size = 1 << 20; }, 1 << 20, false},
        {"block-list header area of 0", [](JournalHeader& h) { h.blhdr_size = 0; }, 1 << 20, false},
        {"block-list header area past the circle", [](JournalHeader& h) { h.blhdr_size = 1 << 20; }, 1 << 20, false},
        {"start inside the header area", [](JournalHeader& h) { h.start = 100; }, 1 << 20, false},
        {"start at the end", [](JournalHeader& h) { h.start = 1 << 20; }, 1 << 20, false},
        {"end past the journal", [](JournalHeader& h) { h.end = 1ull << 40; }, 1 << 20, false},
        {"end before start (wrapped)", [](JournalHeader& h) { h.start = 900000; }, 1 << 20, true},
    };
    for (const Case& c : cases) {
        JournalHeader h = ok;
        c.change(h);
        EXPECT_EQ(hfsjournal::journalHeaderConsistent(h, c.journalSize), c.consistent) << c.what;
    }
}

// A piece with a header area of 64 bytes (three entries) and the given blocks.
Bytes piece(uint16_t numBlocks, uint32_t bytesUsed, std::vector<std::pair<uint64_t, uint32_t>> entries,
            size_t size = 0)
{
    Bytes p(size ? size : bytesUsed, 0);
    HFSImageBuilder::le16(p, 0, 0x17FF);
    HFSImageBuilder::le16(p, 2, numBlocks);
    HFSImageBuilder::le32(p, 4, bytesUsed);
    // Entry 0 goes to byte 32, not 16: the first 16-byte slot describes no block, yet numBlocks
    // counts it. Two blocks therefore need numBlocks 3.
    for (size_t i = 0; i < entries.size(); ++i) {
        HFSImageBuilder::le64(p, 16 + 16 * (i + 1), entries[i].first);
        HFSImageBuilder::le32(p, 16 + 16 * (i + 1) + 8, entries[i].second);
    }
    for (size_t i = 64; i < p.size(); ++i)
        p[i] = uint8_t(i);
    // Written last, because the sum covers the first 32 bytes, with the count and bytes_used, and
    // must see its own field still zero. Entries from byte 32 on are outside it, so odd ones keep
    // a valid checksum.
    HFSImageBuilder::le32(p, 8, HFSImageBuilder::journalChecksum(p.data(), 32));
    return p;
}

TEST(HFSJournalFormat, BlockLists)
{
    // Block data starts at byte 64. With bytes_used 72, a block of 9 bytes would end at 73 and is
    // listed as incomplete. With bytes_used 80, a second block would start at 80, so it is left
    // out and offsetError is set. A count of 9 claims eight entries, but only two fit before byte
    // 64.
    struct Case {
        const char* what;
        Bytes bytes;
        size_t blocks;
        std::vector<bool> complete;
        bool offsetError;
        bool sizeMatches;
    } cases[] = {
        {"two blocks", piece(3, 64 + 16 + 32, {{10, 16}, {20, 32}}), 2, {true, true}, false, true},
        {"killed block", piece(2, 64 + 8, {{~0ull, 8}}), 1, {true}, false, true},
        {"block past bytes_used", piece(2, 64 + 8, {{10, 9}}), 1, {false}, false, false},
        {"second block starts at bytes_used", piece(3, 64 + 16, {{10, 16}, {20, 16}}), 1, {true}, true, false},
        {"entries past the header area", piece(9, 64 + 32, {{10, 16}, {20, 0}}), 2, {true, true}, false, false},
        {"bytes_used past the piece", piece(2, 4096, {{10, 2000}}, 100), 1, {false}, false, false},
        {"no blocks", piece(1, 64, {}), 0, {}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(hfsjournal::blockListChecksumValid(view(c.bytes)));
        BlockListHeader header;
        ASSERT_TRUE(hfsjournal::parseBlockListHeader(view(c.bytes), header));
        const JournalBlockList list = hfsjournal::parseBlockList(view(c.bytes), header.bytes_used, 64);
        ASSERT_EQ(list.blocks.size(), c.blocks);
        for (size_t i = 0; i < c.blocks; ++i) {
            EXPECT_EQ(list.blocks[i].complete, c.complete[i]) << i;
            // Indexes start at 1 because slot 0 holds no block.
            EXPECT_EQ(list.blocks[i].index, i + 1);
            if (list.blocks[i].complete) {
                EXPECT_EQ(list.blocks[i].data.size(), list.blocks[i].bsize);
            }
        }
        EXPECT_EQ(list.offsetError, c.offsetError);
        EXPECT_EQ(hfsjournal::blockListSizeMatches(view(c.bytes), 64), c.sizeMatches);
    }
    // Byte 12 lies within the 32 checksummed bytes, so one flipped bit must be noticed.
    Bytes bad = piece(2, 72, {{10, 8}});
    bad[12] ^= 1;
    EXPECT_FALSE(hfsjournal::blockListChecksumValid(view(bad)));
    EXPECT_FALSE(hfsjournal::blockListChecksumValid(platform::ByteView(bad.data(), 31)));
}

class HFSJournalVolumeTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Drops the name mapping so that it does not carry over to the next test.
    void TearDown() override { platform::clearDevicePathOverrides(); }
    void serve(HFSImageBuilder& b)
    {
        ASSERT_TRUE(b.save(dir.file("j.img")));
        platform::setDevicePathOverride("hfsj0", dir.file("j.img"));
    }
};

TEST_F(HFSJournalVolumeTest, BlockTypesByTheFilesExtents)
{
    testsupport::HFSImageOptions o;
    o.splitCatalog = true;
    HFSImageBuilder b(o);
    serve(b);
    CHFSPlusVolume v;
    ASSERT_TRUE(v.OpenVolume("hfsj0"));
    const uint64_t bs = 4096;
    // The catalog is split in two, so its end is the second extent's start plus the blocks the
    // first one does not hold.
    const uint64_t catalogEnd = uint64_t(b.catalogSecondStart + (b.catalogBlocks - b.catalogFirstBlocks)) * bs;
    struct Case {
        uint64_t offset;
        int type;
    } cases[] = {
        {1024, 7},
        {uint64_t(b.allocStart) * bs, 1},
        {uint64_t(b.extentsStart) * bs + 100, 2},
        {uint64_t(b.catalogStart) * bs, 4},
        {uint64_t(b.catalogSecondStart) * bs, 4},
        {catalogEnd - 512, 4},
        {catalogEnd, 0}, // just past the catalog's last extent
        {b.journalOffset(), 0},
        {0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(v.GetBlockType(c.offset), c.type) << c.offset;
}

TEST_F(HFSJournalVolumeTest, LoadingNeedsAJournalInsideTheVolume)
{
    HFSImageBuilder b;
    // One transaction with one catalog node: a 4096-byte block-list header and 8192 bytes of node
    // make the live length expected below.
    b.setJournal(0, {{{b.catalogNodeOffset(1), b.leafNode({})}}});
    serve(b);
    {
        CHFSPlusVolume v;
        ASSERT_TRUE(v.OpenVolume("hfsj0"));
        EXPECT_EQ(v.GetJournalLiveLength(), 0u);
        ASSERT_TRUE(v.ReadJournalInfoBlock());
        EXPECT_EQ(v.m_JournalInfoBlock.flags, 1u);
        EXPECT_EQ(v.m_JournalInfoBlock.offset, b.journalOffset());
        EXPECT_EQ(v.m_JournalInfoBlock.size, b.journalSize());
        ASSERT_TRUE(v.LoadJournal());
        EXPECT_FALSE(v.LoadJournal()); // loaded already
        EXPECT_EQ(v.GetJournalLiveLength(), 4096u + 8192u);
        v.FreeJournal();
        EXPECT_EQ(v.GetJournalLiveLength(), 0u);
    }
    testsupport::HFSImageOptions plain;
    plain.journaled = false;
    HFSImageBuilder unjournaled(plain);
    serve(unjournaled);
    CHFSPlusVolume v;
    ASSERT_TRUE(v.OpenVolume("hfsj0"));
    EXPECT_FALSE(v.ReadJournalInfoBlock());
    EXPECT_FALSE(v.LoadJournal());
}

} // namespace
