// The signature engine: the order of the header-check index, the table rows and the shared
// helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include "file_support/common/common.h"
#include "file_support/common/filegen.h"

namespace {

using namespace std::string_view_literals;

int accept(const header_check_input&, file_recovery& rec)
{
    carve_clear_record(rec);
    rec.extension = "x";
    return 1;
}

std::vector<std::string> pendingValues()
{
    std::vector<std::string> out;
    for (const header_check_entry& e : carve_pending_header_checks())
        out.emplace_back(e.value);
    return out;
}

struct Registration {
    uint32_t offset;
    std::string_view value;
};

// Registers the values with one stat, in order, and builds the index of a list holding them.
const std::vector<Registration>* g_registrations = nullptr;
void registerAll(format_stat& stat)
{
    for (const Registration& r : *g_registrations)
        carve_add_header_check(r.offset, r.value, accept, stat);
}
const format_hint kHint = {.extension = "x", .register_signatures = registerAll};
const format_list_entry kList[] = {{0, &kHint}, {0, nullptr}};

void build(const std::vector<Registration>& regs)
{
    g_registrations = &regs;
    carve_build_header_index(kList);
}

// The values of a group's list for one byte, in order.
std::vector<std::string> listOf(const header_check_group& g, uint8_t b)
{
    std::vector<std::string> out;
    for (uint32_t i = g.begin[b]; i < g.begin[b + 1]; ++i)
        out.emplace_back(carve_index_entries()[i].value);
    return out;
}

TEST(SignatureEngine, PendingListIsSortedByOffsetThenBytesWithLongerValuesFirst)
{
    struct Case {
        std::vector<std::string_view> values;
        std::vector<std::string> pending;
    } cases[] = {
        {{"AB"sv, "ABC"sv, "AA"sv}, {"AA", "ABC", "AB"}},
        // An entry of length 0 goes before every entry with a value.
        {{"AB"sv, "Z"sv, ""sv}, {"", "AB", "Z"}},
        // Equal entries keep the order of the calls (the entry is not copied, so the views tell).
        {{"Q"sv, "Q"sv}, {"Q", "Q"}},
    };
    format_stat stat{0, &kHint};
    for (const Case& c : cases) {
        carve_clear_pending_header_checks();
        for (std::string_view v : c.values)
            carve_add_header_check(0, v, accept, stat);
        EXPECT_EQ(pendingValues(), c.pending);
    }
    carve_clear_pending_header_checks();
    carve_add_header_check(0, "Q"sv, accept, stat);
    const std::string_view second = "Q";
    carve_add_header_check(0, second, accept, stat);
    EXPECT_EQ(carve_pending_header_checks()[1].value.data(), second.data());
    carve_clear_pending_header_checks();
}

TEST(SignatureEngine, GroupsOneOffsetEachInAscendingOrder)
{
    for (const auto& regs : {std::vector<Registration>{{0, "ABCD"sv}, {2, "XY"sv}},
                             std::vector<Registration>{{2, "XY"sv}, {0, "ABCD"sv}}}) {
        build(regs);
        const auto& groups = carve_index_groups();
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_EQ(groups[0].offset, 0u);
        EXPECT_EQ(groups[1].offset, 2u);
        EXPECT_EQ(listOf(groups[0], 'A'), std::vector<std::string>{"ABCD"});
        EXPECT_EQ(listOf(groups[1], 'X'), std::vector<std::string>{"XY"});
    }
    carve_free_header_index();
}

TEST(SignatureEngine, ValuesAtOneOffsetShareAGroupAndListsByFirstByte)
{
    build({{0, "PK"sv}, {0, "GIF"sv}, {0, "PKZ"sv}, {0, "PA"sv}});
    const auto& groups = carve_index_groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(listOf(groups[0], 'P'), (std::vector<std::string>{"PA", "PKZ", "PK"}));
    EXPECT_EQ(listOf(groups[0], 'G'), std::vector<std::string>{"GIF"});
    EXPECT_TRUE(listOf(groups[0], 'Q').empty());
    carve_free_header_index();
}

TEST(SignatureEngine, AValueThatCoversAGroupsOffsetJoinsItThroughThatByte)
{
    // The length-0 entry at offset 3 makes the first group; "ABCD" at 0 covers offset 3.
    build({{3, ""sv}, {0, "ABCD"sv}, {1, "Z"sv}});
    const auto& groups = carve_index_groups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].offset, 1u);
    EXPECT_EQ(listOf(groups[0], 'Z'), std::vector<std::string>{"Z"});
    EXPECT_EQ(groups[1].offset, 3u);
    EXPECT_EQ(listOf(groups[1], 0), (std::vector<std::string>{""}));
    EXPECT_EQ(listOf(groups[1], 'D'), std::vector<std::string>{"ABCD"});
    carve_free_header_index();
}

