// The signature engine's helpers of output files (footer searches, line ends, renames, the
// header test against a written file), its memory and hex-dump helpers and its small text and
// flag helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "file_support/common/common.h"
#include "file_support/common/filegen.h"
#include "testsupport/TestImages.h"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// The length is passed along with the pointer, so zero bytes inside the text survive; the cases
// with two-byte units depend on that.
platform::ByteView view(std::string_view s) { return platform::ByteView(s.data(), s.size()); }

// An output file in a temporary folder holding the bytes, open for reading and writing.
struct Output {
    // Declared before path because members are initialised in declaration order and path is built
    // from dir. It is also destroyed after the destructor body has run, so the folder outlives the
    // open file.
    testsupport::TempDir dir;
    std::string path;
    FILE* file = nullptr;

    // Mode "w+b" creates or empties the file and allows reading as well. The flush after the write
    // puts the bytes on disk and is what stdio requires before the same stream may go on to read.
    explicit Output(const std::string& bytes, const std::string& name = "f0001234.txt") : path(dir.file(name))
    {
        file = std::fopen(path.c_str(), "w+b");
        EXPECT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fflush(file);
    }
    // The handle belongs to this object. Tests lend it to a record's output field, so code working
    // on the record must not close it.
    ~Output() { std::fclose(file); }
};

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

