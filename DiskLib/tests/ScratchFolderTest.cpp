#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "DiskLib/NSVirtualDiskManage.h"
#include "DiskLib/TmpDiskManager.h"
#include "testsupport/TestImages.h"

namespace {

using testsupport::pathExists;
using testsupport::fileMode;

void touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(ScratchFolder, IsMadeWithMissingParentsAndMode0700)
{
    testsupport::TempDir tmp;
    const mode_t old = ::umask(0);
    NSVirtualDiskManage m(tmp.file("cache/deeper"));
    EXPECT_EQ(m.VirtualDiskSizeByte(), 0u);
    m.CreatePreviewPath();
    ::umask(old);
    EXPECT_EQ(m.VirtualDiskPath(), tmp.file("cache/deeper/.DiskVelmor"));
    EXPECT_TRUE(m.isDiskPreViewPath);
    EXPECT_TRUE(m.isDisk());
    EXPECT_EQ(fileMode(m.VirtualDiskPath()), 0700u);
    EXPECT_EQ(m.VirtualDiskSizeByte(), 1000000000u);
}

TEST(ScratchFolder, AnEarlierFolderKeepsItsContentsUntilExit)
{
    testsupport::TempDir tmp;
    ::mkdir(tmp.file(".DiskVelmor").c_str(), 0755);
    touch(tmp.file(".DiskVelmor/left.mov"));
    NSVirtualDiskManage m(tmp.path());
    m.CreatePreviewPath();
    EXPECT_TRUE(m.isDisk());
    EXPECT_TRUE(pathExists(tmp.file(".DiskVelmor/left.mov")));
    EXPECT_EQ(fileMode(m.VirtualDiskPath()), 0700u) << "tightened to the owner";
    m.DeleteVirtualDisk();
    m.DeletePreviewPath();
    EXPECT_FALSE(pathExists(m.VirtualDiskPath()));
    EXPECT_FALSE(m.isDisk());
}

TEST(ScratchFolder, FilesAreMode0600AndStayInside)
{
    testsupport::TempDir tmp;
    NSVirtualDiskManage m(tmp.path());
    m.CreatePreviewPath();
    std::string path;
    platform::FileDescriptor fd = m.createScratchFile("../../escape/clip.mov", path);
    ASSERT_TRUE(fd.valid());
    EXPECT_EQ(path.rfind(m.VirtualDiskPath() + "/", 0), 0u);
    EXPECT_EQ(path.find('/', m.VirtualDiskPath().size() + 1), std::string::npos);
    EXPECT_EQ(fileMode(path), 0600u);
    std::string again;
    EXPECT_FALSE(m.createScratchFile("../../escape/clip.mov", again).valid()) << "created exclusively";
    std::string folder;
    ASSERT_TRUE(m.createScratchFolder("doc", folder));
    EXPECT_EQ(fileMode(folder), 0700u);
}

TEST(ScratchFolder, RemovalDoesNotFollowLinks)
{
    testsupport::TempDir tmp;
    const std::string outside = tmp.file("outside");
    ::mkdir(outside.c_str(), 0700);
    touch(outside + "/keep.jpg");
    NSVirtualDiskManage m(tmp.file("cache"));
    m.CreatePreviewPath();
    const std::string scratch = m.VirtualDiskPath();
    ::mkdir((scratch + "/sub").c_str(), 0700);
    touch(scratch + "/sub/a.tmp");
    ASSERT_EQ(::symlink(outside.c_str(), (scratch + "/link").c_str()), 0);
    ASSERT_EQ(::symlink((outside + "/keep.jpg").c_str(), (scratch + "/sub/file-link").c_str()), 0);
    m.DeletePreviewPath();
    EXPECT_FALSE(pathExists(scratch));
    EXPECT_TRUE(pathExists(outside + "/keep.jpg"));
}

TEST(ScratchFolder, AScratchPathThatIsALinkLosesOnlyTheLink)
{
    testsupport::TempDir tmp;
    const std::string outside = tmp.file("outside");
    ::mkdir(outside.c_str(), 0700);
    touch(outside + "/keep.jpg");
    ASSERT_EQ(::symlink(outside.c_str(), tmp.file(".DiskVelmor").c_str()), 0);
    NSVirtualDiskManage m(tmp.path());
    m.CreatePreviewPath();
    EXPECT_FALSE(m.isDiskPreViewPath) << "a link is not our folder";
    m.DeletePreviewPath();
    EXPECT_FALSE(pathExists(tmp.file(".DiskVelmor")));
    EXPECT_TRUE(pathExists(outside + "/keep.jpg"));
}

TEST(ScratchFolder, ThereIsNoRamDisk)
{
    EXPECT_FALSE(TmpDiskManager::createTmpDiskWithName("velmor", 1250000, false, false, true, {}));
    EXPECT_TRUE(TmpDiskManager::knownVolumesWithNames({}).empty());
    EXPECT_FALSE(TmpDiskManager::adjust("loop0", "/tmp/x"));
    testsupport::TempDir tmp;
    NSVirtualDiskManage m(tmp.path());
    EXPECT_FALSE(m.unmountAndEjectDisk("/"));
}

} // namespace