TEST(SignatureEngine, LookupTriesGroupsInOrderAndSkipsOffsetsFromTwoHundredFiftySix)
{
    build({{257, "FAR"sv}, {4, "mid"sv}, {0, "MZ"sv}});
    std::string bytes(300, '\0');
    bytes.replace(257, 3, "FAR");
    file_recovery current, fresh;
    const platform::ByteView far(bytes.data(), bytes.size());
    EXPECT_EQ(carve_lookup(far, 256, current, fresh), nullptr);
    bytes.replace(0, 2, "MZ");
    bytes.replace(4, 3, "mid");
    EXPECT_NE(carve_lookup(far, 256, current, fresh), nullptr);
    // Bytes too short for a value are no match, and no read past them.
    EXPECT_NE(carve_lookup(platform::ByteView(bytes.data(), 6), 256, current, fresh), nullptr); // "MZ" fits
    EXPECT_EQ(carve_lookup(platform::ByteView(bytes.data() + 2, 4), 256, current, fresh), nullptr);
    carve_free_header_index();
}

// Two formats whose checks accept the same bytes: the lower group offset wins, then list order.
int acceptY(const header_check_input&, file_recovery& rec)
{
    carve_clear_record(rec);
    rec.extension = "y";
    return 1;
}
constexpr carve_signature kLater[] = {{.offset = 2, .value = "CD"sv}};
constexpr carve_signature kEarlier[] = {{.offset = 0, .value = "AB"sv}};
constexpr carve_signature kLonger[] = {{.offset = 0, .value = "ABC"sv, .check = acceptY}};

TEST(SignatureEngine, FirstEntryInIndexOrderWins)
{
    const format_hint later = {.extension = "later", .signatures = kLater};
    const format_hint earlier = {.extension = "earlier", .signatures = kEarlier};
    const format_hint longer = {.extension = "longer", .signatures = kLonger};
    const format_list_entry list[] = {{0, &later}, {0, &earlier}, {0, &longer}, {0, nullptr}};
    carve_build_header_index(list);
    const std::string bytes = "ABCD";
    file_recovery current, fresh;
    const format_stat* stat = carve_lookup(platform::ByteView(bytes.data(), bytes.size()), 256, current, fresh);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->hint, &longer); // "ABC" sorts before "AB" in the list of 'A' at offset 0
    EXPECT_STREQ(fresh.extension, "y");
    EXPECT_EQ(fresh.stat, stat);
    const std::string ab = "ABxD";
    stat = carve_lookup(platform::ByteView(ab.data(), ab.size()), 256, current, fresh);
    ASSERT_NE(stat, nullptr);
    EXPECT_EQ(stat->hint, &earlier);
    EXPECT_STREQ(fresh.extension, "earlier"); // a row without an extension takes its format's
    carve_free_header_index();
}

constexpr carve_signature kRow[] = {
    {.value = "RW"sv,
     .tests = {carve::bytes(4, "ok"sv), carve::printable(2, 3), carve::zeros(6, 7), carve::digit(8),
               carve::be16(9) >= 0x0102, carve::one_of(carve::u8(11), {3, 5}), carve::le32(12) != 0},
     .extension = "rw",
     .min_size = 20,
     .size = carve::by_size(carve::le32(12), 10, 2)},
};

TEST(SignatureEngine, RowTestsAndSizeRule)
{
    const format_hint hint = {.extension = "row", .signatures = kRow};
    const format_list_entry list[] = {{0, &hint}, {0, nullptr}};
    carve_build_header_index(list);
    std::string good = std::string("RW") + "ab" + "ok" + std::string(2, '\0') + "7" + "\x01\x02" + "\x05" +
                       std::string("\x64\0\0\0", 4);
    struct Case {
        const char* name;
        size_t at;
        char value;
        bool accepted;
    } cases[] = {
        {"all hold", 0, 0, true},
        {"bytes", 5, 'K', false},
        {"printable", 3, '\x01', false},
        {"zeros", 7, 'z', false},
        {"digit", 8, 'x', false},
        {"compare", 9, '\x00', false},
        {"one of", 11, '\x04', false},
        {"nonzero", 12, '\0', false},
    };
    for (const Case& c : cases) {
        std::string b = good;
        if (c.at)
            b[c.at] = c.value;
        file_recovery current, fresh;
        const bool accepted = carve_lookup(platform::ByteView(b.data(), b.size()), 256, current, fresh) != nullptr;
        EXPECT_EQ(accepted, c.accepted) << c.name;
        if (accepted) {
            EXPECT_STREQ(fresh.extension, "rw");
            EXPECT_EQ(fresh.min_size, 20u);
            EXPECT_EQ(fresh.expected_size, 100u * 2 + 10);
            EXPECT_EQ(fresh.data_check, carve_data_check_by_size);
            EXPECT_EQ(fresh.file_check, carve_file_check_by_size);
        }
    }
    // A field past the bytes refuses instead of reading on.
    file_recovery current, fresh;
    EXPECT_EQ(carve_lookup(platform::ByteView(good.data(), 15), 256, current, fresh), nullptr);
    carve_free_header_index();
}