TEST(SignatureOutputHelpers, ReverseFooterSearch)
{
    // Footers at 100 and across the first 4096-byte step's boundary; searches from the end.
    std::string bytes(9000, 'x');
    // The footers start at 100, 4094 and 8990. The middle one covers bytes 4094 to 4097, so two of
    // its bytes lie on each side of 4096 and a search that looked at each step alone would miss
    // it.
    bytes.replace(100, 4, "%EOF");
    bytes.replace(4094, 4, "%EOF");
    bytes.replace(8990, 4, "%EOF");
    Output out(bytes);
    // The field at is the expected start of the footer, with 0 meaning "not found". For that
    // reason no footer is placed at offset 0, where the two answers would look alike.
    struct Case {
        const char* name;
        uint64_t offset;
        std::string_view footer;
        uint64_t at;
    } cases[] = {
        {"the last footer before the offset", 9000, "%EOF"sv, 8990},
        {"one that starts before the offset and ends past it", 8992, "%EOF"sv, 8990},
        {"one that starts at the offset is not before it", 8990, "%EOF"sv, 4094},
        {"across two steps of the search", 8000, "%EOF"sv, 4094},
        {"the first footer", 4094, "%EOF"sv, 100},
        {"none before the offset", 100, "%EOF"sv, 0},
        {"a footer not in the file", 9000, "%%EOF"sv, 0},
        {"an offset past the file's end", 1u << 20, "%EOF"sv, 8990},
        {"an empty footer", 9000, ""sv, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(file_rsearch(out.file, c.offset, c.footer.data(), c.footer.size()), c.at) << c.name;
    // This footer does occur in the file: bytes 4098 to 8989 are a run of 4892 'x'. The answer 0
    // therefore comes from the limit on the footer's length, not from a failed search.
    const std::string long_footer(4096, 'x');
    EXPECT_EQ(file_rsearch(out.file, 9000, long_footer.data(), long_footer.size()), 0u) << "footers of 4096 bytes";
    // A null file is an ordinary input to both helpers: the search answers 0 and the seek answers
    // -1.
    EXPECT_EQ(file_rsearch(nullptr, 9000, "%EOF", 4), 0u);
    EXPECT_EQ(my_fseek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(my_fseek(out.file, 10, SEEK_SET), 0);
}

TEST(SignatureOutputHelpers, FooterAndLineEndChecks)
{
    // In the first text " END" starts at 4 and 13 and the size is 22. The search starts extra
    // bytes before the end: with 2 it starts at 20, finds 13 and gives 13 + 4 + 2 = 19; with 10 it
    // starts at 12, so only the footer at 4 counts and the size becomes 4 + 4 + 10 = 18.
    struct Case {
        const char* name;
        std::string bytes;
        uint64_t size, extra;
        bool open;
        uint64_t after;
    } cases[] = {
        {"ends after the last footer", "data END more END tail", 22, 0, true, 17},
        {"and the extra bytes after it", "data END more END tail", 22, 2, true, 19},
        {"extra bytes hide the last footer", "data END more END tail", 22, 10, true, 18},
        {"no footer leaves no size", "data more tail", 14, 0, true, 0},
        {"extra not below the size changes nothing", "data END", 8, 8, true, 8},
        {"without an output file nothing changes", "data END", 8, 0, false, 8},
    };
    for (const Case& c : cases) {
        Output out(c.bytes);
        file_recovery rec;
        rec.output = c.open ? out.file : nullptr;
        rec.file_size = c.size;
        carve_find_footer(rec, " END", 4, c.extra);
        EXPECT_EQ(rec.file_size, c.after) << c.name;
    }

    // Flag 1 allows "\n", 2 allows "\r\n" and 4 allows a lone "\r". With 6, "\r\n" grows the size
    // by 2, so the longer form wins over "\r" alone. The line end has to follow the file directly:
    // "x\n" adds nothing even with all three flags.
    struct Newline {
        std::string after;
        unsigned flags;
        uint64_t grows;
    } newlines[] = {
        {"\n", 1, 1},   {"\r\n", 2, 2}, {"\r\n", 4, 1}, {"\r\n", 6, 2}, {"\r\n", 1, 0},
        {"\r", 4, 1},   {"\r", 2, 0},   {"\n", 6, 0},   {"", 7, 0},     {"x\n", 7, 0},
    };
    for (const Newline& n : newlines) {
        Output out("file" + n.after);
        file_recovery rec;
        rec.output = out.file;
        rec.file_size = 4;
        carve_allow_newline(rec, n.flags);
        EXPECT_EQ(rec.file_size, 4 + n.grows) << "flags " << n.flags << " after " << n.after.size();
    }
    // The output is not set here, so there is nothing to read after the file and the size must
    // stay at 4.
    file_recovery closed;
    closed.file_size = 4;
    carve_allow_newline(closed, 7);
    EXPECT_EQ(closed.file_size, 4u);
}

TEST(SignatureOutputHelpers, HeaderInsideAWrittenFile)
{
    // The current file starts at 1000 and needs 300 bytes (a minimum-size check): a header 100
    // bytes in lies inside it, one 400 bytes in may start a new file.
    Output out(std::string(600, 'a'));
    // The current file claims bytes 1000 to 1299. A header at 1100 is inside and gets 0; one at
    // 1300 is the first byte past the needed size and gets 1, as does one at 900, before the file
    // starts.
    file_recovery current;
    current.location.start = 1000;
    current.expected_size = 300;
    // The check reads the output, as a footer search does.
    current.file_check = [](file_recovery& r) {
        my_fseek(r.output, 0, SEEK_END);
        carve_file_check_min_size(r);
    };
    current.output = out.file;
    struct Case {
        uint64_t start;
        int answer;
    } cases[] = {{1100, 0}, {1400, 1}, {1300, 1}, {900, 1}};
    for (const Case& c : cases) {
        // Position 123 is neither the start nor the end of the 600 bytes. The check above seeks to
        // the end, so the position is kept only if the header test puts it back afterwards.
        ASSERT_EQ(my_fseek(out.file, 123, SEEK_SET), 0);
        file_recovery fresh;
        fresh.location.start = c.start;
        EXPECT_EQ(header_ignored_adv(current, fresh), c.answer) << c.start;
        if (c.answer == 0) {
            EXPECT_EQ(ftello(out.file), 123) << "the output's position is kept";
        }
    }
    EXPECT_EQ(current.file_size, 0u) << "the check ran on a copy";
}

TEST(SignatureOutputHelpers, RenamesStayInTheFileFolder)
{
    // Characters unfit for a name turn into underscores, and a run of them gives just one: the two
    // bytes of the accented letter and the space after it become the single "_" in "Caf_menu".
    // Leading dots and slashes leave no trace in the result. In the last text the literal is split
    // because "B" would otherwise be read as another hex digit of \x4E.
    struct Case {
        const char* name;
        std::string text;
        bool wide;
        const char* extension;
        const char* renamed; // null: not renamed
    } cases[] = {
        {"a title", "Quarterly report (2024)\nbody", false, "doc", "f0001234_Quarterly_report_(2024).doc"},
        {"a path cannot leave the folder", "../../etc/passwd", false, "txt", "f0001234_etc_passwd.txt"},
        {"a slash alone", "/", false, "txt", nullptr},
        {"dots only", "...", false, "txt", nullptr},
        {"an empty text", "", false, "txt", nullptr},
        {"a zero ends the text", "Title\0ignored"s, false, "pdf", "f0001234_Title.pdf"},
        {"letters outside ASCII", "Caf\xC3\xA9 menu", false, "txt", "f0001234_Caf_menu.txt"},
        {"a cut after 64 characters", std::string(100, 'a'), false, "txt", nullptr /* checked below */},
        {"an extension that is no name keeps the old one", "clip", false, "mov/mdat", "f0001234_clip.txt"},
        {"two-byte units", "T\0i\0t\0l\0e\0\0\0x\0"s, true, "doc", "f0001234_Title.doc"},
        {"two-byte units outside ASCII", "A\0\x00\x4E" "B\0"s, true, "doc", "f0001234_A_B.doc"},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so a file renamed by one case cannot block the same name
        // in another.
        testsupport::TempDir dir;
        const std::string original = dir.file("f0001234.txt");
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the rename.
        std::ofstream(original) << "contents";
        file_recovery rec;
        ASSERT_TRUE(carve_set_file_name(rec, original));
        rec.extension = c.extension;
        const int answer = c.wide ? carve_rename_from_wide_text(rec, view(c.text)) : carve_rename_from_text(rec, view(c.text));
        // This case has no expected name in the table, so it is recognised by its text and its
        // name is built here with exactly 64 letters.
        if (c.text == std::string(100, 'a')) {
            EXPECT_EQ(answer, 0);
            EXPECT_EQ(std::string(rec.file_name), dir.file("f0001234_" + std::string(64, 'a') + ".txt"));
        } else if (c.renamed) {
            EXPECT_EQ(answer, 0) << c.name;
            EXPECT_EQ(std::string(rec.file_name), dir.file(c.renamed)) << c.name;
        } else {
            EXPECT_EQ(answer, -1) << c.name;
            EXPECT_EQ(std::string(rec.file_name), original) << c.name;
        }
        // Renamed or not, the record must name a file that exists, which shows that the disk and
        // the record changed together or not at all.
        EXPECT_TRUE(exists(rec.file_name)) << c.name;
    }

    // A file of the new name is never replaced; a path that would be too long is not built.
    testsupport::TempDir dir;
    std::ofstream(dir.file("f1.txt")) << "first";
    std::ofstream(dir.file("f1_Title.txt")) << "already there";
    file_recovery rec;
    ASSERT_TRUE(carve_set_file_name(rec, dir.file("f1.txt")));
    rec.extension = "txt";
    EXPECT_EQ(carve_rename_from_text(rec, view("Title")), -1);
    EXPECT_TRUE(exists(dir.file("f1.txt")));
    std::ifstream kept(dir.file("f1_Title.txt"));
    std::string content;
    std::getline(kept, content);
    EXPECT_EQ(content, "already there");
    // A name that fits, whose renamed form would not.
    ASSERT_TRUE(carve_set_file_name(rec, dir.path() + "/" + std::string(kCarveFileNameMax - dir.path().size() - 10, 'n') + ".txt"));
    // The name set above has kCarveFileNameMax - 5 characters: the folder, a slash, the run of 'n'
    // and ".txt". Adding "_Title" brings it to kCarveFileNameMax + 1, while the longest path a
    // record takes is kCarveFileNameMax - 1.
    EXPECT_EQ(carve_rename_from_text(rec, view("Title")), -1);
    // Paths that do not fit the record, or hold a zero byte, are not taken.
    const std::string before = rec.file_name;
    EXPECT_FALSE(carve_set_file_name(rec, std::string(kCarveFileNameMax, 'p')));
    EXPECT_FALSE(carve_set_file_name(rec, "a\0b"sv));
    EXPECT_EQ(std::string(rec.file_name), before);
    EXPECT_TRUE(carve_set_file_name(rec, std::string(kCarveFileNameMax - 1, 'p')));
    file_recovery unnamed;
    EXPECT_EQ(carve_rename_from_text(unnamed, view("Title")), -1);
    EXPECT_EQ(apply_file_date(rec.file_name, 1234567890), 0);
}

TEST(SignatureOutputHelpers, ClearedRecordHasNoOutput)
{
    Output out("x");
    file_recovery rec;
    ASSERT_TRUE(carve_set_file_name(rec, out.path));
    rec.output = out.file;
    rec.rename_output = [](file_recovery&) {};
    // Clearing forgets the handle without closing it; out still owns it and closes it when the
    // test ends.
    carve_clear_record(rec);
    EXPECT_EQ(rec.file_name[0], 0);
    EXPECT_EQ(rec.output, nullptr);
    EXPECT_EQ(rec.rename_output, nullptr);
}

// Runs write with a fresh log open and returns what reached the file. The log is closed before it
// is read, so nothing is left in a buffer. As write is a plain function pointer, the lambdas
// passed in cannot capture.
std::string logOf(void (*write)())
{
    testsupport::TempDir dir;
    const std::string path = dir.file("engine.log");
    EXPECT_EQ(carve_log_open(path.c_str(), 1), 0);
    write();
    carve_log_flush();
    EXPECT_EQ(carve_log_close(), 0);
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SignatureOutputHelpers, HexDumps)
{
    // Nineteen bytes make one full row of 16 and a row of 3. The short row's hex is padded to keep
    // the text column aligned, and the byte 01 is shown as a dot.
    EXPECT_EQ(logOf([] { carve_log_hex_dump(8, view("ABCDEFGHIJKLMNOP\x01 q"sv)); }),
              "0000 41424344 45464748 494a4b4c 4d4e4f50 ABCDEFGHIJKLMNOP\n"
              "0010 012071                              . q\n");
    // A pair shows 8 bytes of each side per row. The left side has 10 bytes and the right 8, so
    // the second row has a left half alone.
    EXPECT_EQ(logOf([] { carve_log_hex_dump_pair(8, view("abcdefghij"), view("abcdXfgh")); }),
              "0000 61626364 65666768 abcdefgh  61626364 58666768 abcdXfgh\n"
              "0008 696a              ij\n");
    EXPECT_EQ(logOf([] { carve_log_hex_dump(1024, view("dropped")); }), "") << "a level outside the mask";
    carve_log_hex_dump(8, view("no log open"));

    testsupport::TempDir home;
    const char* old = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned;
    // afterwards old serves only to tell whether HOME was set.
    const std::string saved = old ? old : "";
    setenv("HOME", home.path().c_str(), 1);
    EXPECT_EQ(carve_log_open_home("engine.log", 2), 0);
    carve_log_printf(8, "line\n");
    EXPECT_EQ(carve_log_close(), 0);
    EXPECT_TRUE(exists(home.file("engine.log")));
    // A log name has to be a plain file name: an empty one, ".." and those with a slash are
    // refused with EINVAL.
    for (const char* bad : {"", "../escape.log", "a/b.log", ".."})
        EXPECT_EQ(carve_log_open_home(bad, 1), EINVAL) << bad;
    // The environment belongs to the whole process, so HOME is put back, or removed again, for the
    // tests that run later.
    if (old)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST(SignatureOutputHelpers, ZeroFilledMemory)
{
    auto* p = static_cast<uint8_t*>(MALLOC(4096));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(std::all_of(p, p + 4096, [](uint8_t b) { return b == 0; }));
    std::free(p);
    // A request for zero bytes ends the process instead of returning null, hence the death test,
    // which runs the call in a child process.
    EXPECT_DEATH(MALLOC(0), "");
#if !defined(__SANITIZE_ADDRESS__)
    // Exhausted memory ends the program with status 1 (the sanitizer's allocator stops it its own way).
    EXPECT_EXIT(MALLOC(SIZE_MAX / 2), testing::ExitedWithCode(1), "");
#endif
}

TEST(SignatureOutputHelpers, SmallHelpers)
{
    // An empty needle is found at 0 and a needle longer than the text is not found. In the first
    // case "Content-Type: " is 14 characters long, so the match starts at 14.
    struct Find {
        std::string_view haystack, needle;
        size_t at;
    } finds[] = {
        {"Content-Type: TEXT/html", "text/HTML", 14}, {"abc", "", 0},  {"abc", "abcd", std::string_view::npos},
        {"aXbxd", "XC", std::string_view::npos},      {"abAB", "ab", 0}, {"xxAb", "aB", 2},
    };
    for (const Find& f : finds)
        EXPECT_EQ(carve_find_nocase(f.haystack, f.needle), f.at) << f.haystack << " / " << f.needle;

    // A power of two maps to itself, 4097 goes up to 8192 and 0 gives 1. Above 2^63 no power of
    // two fits in 64 bits, and the answer is 0.
    const std::pair<uint64_t, uint64_t> powers[] = {{0, 1},          {1, 1},
                                                    {2, 2},          {3, 4},
                                                    {4096, 4096},    {4097, 8192},
                                                    {1ull << 63, 1ull << 63}, {(1ull << 63) + 1, 0}};
    for (auto [n, p] : powers)
        EXPECT_EQ(carve_next_power_of_two(n), p) << n;

    char out[128];
    carve_copy_text(out, "name\0rest"sv);
    EXPECT_STREQ(out, "name");
    // The target holds 128 bytes, so 300 characters are cut to 127 and the terminating zero.
    carve_copy_text(out, std::string(300, 'z'));
    EXPECT_EQ(std::strlen(out), 127u);
    carve_copy_text_trim_end(out, "  padded \t  ");
    EXPECT_STREQ(out, "  padded");
    // Room for five characters and the zero. The leading spaces go first and the cut comes after,
    // so "  a longer title  " leaves "a lon"; the result is the length written.
    char small[6];
    EXPECT_EQ(carve_copy_text_trimmed(small, " \t\n title \r\n"), 5u);
    EXPECT_STREQ(small, "title");
    EXPECT_EQ(carve_copy_text_trimmed(small, "  a longer title  "), 5u);
    EXPECT_STREQ(small, "a lon");
    // With an empty target there is no room even for the terminating zero, so nothing is written
    // and the length is 0.
    EXPECT_EQ(carve_copy_text_trimmed(std::span<char>(), "x"), 0u);

    // Flag n is bit n % 8 of byte n / 8: flag 9 is bit 1 of the second byte, value 0x02. Two bytes
    // hold flags 0 to 15; beyond them a test answers false and set and clear do nothing.
    uint8_t flags[2] = {};
    carve_flag_set(flags, 0);
    carve_flag_set(flags, 9);
    carve_flag_set(flags, 16); // beyond the set: not written
    EXPECT_EQ(flags[0], 0x01);
    EXPECT_EQ(flags[1], 0x02);
    EXPECT_TRUE(carve_flag_test(flags, 9));
    EXPECT_FALSE(carve_flag_test(flags, 8));
    EXPECT_FALSE(carve_flag_test(flags, 1000));
    carve_flag_clear(flags, 9);
    carve_flag_clear(flags, 1000);
    EXPECT_EQ(flags[1], 0x00);

    // Two clock readings bracket the call, so converting the local time back has to land between
    // them, whole seconds included.
    const std::time_t before = std::time(nullptr);
    std::tm now = carve_local_time_now();
    const std::time_t after = std::time(nullptr);
    const std::time_t back = std::mktime(&now);
    EXPECT_GE(back, before);
    EXPECT_LE(back, after);
}

} // namespace
