#include <gtest/gtest.h>

#include <fstream>

#include <cerrno>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RawDevice.h"
#include "ScanLib/RecoveryOutput.h"
#include "ScanLib/SafeNames.h"
#include "testsupport/TestImages.h"

namespace {

TEST(SafeNames, NameComponents)
{
    struct {
        std::string in, out;
    } cases[] = {
        {"photo.jpg", "photo.jpg"},
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"a/b", "a:b"},
        {"/", ":"},
        {"../../etc/passwd", "..:..:etc:passwd"},
        {std::string("a\0b", 3), "a_b"},
        {std::string("\0", 1), "_"},
        {"照片.JPG", "照片.JPG"},
        {".profile", ".profile"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeNameComponent(c.in), c.out) << c.in;
}

TEST(SafeNames, LongNamesAreCutAtACharacterKeepingTheExtension)
{
    std::string longName;
    for (int i = 0; i < 120; ++i)
        longName += "照"; // 3 bytes each
    const std::string cut = safeNameComponent(longName + ".jpg");
    EXPECT_LE(cut.size(), kMaxNameBytes);
    EXPECT_EQ(cut.substr(cut.size() - 4), ".jpg");
    EXPECT_EQ((cut.size() - 4) % 3, 0u);
    const std::string noExt = safeNameComponent(longName);
    EXPECT_LE(noExt.size(), kMaxNameBytes);
    EXPECT_EQ(noExt.size() % 3, 0u);
}

TEST(SafeNames, FolderParts)
{
    struct {
        std::string in;
        std::vector<std::string> out;
    } cases[] = {
        {"/Users/a/Docs", {"Users", "a", "Docs"}},
        {"/", {}},
        {"", {}},
        {"//a//b/", {"a", "b"}},
        {"/../x/./y", {"__", "x", "_", "y"}},
        {std::string("/a\0/b", 5), {"a_", "b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFolderParts(c.in), c.out) << c.in;
}

TEST(SafeNames, TakenNamesGetANumber)
{
    struct {
        std::string name;
        std::set<std::string> taken;
        std::string out;
    } cases[] = {
        {"photo.JPG", {}, "T/photo.JPG"},
        {"photo.JPG", {"T/photo.JPG"}, "T/photo(1).jpg"},
        {"photo.JPG", {"T/photo.JPG", "T/photo(1).jpg"}, "T/photo(2).jpg"},
        {"README", {"T/README"}, "T/README(1)"},
        {".profile", {"T/.profile"}, "T/(1).profile"},
        {"a.tar.gz", {"T/a.tar.gz"}, "T/a.tar(1).gz"},
    };
    for (const auto& c : cases) {
        const auto taken = [&](const std::string& p) { return c.taken.count(p) > 0; };
        EXPECT_EQ(freeSavePath("T", c.name, taken), c.out) << c.name;
    }
    EXPECT_EQ(freeSavePath("T", "x", [](const std::string&) { return true; }), "");
}

} // namespace

namespace {

TEST(SafeNames, FreeNameInsideAnOpenFolderCountsLinksAsTaken)
{
    testsupport::TempDir dir;
    ASSERT_EQ(::symlink("/nonexistent/velmor", dir.file("a.txt").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("b").c_str(), 0755), 0);
    platform::FileDescriptor fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(freeNameAt(fd.get(), "a.txt"), "a(1).txt");
    EXPECT_EQ(freeNameAt(fd.get(), "b"), "b(1)");
    EXPECT_EQ(freeNameAt(fd.get(), "c"), "c");
}

TEST(SafeNames, AFolderTakesAnExistingFolderOrTheNextFreeName)
{
    testsupport::TempDir dir;
    { std::ofstream(dir.file("_")) << "a file took the name first"; }
    ASSERT_EQ(::symlink("/tmp", dir.file("Users").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("Docs").c_str(), 0755), 0);
    { std::ofstream(dir.file("a.b")) << "x"; }
    platform::FileDescriptor fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(folderNameAt(fd.get(), "_"), "_(1)");
    EXPECT_EQ(folderNameAt(fd.get(), "Users"), "Users(1)") << "a link is never entered";
    EXPECT_EQ(folderNameAt(fd.get(), "Docs"), "Docs") << "a folder is entered again";
    EXPECT_EQ(folderNameAt(fd.get(), "new"), "new");
    EXPECT_EQ(folderNameAt(fd.get(), "a.b"), "a(1).b");
    ASSERT_EQ(::mkdir(dir.file("_(1)").c_str(), 0755), 0);
    EXPECT_EQ(folderNameAt(fd.get(), "_"), "_(1)") << "the folder made the first time is found again";
}

TEST(RecoveryOutputTarget, CreatesByNameInsideTheFolderAndNeverThroughALink)
{
    testsupport::TempDir dir;
    testsupport::TempDir outside;
    ASSERT_EQ(::symlink(outside.file("victim").c_str(), dir.file("link").c_str()), 0);
    platform::FileDescriptor fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    RecoveryOutput::Target target(fd.get());

    RecoveryOutput good(nullptr, 3, "x");
    ASSERT_TRUE(good.create("x"));
    EXPECT_TRUE(good.writePiece("abc", 3));
    good.close();
    struct stat st {};
    EXPECT_EQ(::stat(dir.file("x").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 3);

    RecoveryOutput viaLink(nullptr, 3, "link");
    EXPECT_FALSE(viaLink.create("link"));
    EXPECT_EQ(target.error(), EEXIST);
    EXPECT_NE(::lstat(outside.file("victim").c_str(), &st), 0);

    RecoveryOutput nested(nullptr, 3, "a/b");
    EXPECT_FALSE(nested.create("../escape"));
    EXPECT_NE(::lstat((dir.path() + "/../escape").c_str(), &st), 0);
}

} // namespace