TEST(SignatureEngine, DataCheckBySize)
{
    std::vector<uint8_t> buffer(8192);
    file_recovery rec;
    rec.expected_size = 10000;
    rec.file_size = 4096;
    EXPECT_EQ(carve_data_check_by_size(platform::ByteView(buffer.data(), buffer.size()), rec), DATA_CHECK_CONTINUE);
    rec.file_size = 8192;
    EXPECT_EQ(carve_data_check_by_size(platform::ByteView(buffer.data(), buffer.size()), rec), DATA_CHECK_STOP);
}

TEST(SignatureEngine, Utf16Signatures)
{
    EXPECT_EQ(carve::utf16le<"Ab1">(), std::string_view("A\0b\0001\0", 6));
    EXPECT_TRUE(carve::utf16le<"">().empty());
}

// Records of "R" + a length byte; anything else ends the chain.
uint64_t recordLength(platform::ByteView r) { return r.u8(0) == 'R' ? r.u8(1) : 0; }
uint64_t farLength(platform::ByteView) { return UINT64_MAX; }

TEST(SignatureEngine, RecordWalk)
{
    // The file: records of 100 bytes up to 5000, then one of 0xFF bytes, then the end at 5255.
    std::vector<uint8_t> file(5300, 0);
    for (size_t at = 0; at < 5000; at += 100) {
        file[at] = 'R';
        file[at + 1] = 100;
    }
    file[5000] = 'R';
    file[5001] = 0xFF;
    // The buffer of a step: [F - 4096, F + 4096) of the file, zeros outside it.
    auto step = [&](uint64_t F) {
        std::vector<uint8_t> b(8192, 0);
        for (size_t i = 0; i < b.size(); ++i)
            if (F + i >= 4096 && F + i - 4096 < file.size())
                b[i] = file[F + i - 4096];
        return b;
    };
    file_recovery rec;
    rec.expected_size = 0;
    std::vector<uint8_t> b = step(0);
    EXPECT_EQ(carve_walk_records(platform::ByteView(b.data(), b.size()), rec, 2, recordLength), DATA_CHECK_CONTINUE);
    EXPECT_EQ(rec.expected_size, 4100u); // the first record whose 2 bytes are not yet in view
    rec.file_size = 4096;
    b = step(4096);
    EXPECT_EQ(carve_walk_records(platform::ByteView(b.data(), b.size()), rec, 2, recordLength), DATA_CHECK_STOP);
    EXPECT_EQ(rec.expected_size, 5255u);

    // A record of a length beyond any medium leaves the walk waiting, never wrapping round.
    file_recovery far;
    EXPECT_EQ(carve_walk_records(platform::ByteView(b.data(), b.size()), far, 2, farLength), DATA_CHECK_CONTINUE);
    EXPECT_GT(far.expected_size, uint64_t(1) << 61);
    EXPECT_EQ(carve_walk_records(platform::ByteView(b.data(), b.size()), far, 2, farLength), DATA_CHECK_CONTINUE);
    // A buffer too small for a record is no record in view.
    file_recovery tiny;
    EXPECT_EQ(carve_walk_records(platform::ByteView(b.data(), 3), tiny, 2, recordLength), DATA_CHECK_CONTINUE);
    EXPECT_EQ(tiny.expected_size, 0u);
}

TEST(SignatureEngine, ClearRecordKeepsBlockSizeAndScratch)
{
    file_recovery rec;
    rec.block_size = 4096;
    rec.check_scratch = 7;
    rec.expected_size = 9;
    rec.extension = "x";
    rec.data_check = carve_data_check_by_size;
    rec.location.start = 5;
    carve_clear_record(rec);
    EXPECT_EQ(rec.block_size, 4096u);
    EXPECT_EQ(rec.check_scratch, 7u);
    EXPECT_EQ(rec.expected_size, 0u);
    EXPECT_EQ(rec.extension, nullptr);
    EXPECT_EQ(rec.data_check, nullptr);
    EXPECT_EQ(rec.location.start, 0u);
}

