#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/RecoveryOutput.h"
#include "testsupport/TestImages.h"

namespace {

// A medium that hands out a file's bytes piece by piece and can fail at one piece.
struct FakeReader {
    std::vector<uint8_t> bytes;
    size_t pieceBytes = 4;
    int failAtPiece = -1; // 0-based; -1: never
    bool readPiece(size_t index, std::vector<uint8_t>& out) const
    {
        if (static_cast<int>(index) == failAtPiece)
            return false;
        const size_t at = index * pieceBytes;
        out.assign(bytes.begin() + static_cast<long>(at),
                   bytes.begin() + static_cast<long>(std::min(bytes.size(), at + pieceBytes)));
        return true;
    }
};

FakeReader& reader()
{
    static FakeReader r;
    return r;
}

struct Calls {
    std::vector<std::string> reads;
};
Calls& calls()
{
    static Calls c;
    return c;
}

// A writer built the way the file-system writers are: exclusive output, one piece at a time, the
// shared output reporting progress.
template <int N>
class FakeWriter : public RecoverFileDelegate {
public:
    FileBytes getData(const DeletedFilePtr&, const DiskItemPtr&, uint64_t, uint64_t) override
    {
        calls().reads.push_back("writer" + std::to_string(N) + ".getData");
        return std::vector<uint8_t>{uint8_t(N)};
    }
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t, bool,
                      const std::string& path) override
    {
        if (!file || !disk)
            return false;
        RecoveryOutput out(dataSource, file->FileSize, file->FileName);
        if (!out.create(path))
            return false;
        std::vector<uint8_t> piece;
        for (size_t i = 0; !out.complete(); ++i) {
            if (!reader().readPiece(i, piece) || piece.empty() || !out.writePiece(piece.data(), piece.size()))
                return false;
        }
        return true;
    }
};

// Reads like the NTFS writer: only through the read with the formatted flag.
class FakeFlagWriter : public FakeWriter<3> {
public:
    FileBytes getData(const DeletedFilePtr&, const DiskItemPtr&, uint64_t, uint64_t) override { return std::nullopt; }
    FileBytes getData0(const DeletedFilePtr&, const DiskItemPtr&, uint64_t, uint64_t limit, bool formatted) override
    {
        calls().reads.push_back("writer3.getData0 " + std::to_string(limit) + (formatted ? " formatted" : ""));
        return std::vector<uint8_t>{3};
    }
};

class Progress : public RecoverFileDataSource {
public:
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string& name) override
    {
        seen.push_back({total, curr});
        names.push_back(name);
    }
    std::vector<std::pair<uint64_t, uint64_t>> seen;
    std::vector<std::string> names;
};

std::shared_ptr<const ScannerRegistry> registry()
{
    return std::make_shared<const ScannerRegistry>(std::vector<ScannerEntry>{
        {"exfat", kAnyVolumeType, nullptr, nullptr, writer<FakeWriter<1>>},
        {"msdos", "MS-DOS (FAT32)", nullptr, nullptr, writer<FakeWriter<2>>},
        {"ntfs", kAnyVolumeType, nullptr, nullptr, writer<FakeFlagWriter>},
        {"hfs", kAnyVolumeType, nullptr, nullptr, nullptr},
    });
}

DiskItemPtr disk(const std::string& kind, const std::string& type = "")
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = "sdz9";
    d->VolumeKind = kind;
    d->VolumeType = type;
    return d;
}

DeletedFilePtr file(uint64_t size)
{
    auto f = std::make_shared<DeletedFile>();
    f->FileName = "photo.jpg";
    f->FileSize = size;
    return f;
}

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class RecoverFileDeletelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reader() = FakeReader{};
        for (int i = 0; i < 20; ++i)
            reader().bytes.push_back(static_cast<uint8_t>('a' + i));
        calls().reads.clear();
        rf.setDataSource(&progress);
    }
    RecoverFileDeletel rf{registry()};
    Progress progress;
    testsupport::TempDir dir;
};

