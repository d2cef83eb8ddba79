#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ScanLib/PieceCopy.h"

namespace {

using Runs = std::vector<piececopy::Run>;

// A medium of 8-byte units, unit u holding the letter 'a' + u % 26; some units cannot be read.
struct Medium {
    std::set<uint64_t> bad;
    std::vector<std::pair<uint64_t, uint64_t>> reads; // first, units
    bool read(uint64_t first, uint64_t units, uint8_t* buffer)
    {
        reads.emplace_back(first, units);
        for (uint64_t u = first; u < first + units; ++u) {
            if (bad.count(u))
                return false;
            std::memset(buffer + (u - first) * 8, 'a' + int(u % 26), 8);
        }
        return true;
    }
};

std::string letters(std::initializer_list<std::pair<char, int>> parts)
{
    std::string s;
    for (auto [c, n] : parts)
        s.append(size_t(n) * 8, c);
    return s;
}

TEST(PieceCopy, ReadsRunsInPiecesAndOnlyBadUnitsTakeTheRule)
{
    struct Case {
        const char* what;
        Runs runs;
        uint64_t wanted;
        std::set<uint64_t> bad;
        bool zeros; // the rule for a bad unit: zeros, or the end
        bool answer;
        std::string delivered;
        std::vector<std::pair<uint64_t, uint64_t>> reads;
    } cases[] = {
        {"one run in pieces of four units", {{2, 10}}, 80, {}, true, true,
         letters({{'c', 1}, {'d', 1}, {'e', 1}, {'f', 1}, {'g', 1}, {'h', 1}, {'i', 1}, {'j', 1}, {'k', 1}, {'l', 1}}),
         {{2, 4}, {6, 4}, {10, 2}}},
        {"only what is wanted, the last unit cut", {{0, 10}}, 20, {}, true, true, "aaaaaaaabbbbbbbbcccc", {{0, 3}}},
        {"runs that follow each other are read apart", {{0, 2}, {5, 1}}, 24, {}, true, true,
         letters({{'a', 1}, {'b', 1}, {'f', 1}}), {{0, 2}, {5, 1}}},
        {"a bad unit becomes zeros, the rest of its piece is read unit by unit", {{0, 6}}, 48, {1}, true, true,
         letters({{'a', 1}, {'\0', 1}, {'c', 1}, {'d', 1}, {'e', 1}, {'f', 1}}),
         {{0, 4}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 2}}},
        {"a bad unit ends the copy after the units before it", {{0, 6}}, 48, {2}, false, false,
         letters({{'a', 1}, {'b', 1}}), {{0, 4}, {0, 1}, {1, 1}, {2, 1}}},
        {"runs that hold less than wanted", {{3, 2}}, 80, {}, true, true, letters({{'d', 1}, {'e', 1}}), {{3, 2}}},
        {"nothing wanted reads nothing", {{0, 4}}, 0, {}, true, true, "", {}},
    };
    for (const Case& c : cases) {
        Medium m;
        m.bad = c.bad;
        std::string got;
        const bool answer = piececopy::copy(
            c.runs, 8, c.wanted, 32, [&](uint64_t f, uint64_t n, uint8_t* b) { return m.read(f, n, b); },
            [&](uint64_t, uint8_t* b) {
                std::memset(b, 0, 8);
                return c.zeros;
            },
            [&](const uint8_t* b, size_t n) {
                got.append(reinterpret_cast<const char*>(b), n);
                return true;
            });
        EXPECT_EQ(answer, c.answer) << c.what;
        EXPECT_EQ(got, c.delivered) << c.what;
        EXPECT_EQ(m.reads, c.reads) << c.what;
    }
}

TEST(PieceCopy, ARefusedPieceEndsTheCopy)
{
    Medium m;
    int pieces = 0;
    const bool answer = piececopy::copy(
        Runs{{0, 12}}, 8, 96, 32, [&](uint64_t f, uint64_t n, uint8_t* b) { return m.read(f, n, b); },
        [](uint64_t, uint8_t*) { return true; }, [&](const uint8_t*, size_t) { return ++pieces < 2; });
    EXPECT_FALSE(answer);
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(m.reads.size(), 2u);
}

TEST(PieceCopy, AddUnitJoinsFollowingUnits)
{
    Runs runs;
    for (uint64_t u : {5, 6, 7, 9, 3, 4})
        piececopy::addUnit(runs, u);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, 5u);
    EXPECT_EQ(runs[0].units, 3u);
    EXPECT_EQ(runs[1].first, 9u);
    EXPECT_EQ(runs[2].first, 3u);
    EXPECT_EQ(runs[2].units, 2u);
}

} // namespace
