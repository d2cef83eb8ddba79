#include "DiskLib/NSVirtualDiskManage.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "DiskLib/DiskRecordRules.h"
#include "platform/XdgFolders.h"

namespace {
// Deep enough for any preview; the bound keeps descriptors and stack in check.
constexpr int kMaxDepth = 64;

void removeContents(int dirFd, dev_t device, int depth)
{
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (!dir)
        return;
    while (dirent* ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd, name.c_str(), 0);
            continue;
        }
        if (st.st_dev != device || depth >= kMaxDepth)
            continue; // another file system mounted here, or too deep: leave it
        const int sub = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        struct stat opened {};
        // The entry must still be the folder we looked at, not something swapped in since.
        if (::fstat(sub, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino)
            removeContents(sub, device, depth + 1);
        ::close(sub);
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
    ::closedir(dir);
}

std::string parentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}
} // namespace

bool removeTreeNoFollow(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(path.c_str()) == 0;
    struct stat parent {};
    if (::stat(parentOf(path).c_str(), &parent) == 0 && parent.st_dev != st.st_dev)
        return false; // the folder is a mount point of its own
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    removeContents(fd, st.st_dev, 0);
    ::close(fd);
    return ::rmdir(path.c_str()) == 0;
}

NSVirtualDiskManage& NSVirtualDiskManage::shareInstance()
{
    static NSVirtualDiskManage* manager = new NSVirtualDiskManage(platform::cachesFolder());
    return *manager;
}

NSVirtualDiskManage::NSVirtualDiskManage(std::string cachesFolder) : m_path(std::move(cachesFolder) + "/.DiskVelmor") {}

void NSVirtualDiskManage::CreatePreviewPath()
{
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) != 0) {
        platform::makeFolders(parentOf(m_path), 0700);
        if (::mkdir(m_path.c_str(), 0700) != 0 && errno != EEXIST)
            std::perror("CreatePreviewPath");
    }
    // Only a real folder of ours is used: a link or someone else's folder could hand the
    // previews' bytes to another user.
    isDiskPreViewPath = ::lstat(m_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                        ::chmod(m_path.c_str(), 0700) == 0;
    nVirtualDiskSize = 1000;
}

bool NSVirtualDiskManage::isDisk() const
{
    if (isDiskPreViewPath)
        return true;
    struct statvfs st {};
    return ::statvfs(m_path.c_str(), &st) == 0;
}

void NSVirtualDiskManage::DeleteVirtualDisk() { removeTreeNoFollow(m_path); }

void NSVirtualDiskManage::DeletePreviewPath()
{
    removeTreeNoFollow(m_path);
    isDiskPreViewPath = false;
}

platform::FileDescriptor NSVirtualDiskManage::createScratchFile(const std::string& name, std::string& pathOut) const
{
    const std::string safe = safeFileName(name);
    pathOut = m_path + "/" + (safe.empty() ? std::string("preview") : safe);
    platform::FileDescriptor fd(
        ::open(pathOut.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.valid() && ::fchmod(fd.get(), 0600) != 0)
        fd.reset();
    return fd;
}

bool NSVirtualDiskManage::createScratchFolder(const std::string& name, std::string& pathOut) const
{
    const std::string safe = safeFileName(name);
    pathOut = m_path + "/" + (safe.empty() ? std::string("preview") : safe);
    if (::mkdir(pathOut.c_str(), 0700) != 0)
        return false;
    return ::chmod(pathOut.c_str(), 0700) == 0;
}