TEST_F(RecoverFileDeletelTest, ReadsGoToTheWriterOfTheKind)
{
    struct {
        const char* kind;
        const char* type;
        bool formatted;
        const char* call; // "" when nothing serves the kind
    } cases[] = {
        {"exfat", "", false, "writer1.getData"},
        {"msdos", "MS-DOS (FAT32)", false, "writer2.getData"},
        {"msdos", "MS-DOS (FAT16)", false, ""},
        {"ntfs", "", false, "writer3.getData0 100"},
        {"ntfs", "", true, "writer3.getData0 100 formatted"},
        {"hfs", "", false, ""},
        {"Disk", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.type);
        calls().reads.clear();
        const FileBytes data = rf.getData(file(20), disk(c.kind, c.type), 2, 100, c.formatted);
        if (*c.call) {
            ASSERT_TRUE(data.has_value());
            ASSERT_EQ(calls().reads.size(), 1u);
            EXPECT_EQ(calls().reads[0], c.call);
        } else {
            EXPECT_FALSE(data.has_value());
            EXPECT_TRUE(calls().reads.empty());
        }
    }
    EXPECT_FALSE(rf.getData(nullptr, disk("exfat"), 2, 0, false).has_value());
    EXPECT_FALSE(rf.getData(file(1), nullptr, 2, 0, false).has_value());
    EXPECT_TRUE(progress.seen.empty());
}

TEST_F(RecoverFileDeletelTest, WritesPieceByPieceWithProgress)
{
    const std::string out = dir.file("photo.jpg");
    ASSERT_TRUE(rf.RecvoeryFile(file(18), disk("exfat"), 2, false, out));
    EXPECT_EQ(slurp(out), "abcdefghijklmnopqr");
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{18, 4}, {18, 8}, {18, 12}, {18, 16}, {18, 18}};
    EXPECT_EQ(progress.seen, expected);
    EXPECT_EQ(progress.names.back(), "photo.jpg");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~[] { mode_t m = umask(0); umask(m); return m; }());
}

TEST_F(RecoverFileDeletelTest, ExistingOutputIsNeverTouched)
{
    const std::string out = dir.file("photo.jpg");
    std::ofstream(out) << "keep me";
    EXPECT_FALSE(rf.RecvoeryFile(file(18), disk("ntfs"), 2, false, out));
    EXPECT_EQ(slurp(out), "keep me");
    EXPECT_TRUE(progress.seen.empty());
}

TEST_F(RecoverFileDeletelTest, ALinkInTheOutputsPlaceIsNotFollowed)
{
    const std::string target = dir.file("elsewhere");
    std::ofstream(target) << "keep me";
    const std::string out = dir.file("photo.jpg");
    ASSERT_EQ(::symlink(target.c_str(), out.c_str()), 0);
    EXPECT_FALSE(rf.RecvoeryFile(file(18), disk("exfat"), 2, false, out));
    EXPECT_EQ(slurp(target), "keep me");
}

TEST_F(RecoverFileDeletelTest, AFailedPieceAnswersNoAndKeepsWhatWasWritten)
{
    reader().failAtPiece = 3;
    const std::string out = dir.file("photo.jpg");
    EXPECT_FALSE(rf.RecvoeryFile(file(20), disk("msdos", "MS-DOS (FAT32)"), 2, false, out));
    EXPECT_EQ(slurp(out), "abcdefghijkl");
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {{20, 4}, {20, 8}, {20, 12}};
    EXPECT_EQ(progress.seen, expected);
}

TEST_F(RecoverFileDeletelTest, UnservedKindsCreateNothing)
{
    for (auto d : {disk("msdos", "MS-DOS (FAT16)"), disk("hfs"), disk("apfs"), disk("Disk")}) {
        SCOPED_TRACE(d->VolumeKind + " " + d->VolumeType);
        const std::string out = dir.file("x-" + d->VolumeKind);
        EXPECT_FALSE(rf.RecvoeryFile(file(4), d, 2, false, out));
        struct stat st {};
        EXPECT_NE(::stat(out.c_str(), &st), 0);
    }
    EXPECT_FALSE(rf.RecvoeryFile(nullptr, disk("exfat"), 2, false, dir.file("a")));
    EXPECT_FALSE(rf.RecvoeryFile(file(4), nullptr, 2, false, dir.file("b")));
}

TEST_F(RecoverFileDeletelTest, WithoutADataSourceNothingIsReported)
{
    RecoverFileDeletel quiet(registry());
    ASSERT_TRUE(quiet.RecvoeryFile(file(8), disk("exfat"), 2, false, dir.file("q")));
    EXPECT_EQ(slurp(dir.file("q")), "abcdefgh");
    EXPECT_TRUE(progress.seen.empty());
}

} // namespace
