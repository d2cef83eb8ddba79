#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_support/common/ClusterPrefixFilter.h"

namespace {

// A cluster of readable bytes that begins with text and holds byte at offset at.
std::vector<uint8_t> cluster(const std::string& text, uint32_t at = 0, uint8_t byte = 0)
{
    std::vector<uint8_t> c(ClusterPrefixFilter::kReadable, 0xEE);
    std::copy(text.begin(), text.end(), c.begin());
    if (at)
        c[at] = byte;
    return c;
}

TEST(ClusterPrefixFilter, PassesExactlyTheDeclaredStarts)
{
    ClusterPrefixFilter f;
    f.add(0, "GIF8", 4);       // two bytes told apart
    f.add(0, "B", 1);          // any second byte
    f.add(4, "ftyp", 4);       // the first byte at its offset
    f.add(600, "\x7F", 1);
    struct Case {
        std::vector<uint8_t> bytes;
        bool passes;
    } cases[] = {
        {cluster("GIF89a"), true},
        {cluster("GI"), true},    // the test behind the filter decides the rest
        {cluster("GX"), false},
        {cluster("BM"), true},
        {cluster("B\xFF"), true},
        {cluster(std::string("\0\0\0\x18" "ftyp", 8)), true},
        {cluster(std::string("\0\0\0\x18" "xtyp", 8)), false},
        {cluster("zz", 600, 0x7F), true},
        {cluster("zz", 601, 0x7F), false},
        {cluster(""), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.passes(c.bytes.data()), c.passes) << std::string(c.bytes.begin(), c.bytes.begin() + 8);
    EXPECT_FALSE(f.empty());
}

TEST(ClusterPrefixFilter, DeclarationsThatNameNothingPassEverything)
{
    const auto zero = cluster("");
    ClusterPrefixFilter none;
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.passes(zero.data()));
    struct {
        const char* what;
        void (*declare)(ClusterPrefixFilter&);
    } cases[] = {
        {"no bytes", [](ClusterPrefixFilter& f) { f.add(0, "", 0); }},
        {"past the readable bytes", [](ClusterPrefixFilter& f) { f.add(ClusterPrefixFilter::kReadable, "A", 1); }},
        {"every cluster", [](ClusterPrefixFilter& f) { f.addEveryCluster(); }},
    };
    for (const auto& c : cases) {
        ClusterPrefixFilter f;
        c.declare(f);
        EXPECT_TRUE(f.passes(zero.data())) << c.what;
    }
}

TEST(ClusterPrefixFilter, MergePassesWhatEitherPasses)
{
    ClusterPrefixFilter a, b;
    a.add(0, "PK", 2);
    b.add(8, "W", 1);
    b.add(0, "MZ", 2);
    a.merge(b);
    EXPECT_TRUE(a.passes(cluster("PK").data()));
    EXPECT_TRUE(a.passes(cluster("MZ").data()));
    EXPECT_TRUE(a.passes(cluster("xx", 8, 'W').data()));
    EXPECT_FALSE(a.passes(cluster("xx").data()));
}

} // namespace
