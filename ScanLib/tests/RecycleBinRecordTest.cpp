#include <gtest/gtest.h>

#include <cstring>

#include "NTFSLib/FileRecord.h"
#include "NTFSLib/NTFSVolume.h"
#include "ScanLib/RecycleBinRecord.h"

namespace {

std::vector<uint8_t> version1(const std::u16string& path, size_t size = 544)
{
    std::vector<uint8_t> r(size, 0);
    r[0] = 1;
    for (size_t i = 0; i < path.size() && 24 + 2 * i + 1 < r.size(); ++i) {
        r[24 + 2 * i] = uint8_t(path[i]);
        r[25 + 2 * i] = uint8_t(path[i] >> 8);
    }
    return r;
}

std::vector<uint8_t> version2(const std::u16string& path, uint32_t units)
{
    std::vector<uint8_t> r(28 + 2 * units, 0);
    r[0] = 2;
    for (int i = 0; i < 4; ++i)
        r[24 + i] = uint8_t(units >> (8 * i));
    for (size_t i = 0; i < path.size() && i < units; ++i) {
        r[28 + 2 * i] = uint8_t(path[i]);
        r[29 + 2 * i] = uint8_t(path[i] >> 8);
    }
    return r;
}

struct InfoCase {
    const char* what;
    std::vector<uint8_t> record;
    std::wstring path; // empty: refused
};

class RecycleInfoTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(RecycleInfoTest, Parses)
{
    const InfoCase& c = GetParam();
    std::wstring path;
    const bool ok = ParseRecycleInfoRecord(platform::ByteView(c.record.data(), c.record.size()), path);
    EXPECT_EQ(ok, !c.path.empty()) << c.what;
    EXPECT_EQ(path, c.path) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecycleInfoTest,
    ::testing::Values(InfoCase{"version 1", version1(u"C:\\Users\\Bo\\a.txt"), L"C:\\Users\\Bo\\a.txt"},
                      InfoCase{"version 1 filling all 260 units", version1(std::u16string(260, u'x')),
                               std::wstring(260, L'x')},
                      InfoCase{"version 1 of 560 bytes", version1(u"C:\\a.txt", 560), L""},
                      InfoCase{"version 1 without a path", version1(u""), L""},
                      InfoCase{"version 2", version2(u"D:\\写真.dat", 11), L"D:\\写真.dat"},
                      InfoCase{"version 2 with a surrogate pair", version2(u"C:\\\U0001F600.txt", 10),
                               L"C:\\\U0001F600.txt"},
                      InfoCase{"version 2 count past the record",
                               [] {
                                   auto r = version2(u"C:\\a", 5);
                                   r[24] = 200;
                                   return r;
                               }(),
                               L""},
                      InfoCase{"version 2 of zero units", version2(u"", 0), L""},
                      InfoCase{"too short for a header", std::vector<uint8_t>(10, 2), L""}),
    [](const ::testing::TestParamInfo<InfoCase>& info) { return "case" + std::to_string(info.index); });

TEST(RecycleParse, RecycleFoldersWhateverTheirCase)
{
    RecycleParse parse;
    EXPECT_TRUE(parse.IsRecycleFile(L"$RECYCLE.BIN/S-1-5-21/"));
    EXPECT_TRUE(parse.IsRecycleFile(L"$Recycle.Bin/S-1-5-21/$RABC/"));
    EXPECT_TRUE(parse.IsRecycleFile(L"$recycle.bin"));
    EXPECT_FALSE(parse.IsRecycleFile(L""));
    EXPECT_FALSE(parse.IsRecycleFile(L"Photos/2019/"));
    EXPECT_FALSE(parse.IsRecycleFile(L"$RECYCLE.BIN.old/"));
    EXPECT_FALSE(parse.IsRecycleFile(L"x$RECYCLE.BIN/"));
}

// A resident stream over a byte buffer, as the scan hands a "$I" file's $DATA attribute.
class BufferStream : public CAttrBase {
public:
    BufferStream(const CFileRecord& owner, std::vector<uint8_t> bytes) : CAttrBase({}, owner), m_Bytes(std::move(bytes)) {}
    uint64_t QueryDataLength(uint64_t* allocSize) const override
    {
        if (allocSize)
            *allocSize = m_Bytes.size();
        return m_Bytes.size();
    }
    bool ReadValue(uint64_t offset, void* buffer, uint64_t length, uint64_t* actual) const override
    {
        const uint64_t n = offset >= m_Bytes.size() ? 0 : std::min<uint64_t>(length, m_Bytes.size() - offset);
        if (n)
            std::memcpy(buffer, m_Bytes.data() + offset, n);
        *actual = n;
        return true;
    }
    bool HasValidRuns() const override { return true; }

private:
    std::vector<uint8_t> m_Bytes;
};

class RecycleNames : public ::testing::Test {
protected:
    CNTFSVolume volume{"no-such-device-velmor", L"/"};
    CFileRecord owner{&volume};
};

TEST_F(RecycleNames, TwinsGetTheirFormerNames)
{
    RecycleParse parse;
    BufferStream v1(owner, version1(u"C:\\Users\\Alice\\budget.txt"));
    BufferStream v2(owner, version2(u"C:/Users/Alice/photo.jpg", 25));
    EXPECT_TRUE(parse.setName(L"$IABC123.txt", &v1));
    EXPECT_TRUE(parse.setName(L"$IXYZ.jpg", &v2));
    EXPECT_FALSE(parse.setName(L"$I", nullptr));
    EXPECT_FALSE(parse.setName(L"$X", &v1)) << "no $I in the name";
    BufferStream noSeparator(owner, version1(u"budget.txt"));
    EXPECT_FALSE(parse.setName(L"$INOSEP.txt", &noSeparator));
    BufferStream tooLong(owner, version1(u"C:\\a.txt", 560));
    EXPECT_FALSE(parse.setName(L"$ILONG.txt", &tooLong));

    auto held = [&](const char* name) {
        auto f = std::make_shared<DeletedFile>();
        f->FileName = name;
        f->Path = "/$RECYCLE.BIN/S-1-5-21/";
        parse.addFile(f);
        return f;
    };
    auto a = held("$RABC123.txt");
    auto b = held("$RXYZ.jpg");
    auto orphan = held("$RNOTWIN.doc");
    parse.updateName();
    EXPECT_EQ(a->FileName, "budget.txt");
    EXPECT_EQ(a->Path, "回收站");
    EXPECT_EQ(b->FileName, "photo.jpg");
    EXPECT_EQ(orphan->FileName, "$RNOTWIN.doc") << "a $R file without its $I keeps its name";
    EXPECT_EQ(orphan->Path, "/$RECYCLE.BIN/S-1-5-21/");
    ASSERT_EQ(parse.getCount(), 3);
    EXPECT_EQ(parse.getFile(2), orphan);
    EXPECT_EQ(parse.getFile(3), nullptr);
    parse.clear();
    EXPECT_EQ(parse.getCount(), 0);
}

} // namespace
