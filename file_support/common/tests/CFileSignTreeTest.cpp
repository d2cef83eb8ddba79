#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "file_support/common/CFileSignTree.h"

namespace {

using Bytes = std::vector<uint8_t>;

int32_t find(const CFileSignTree& t, Bytes data)
{
    data.resize(256, 0xEE); // lookups may read 256 bytes
    return t.FindSignature(platform::ByteView(data.data(), data.size()));
}

bool add(CFileSignTree& t, const Bytes& sig, int32_t index)
{
    return t.AddSignature(sig.data(), static_cast<int32_t>(sig.size()), index);
}

TEST(CFileSignTree, DeepestNodeDecides)
{
    CFileSignTree t;
    ASSERT_TRUE(add(t, {0xFF, 0xD8, 0xFF}, 3));
    ASSERT_TRUE(add(t, {'B', 'M'}, 8));
    struct {
        Bytes data;
        int32_t index;
    } cases[] = {{{0xFF, 0xD8, 0xFF, 0xE0}, 3}, {{0x42, 0x4D, 0x00}, 8}, {{0xFF, 0xD8, 0x00}, -1}, {{0x00}, -1}};
    for (auto& c : cases)
        EXPECT_EQ(find(t, c.data), c.index);
}

TEST(CFileSignTree, ConflictKeepsTheFirst)
{
    CFileSignTree t;
    ASSERT_TRUE(add(t, {0xFF, 0xD8, 0xFF}, 3));
    EXPECT_TRUE(add(t, {0xFF, 0xD8, 0xFF}, 3));
    EXPECT_FALSE(add(t, {0xFF, 0xD8, 0xFF}, 5));
    EXPECT_EQ(find(t, {0xFF, 0xD8, 0xFF}), 3);
}

TEST(CFileSignTree, LongerSignatureOnTheWay)
{
    CFileSignTree t;
    ASSERT_TRUE(add(t, {0x41, 0x42}, 1));
    ASSERT_TRUE(add(t, {0x41, 0x42, 0x43, 0x44}, 2));
    EXPECT_EQ(find(t, {0x41, 0x42, 0x43, 0x58}), -1);
    EXPECT_EQ(find(t, {0x41, 0x42, 0x43, 0x44}), 2);
    EXPECT_EQ(find(t, {0x41, 0x42, 0x58}), 1);
    // A shorter signature entered after a longer one takes its inner node.
    CFileSignTree u;
    ASSERT_TRUE(add(u, {0x41, 0x42, 0x43, 0x44}, 2));
    ASSERT_TRUE(add(u, {0x41, 0x42}, 1));
    EXPECT_EQ(find(u, {0x41, 0x42, 0x58}), 1);
}

TEST(CFileSignTree, ThirteenBytesMustAllMatch)
{
    CFileSignTree t;
    const char* sqlite = "SQLite format";
    ASSERT_TRUE(t.AddSignature(reinterpret_cast<const unsigned char*>(sqlite), 13, 18));
    EXPECT_EQ(find(t, Bytes(sqlite, sqlite + 13)), 18);
    EXPECT_EQ(find(t, Bytes(sqlite, sqlite + 12)), -1);
}

TEST(CFileSignTree, LengthsAndShortViews)
{
    CFileSignTree t;
    Bytes sig(255, 0x61);
    EXPECT_FALSE(t.AddSignature(sig.data(), 0, 1));
    EXPECT_FALSE(t.AddSignature(sig.data(), 256, 1));
    EXPECT_TRUE(t.AddSignature(sig.data(), 255, 1));
    EXPECT_EQ(find(t, sig), 1);
    // A view that ends early ends the walk there.
    EXPECT_EQ(t.FindSignature(platform::ByteView(sig.data(), 254)), -1);
    EXPECT_EQ(t.FindSignature(platform::ByteView()), -1);
}

TEST(CFileSignTree, ReleaseLeavesNoRoot)
{
    CFileSignTree t;
    add(t, {1, 2, 3}, 0);
    t.Release();
    EXPECT_EQ(t.Root, nullptr);
    EXPECT_EQ(find(t, {1, 2, 3}), -1);
    EXPECT_TRUE(add(t, {1, 2, 3}, 4)); // a new root on demand
    EXPECT_EQ(find(t, {1, 2, 3}), 4);
}

} // namespace
