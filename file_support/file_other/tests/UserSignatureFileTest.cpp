// The user signature file "filesig.conf": its lines, its malformed lines, its limits, and what its
// signatures do in the index.
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "ModuleCases.h"
#include "file_support/file_other/file_user_signatures.h"

namespace {

using namespace moduletest;

struct Sig {
    std::string extension;
    uint32_t offset;
    Bytes value;
    bool operator==(const Sig&) const = default;
};

std::vector<Sig> parse(std::string_view text)
{
    std::vector<Sig> out;
    for (const custom_signature& s : custom_parse(text))
        out.push_back({s.extension, s.offset, s.value});
    return out;
}

TEST(UserSignatureFile, Lines)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<Sig> want;
    } cases[] = {
        {"hex bytes", "jpg 0 0xFFD8FF\n", {{"jpg", 0, {0xFF, 0xD8, 0xFF}}}},
        {"hex offset, string and hex", "doc 0x200 \"PK\" 0x0304\n", {{"doc", 512, {0x50, 0x4B, 0x03, 0x04}}}},
        {"characters, escapes and separators", "abc 10 'a', '\\n' \"x\\ty\"\n", {{"abc", 10, {0x61, 0x0A, 0x78, 0x09, 0x79}}}},
        {"escapes", "e 0 \"\\0\\b\\r\\q\\\\\"\n", {{"e", 0, {0, 8, 13, 'q', '\\'}}}},
        {"an extension and an offset only", "abc 10\nok 1 'k'\n", {{"ok", 1, {'k'}}}},
        {"comments", "# one\n#two\nok 0 'k'\n# last", {{"ok", 0, {'k'}}}},
        {"a carriage return before the line feed", "ok 0 'k'\r\nno 3 'n'\r\n", {{"ok", 0, {'k'}}, {"no", 3, {'n'}}}},
        {"the last line without a line feed", "ok 0 'k'", {{"ok", 0, {'k'}}}},
        {"an odd hex digit ends the reading", "a 0 'a'\nb 0 0xFFF\nc 0 'c'\n", {{"a", 0, {'a'}}}},
        {"a letter outside quotes ends the reading", "a 0 'a'\nb 0 'b' x\nc 0 'c'\n", {{"a", 0, {'a'}}}},
        {"an empty line takes the next line as its items", "a 0 'a'\n\nb 0 'b'\n", {{"a", 0, {'a'}}}},
        {"an unterminated string ends the reading", "a 0 'a'\nb 0 \"bb\n", {{"a", 0, {'a'}}}},
        {"an unterminated character ends the reading", "a 0 'a'\nb 0 'bb'\n", {{"a", 0, {'a'}}}},
        {"text ending inside the extension", "a 0 'a'\nlast", {{"a", 0, {'a'}}}},
        {"a zero byte ends the text", std::string("a 0 'a'\nb 0 'b'\n\0c 0 'c'\n", 25), {{"a", 0, {'a'}}, {"b", 0, {'b'}}}},
        // Limits of the fields the signatures go into.
        {"an extension of 20 characters", "abcdefghijklmnopqrst 0 'a'\n", {{"abcdefghijklmnopqrst", 0, {'a'}}}},
        {"a longer extension ends the reading", "a 0 'a'\nabcdefghijklmnopqrstu 0 'a'\nb 0 'b'\n", {{"a", 0, {'a'}}}},
        {"a signature reaching past 8 KiB ends the reading", "a 8191 'a'\nb 8191 'bb'\nc 0 'c'\n", {{"a", 8191, {'a'}}}},
        {"a huge offset does not wrap round", "a 99999999999999999999999 'a'\nb 0 'b'\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text), c.want) << c.name;
}

TEST(UserSignatureFile, ManyBytesInOneSignature)
{
    std::string line = "big 0 0x";
    for (int i = 0; i < 3000; ++i)
        line += "AB";
    const auto sigs = parse(line + "\n");
    ASSERT_EQ(sigs.size(), 1u);
    EXPECT_EQ(sigs[0].value, Bytes(3000, 0xAB));
}

// Runs in a folder of its own: the file is read from the working directory.
class UserSignatureFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        char* here = getcwd(nullptr, 0);
        m_previous = here;
        std::free(here);
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(chdir(m_previous.c_str()), 0);
        CFileOtherSupport::Init(); // no user signatures left behind
    }
    void write(const std::string& text)
    {
        std::ofstream out("filesig.conf", std::ios::binary | std::ios::trunc);
        out << text;
    }
    testsupport::TempDir m_dir;
    std::string m_previous;
};

TEST_F(UserSignatureFileOnDisk, SignaturesMatchNewestFirstAndAreNeverReported)
{
    write("one 0 \"USERSIG\"\ntwo 0 \"USERSIG\"\nfar 300 'z'\n");
    CFileOtherSupport::Init();
    ASSERT_EQ(custom_signatures().size(), 3u);
    EXPECT_EQ(custom_signatures()[0].extension, "far");
    Bytes image(4096, 0);
    text(image, "USERSIG");
    fill(image, 8192);
    Medium medium(image);
    const Hit hit = analyseAt(medium, 4096);
    EXPECT_TRUE(hit.header);
    EXPECT_FALSE(hit.reported); // no size, so no found file
    EXPECT_STREQ(CFileOtherSupport::currentRecord().extension, "two");
    EXPECT_EQ(CFileOtherSupport::currentRecord().stat->hint, &file_hint_custom);
    // A signature past offset 255 is registered but never looked up.
    Bytes far(300, 0);
    far.push_back('z');
    fill(far, 8192);
    EXPECT_FALSE(CFileOtherSupport().CheckHeader(platform::ByteView(far.data(), far.size())));
}

TEST_F(UserSignatureFileOnDisk, EachScanReadsTheFileAgain)
{
    write("one 0 \"USERSIG\"\n");
    CFileOtherSupport::Init();
    Bytes b(8192, 0);
    std::memcpy(b.data(), "USERSIG", 7);
    EXPECT_TRUE(CFileOtherSupport().CheckHeader(platform::ByteView(b.data(), b.size())));
    write("other 0 \"OTHERSIG\"\n");
    CFileOtherSupport::Init();
    EXPECT_FALSE(CFileOtherSupport().CheckHeader(platform::ByteView(b.data(), b.size())));
    ASSERT_EQ(unlink("filesig.conf"), 0);
    CFileOtherSupport::Init();
    EXPECT_TRUE(custom_signatures().empty());
}

TEST_F(UserSignatureFileOnDisk, AFileOverTheLimitIsIgnored)
{
    std::string text = "big 0 \"USERSIG\"\n";
    text.resize(kCustomSignatureFileLimit + 1, '#');
    write(text);
    CFileOtherSupport::Init();
    EXPECT_TRUE(custom_signatures().empty());
    text.resize(kCustomSignatureFileLimit);
    write(text);
    CFileOtherSupport::Init();
    EXPECT_EQ(custom_signatures().size(), 1u);
}

TEST_F(UserSignatureFileOnDisk, MalformedLinesAreLogged)
{
    write("ok 0 'k'\nbad 0 x rest\n");
    const std::string log = m_dir.file("engine.log");
    ASSERT_EQ(carve_log_open(log.c_str(), 1), 0);
    CFileOtherSupport::Init();
    carve_log_close();
    std::ifstream in(log);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("Open signature file filesig.conf\n"), std::string::npos);
    EXPECT_NE(all.find("register a signature for ok\n"), std::string::npos);
    EXPECT_NE(all.find("Can't parse signature: x rest\n"), std::string::npos);
    EXPECT_EQ(custom_signatures().size(), 1u);
}

} // namespace
