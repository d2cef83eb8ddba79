#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "DiskLib/NSVirtualDiskManage.h"
#include "Preview/core/PreviewScratch.h"
#include "testsupport/TestImages.h"

namespace {

using testsupport::pathExists;
using testsupport::fileMode;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

struct ScratchRoot : ::testing::Test {
    testsupport::TempDir tmp;
    NSVirtualDiskManage disk{tmp.path()};
    void SetUp() override
    {
        disk.CreatePreviewPath();
        ASSERT_FALSE(disk.processRoot().empty());
    }
};

TEST_F(ScratchRoot, CopiesLieTwoUniqueFoldersDownHiddenAndPrivate)
{
    PreviewScratch a(disk.processRoot()), b(disk.processRoot());
    const std::optional<std::string> fa = a.CreateFile(), fb = b.CreateFile();
    ASSERT_TRUE(fa && fb);
    EXPECT_NE(*fa, *fb);
    EXPECT_NE(a.strDeletePath(), b.strDeletePath()) << "two windows never share a folder";
    EXPECT_EQ(parentOf(*fa), a.strDeletePath());
    EXPECT_EQ(parentOf(a.strDeletePath()), disk.processRoot());
    EXPECT_EQ(fileMode(*fa), 0700u);
    EXPECT_EQ(fileMode(a.strDeletePath()), 0700u);

    const std::string bytes = "clip bytes";
    ASSERT_TRUE(a.writeFile(*fa, "../../holiday.mov", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_EQ(a.strFilePath(), *fa + "/._.._holiday.mov") << "the name is made safe and hidden";
    EXPECT_EQ(fileMode(a.strFilePath()), 0600u);
    EXPECT_EQ(contents(a.strFilePath()), bytes);
    ASSERT_TRUE(b.writeFile(*fb, "", nullptr, 0));
    EXPECT_EQ(b.strFilePath(), *fb + "/.preview");
    EXPECT_EQ(contents(b.strFilePath()), "");

    a.DeleteFileEvent();
    EXPECT_FALSE(pathExists(*fa));
    EXPECT_TRUE(a.strFilePath().empty());
    EXPECT_TRUE(a.strDeletePath().empty());
    EXPECT_TRUE(pathExists(b.strFilePath())) << "only the window's own copy goes";
    a.DeleteFileEvent(); // nothing held: nothing happens
}

TEST_F(ScratchRoot, AFailedWriteLeavesNoFile)
{
    PreviewScratch a(disk.processRoot());
    const std::optional<std::string> folder = a.CreateFile();
    ASSERT_TRUE(folder);
    const std::string gone = *folder + "/gone";
    EXPECT_FALSE(a.writeFile(gone, "x.mov", reinterpret_cast<const uint8_t*>("x"), 1));
    EXPECT_EQ(a.strFilePath(), gone + "/.x.mov");
    a.DeleteFileEvent();
    EXPECT_FALSE(pathExists(*folder));
}

TEST_F(ScratchRoot, ANewCopyOfTheSameWindowReplacesItsOldFolder)
{
    PreviewScratch a(disk.processRoot());
    const std::optional<std::string> first = a.CreateFile();
    ASSERT_TRUE(first && a.writeFile(*first, "a.mp4", reinterpret_cast<const uint8_t*>("1"), 1));
    const std::string oldTop = a.strDeletePath();
    const std::optional<std::string> second = a.CreateFile();
    ASSERT_TRUE(second);
    EXPECT_FALSE(pathExists(oldTop));
    EXPECT_TRUE(pathExists(*second));
}

TEST(PreviewScratch, NoRootNoCopy)
{
    testsupport::TempDir tmp;
    EXPECT_FALSE(PreviewScratch("").CreateFile());
    EXPECT_FALSE(PreviewScratch(tmp.file("missing")).CreateFile());
}

TEST(PreviewScratch, ExitRemovesTheOwnRootAndDeadOnesButNotALiveProcesssRoot)
{
    testsupport::TempDir tmp;
    NSVirtualDiskManage live(tmp.path()), ending(tmp.path());
    live.CreatePreviewPath();
    ending.CreatePreviewPath();
    ASSERT_NE(live.processRoot(), ending.processRoot());
    const std::string dead = ending.VirtualDiskPath() + "/.var-dead00";
    ASSERT_EQ(::mkdir(dead.c_str(), 0700), 0);
    std::ofstream(dead + "/left.mov") << "x";
    const std::string liveRoot = live.processRoot(), endingRoot = ending.processRoot();
    PreviewScratch copy(liveRoot);
    const std::optional<std::string> folder = copy.CreateFile();
    ASSERT_TRUE(folder && copy.writeFile(*folder, "a.mov", reinterpret_cast<const uint8_t*>("1"), 1));

    ending.DeleteVirtualDisk();
    ending.DeletePreviewPath();
    EXPECT_FALSE(pathExists(endingRoot));
    EXPECT_FALSE(pathExists(dead)) << "no process holds it";
    EXPECT_TRUE(pathExists(copy.strFilePath())) << "the other process still previews";
    live.DeletePreviewPath();
    EXPECT_FALSE(pathExists(live.VirtualDiskPath()));
}

TEST(PreviewScratch, TheRuntimeFolderIsPreferredWhenItIsPrivateAndLargeEnough)
{
    testsupport::TempDir tmp;
    const std::string runtime = tmp.file("run"), cache = tmp.file("cache");
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    EXPECT_EQ(NSVirtualDiskManage::scratchParent(runtime, cache, 1), runtime);
    EXPECT_EQ(NSVirtualDiskManage::scratchParent(runtime, cache, UINT64_MAX), cache) << "too small";
    EXPECT_EQ(NSVirtualDiskManage::scratchParent("", cache, 1), cache) << "missing";
    EXPECT_EQ(NSVirtualDiskManage::scratchParent(tmp.file("none"), cache, 1), cache);
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    EXPECT_EQ(NSVirtualDiskManage::scratchParent(runtime, cache, 1), cache) << "others may enter it";
    const std::string link = tmp.file("link");
    ASSERT_EQ(::chmod(runtime.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(runtime.c_str(), link.c_str()), 0);
    EXPECT_EQ(NSVirtualDiskManage::scratchParent(link, cache, 1), cache);
}

} // namespace