TEST(SignatureEngine, FileChecksAndIgnoredHeaders)
{
    struct Case {
        file_check_t check;
        uint64_t size, expected, after;
    } cases[] = {
        {carve_file_check_by_size, 100, 80, 80},  {carve_file_check_by_size, 50, 80, 0},
        {carve_file_check_min_size, 50, 80, 0},   {carve_file_check_min_size, 90, 80, 90},
        {carve_file_check_max_size, 90, 80, 80},  {carve_file_check_max_size, 70, 80, 70},
    };
    for (const Case& c : cases) {
        file_recovery rec;
        rec.file_size = c.size;
        rec.expected_size = c.expected;
        c.check(rec);
        EXPECT_EQ(rec.file_size, c.after);
    }
    file_recovery current, fresh;
    EXPECT_EQ(header_ignored_adv(current, fresh), 1);
    current.file_check = carve_file_check_stored;
    carve_note_skipped_header(nullptr);
    fresh.location.start = 1234;
    EXPECT_EQ(header_ignored_adv(current, fresh), 0);
    EXPECT_EQ(carve_skipped_header_offset(), 1234u);
    fresh.location.start = 99;
    carve_note_skipped_header(&fresh); // a start is kept while one is noted
    EXPECT_EQ(carve_skipped_header_offset(), 1234u);
}

TEST(SignatureEngine, DatesAndTimes)
{
    auto view = [](const char* s) { return platform::ByteView(s, std::strlen(s)); };
    const int64_t y2079 = carve_parse_date_short(view("790101000000"));
    const int64_t y1980 = carve_parse_date_short(view("800101000000"));
    EXPECT_GT(y2079, y1980);
    EXPECT_EQ(carve_parse_date_separated(view("1980:01:01:00:00:00")), y1980);
    EXPECT_EQ(carve_parse_date_separated_compact(view("1980-01-01T000000")), y1980);
    EXPECT_EQ(carve_parse_date_compact(view("19800101T000000")), y1980);
    EXPECT_EQ(carve_dos_time_to_unix(0, (0 << 9) | (1 << 5) | 1), y1980);
    EXPECT_EQ(carve_parse_date_separated(view("0000:01:01:00:00:00")), 0);
    EXPECT_EQ(carve_parse_date_separated(view("1980:01:01:00:0")), 0); // cut short
    EXPECT_EQ(carve_parse_date_separated(view("1980:0x:01:00:00:00")), 0);
    // Local time as the C library's mktime gives it, in summer and in winter.
    for (auto [text, month] : {std::pair<const char*, int>{"2024:07:01:12:34:56", 7}, {"2024:01:15:03:04:05", 1}}) {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = month - 1;
        t.tm_mday = month == 7 ? 1 : 15;
        t.tm_hour = month == 7 ? 12 : 3;
        t.tm_min = month == 7 ? 34 : 4;
        t.tm_sec = month == 7 ? 56 : 5;
        t.tm_isdst = -1;
        EXPECT_EQ(carve_parse_date_separated(view(text)), static_cast<int64_t>(std::mktime(&t))) << text;
    }
    EXPECT_EQ(carve_parse_date_separated(view("2024:13:01:00:00:00")), 0);
    EXPECT_EQ(carve_ntfs_time_to_unix(116444736000000000ULL), 0);
    EXPECT_EQ(carve_ntfs_time_to_unix(116444736000000000ULL + 10000000ULL * 86400), 86400);
}

TEST(SignatureEngine, TextCrcAndLog)
{
    EXPECT_EQ(carve_compare_nocase("HeLLo", "hello", 5), 0);
    EXPECT_NE(carve_compare_nocase("Hello", "help", 4), 0);
    EXPECT_EQ(carve_compare_nocase("Hello!", "hello?", 5), 0);
    const char* text = "123456789";
    EXPECT_EQ(crc32_update(text, 9, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, 0xCBF43926u);

    char path[] = "/tmp/velmor-engine-log-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(carve_log_open(path, 1), 0);
    carve_log_printf(8, "shown %d\n", 1);
    const uint32_t old = carve_log_set_levels(0x3FE & ~8u);
    carve_log_printf(8, "dropped\n");
    carve_log_set_levels(old);
    EXPECT_EQ(carve_log_close(), 0);
    carve_log_printf(8, "dropped after close\n");
    FILE* f = std::fopen(path, "r");
    char line[64] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, f));
    EXPECT_STREQ(line, "shown 1\n");
    EXPECT_FALSE(std::fgets(line, sizeof line, f));
    std::fclose(f);
    std::remove(path);
}

} // namespace
