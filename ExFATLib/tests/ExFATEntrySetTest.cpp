#include <gtest/gtest.h>

#include "ExFATLib/ExFATEntrySet.h"
#include "ExFATLib/tests/ExFATImageBuilder.h"

using namespace exfattest;

namespace {

platform::ByteView view(const std::vector<uint8_t>& b) { return platform::ByteView(b.data(), b.size()); }

FileSpec photo()
{
    FileSpec f;
    f.name = u"IMG_0042.JPG";
    f.size = 10000;
    f.firstCluster = 50;
    return f;
}

TEST(ExFATEntrySet, ReadsTheFieldsOfAValidSet)
{
    FileSpec f = photo();
    f.flags = 1;
    f.modified = (0x5A21u << 16) | 0x6B20u;
    const auto set = EntrySet(f);
    ExFATEntrySet s;
    ASSERT_EQ(ParseExFATEntrySet(view(set), s), ExFATSetStatus::Valid);
    EXPECT_EQ(s.name, L"IMG_0042.JPG");
    EXPECT_EQ(s.secondaryCount, 2);
    EXPECT_FALSE(s.deleted);
    EXPECT_FALSE(s.directory);
    EXPECT_EQ(s.validDataLength, 10000u);
    EXPECT_EQ(s.firstCluster, 50u);
    EXPECT_FALSE(s.contiguous());
    EXPECT_EQ(s.bytes.size(), 96u);
    EXPECT_EQ(ExFATTimeText(view(set), 1), "2025/1/1 13:25");
    EXPECT_EQ(ExFATTimeText(view(set), 7), "1980/1/1 0:0");
}

TEST(ExFATEntrySet, NamesJoinTheirEntriesAndStopAtTheNameLength)
{
    FileSpec f = photo();
    f.name = u"twenty_characters_xy";
    auto set = EntrySet(f);
    EXPECT_EQ(ExFATFileName(view(set), 3), L"twenty_characters_xy");
    set[35] = 7; // name length
    EXPECT_EQ(ExFATFileName(view(set), 3), L"twenty_");
    // A pair of surrogates is one character.
    f.name = u"\xD83D\xDE00.png";
    set = EntrySet(f);
    EXPECT_EQ(ExFATFileName(view(set), 2), L"\U0001F600.png");
}

struct SetCase {
    const char* what;
    void (*mutate)(std::vector<uint8_t>&);
    ExFATSetStatus status;
    std::wstring name;
};

const SetCase kSetCases[] = {
    {"valid", [](std::vector<uint8_t>&) {}, ExFATSetStatus::Valid, L"IMG_0042.JPG"},
    {"secondary count 1",
     [](std::vector<uint8_t>& s) {
         s[1] = 1;
         FixChecksum(s);
     },
     ExFATSetStatus::TooFewSecondaries, L""},
    {"secondary count 19",
     [](std::vector<uint8_t>& s) {
         s[1] = 19;
         s.resize(20 * 32, 0);
     },
     ExFATSetStatus::TooManySecondaries, L""},
    {"set runs past the buffer", [](std::vector<uint8_t>& s) { s.resize(80); }, ExFATSetStatus::Truncated, L""},
    {"no stream entry",
     [](std::vector<uint8_t>& s) {
         s[32] = 0xC1;
         FixChecksum(s);
     },
     ExFATSetStatus::NoStreamEntry, L""},
    {"name length past the set",
     [](std::vector<uint8_t>& s) {
         s[35] = 200;
         FixChecksum(s);
         s.resize(s.size() + 64, 'x'); // bytes after the set are never part of the name
     },
     ExFATSetStatus::Valid, L"IMG_0042.JPG"},
    {"deleted: cleared in-use bits restored for the checksum", [](std::vector<uint8_t>& s) { MarkDeleted(s); },
     ExFATSetStatus::Valid, L"IMG_0042.JPG"},
    {"failing checksum: read all the same", [](std::vector<uint8_t>& s) { s[40] ^= 1; },
     ExFATSetStatus::ChecksumMismatch, L"IMG_0042.JPG"},
    {"failing checksum of a deleted set",
     [](std::vector<uint8_t>& s) {
         MarkDeleted(s);
         s[70] ^= 0x20;
     },
     ExFATSetStatus::ChecksumMismatch, L"IMg_0042.JPG"},
    {"no file entry", [](std::vector<uint8_t>& s) { s[0] = 0xC0; }, ExFATSetStatus::NotFileEntry, L""},
};

TEST(ExFATEntrySet, SetsAreChecked)
{
    for (const auto& c : kSetCases) {
        auto set = EntrySet(photo());
        c.mutate(set);
        ExFATEntrySet s;
        EXPECT_EQ(ParseExFATEntrySet(view(set), s), c.status) << c.what;
        if (c.status == ExFATSetStatus::Valid || c.status == ExFATSetStatus::ChecksumMismatch) {
            EXPECT_EQ(s.name, c.name) << c.what;
        }
    }
    ExFATEntrySet s;
    EXPECT_EQ(ParseExFATEntrySet(platform::ByteView(), s), ExFATSetStatus::NotFileEntry);
}

TEST(ExFATEntrySet, DeletedSetsKeepTheirFields)
{
    FileSpec f = photo();
    f.directory = true;
    f.deleted = true;
    const auto set = EntrySet(f);
    ExFATEntrySet s;
    ASSERT_EQ(ParseExFATEntrySet(view(set), s), ExFATSetStatus::Valid);
    EXPECT_TRUE(s.deleted);
    EXPECT_TRUE(s.directory);
    EXPECT_EQ(ExFATEntryKind(view(set)), kKindDeletedFolder);
}

TEST(ExFATEntrySet, KindsOfTypeBytes)
{
    const std::pair<uint8_t, int> cases[] = {
        {0x00, 0},    {0x01, 1},    {0x03, 259},  {0x7F, 1},    {0x40, 516},  {0x41, 517},  {0x80, 2},
        {0x81, 257},  {0x82, 258},  {0x83, 259},  {0x84, 256},  {0x86, 256},  {0x9F, 256},  {0xA0, 1025},
        {0xA1, 1026}, {0xA2, 1027}, {0xA3, 1024}, {0xBF, 1024}, {0xC0, 513},  {0xC1, 514},  {0xC2, 515},
        {0xC3, 512},  {0xDF, 512},  {0xE0, 2048}, {0xFF, 2048}, {0x05, 288},  {0x85, 287},
    };
    for (auto [type, kind] : cases) {
        std::vector<uint8_t> e(32, 0);
        e[0] = type;
        EXPECT_EQ(ExFATEntryKind(view(e)), kind) << int(type);
    }
    std::vector<uint8_t> folder(32, 0);
    folder[0] = 0x85;
    folder[4] = 0x10;
    EXPECT_EQ(ExFATEntryKind(view(folder)), 260);
    EXPECT_EQ(ExFATEntryKind(platform::ByteView(folder.data(), 31)), -1);
}

} // namespace
