#include "DiskLib/NSVirtualDiskManage.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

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

namespace {
constexpr char kProcessRootPrefix[] = ".var-";

// Locks a process root without waiting; the descriptor holds the lock.
platform::FileDescriptor lockedFolder(const std::string& path)
{
    platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.valid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        fd.reset();
    return fd;
}
} // namespace

NSVirtualDiskManage& NSVirtualDiskManage::shareInstance()
{
    static NSVirtualDiskManage* manager = new NSVirtualDiskManage(scratchParent(
        platform::runtimeFolder(), platform::cachesFolder(), uint64_t(kVirtualDiskSize) * 1000000u));
    return *manager;
}

std::string NSVirtualDiskManage::scratchParent(const std::string& runtimeFolder, const std::string& cachesFolder,
                                               uint64_t needBytes)
{
    struct stat st {};
    struct statvfs fs {};
    const bool usable = !runtimeFolder.empty() && ::lstat(runtimeFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                        st.st_uid == ::geteuid() && (st.st_mode & 077) == 0 &&
                        ::statvfs(runtimeFolder.c_str(), &fs) == 0 &&
                        uint64_t(fs.f_bavail) * fs.f_frsize >= needBytes;
    return usable ? runtimeFolder : cachesFolder;
}

NSVirtualDiskManage::NSVirtualDiskManage(std::string cachesFolder) : m_path(std::move(cachesFolder) + "/.DiskVelmor") {}

NSVirtualDiskManage::~NSVirtualDiskManage() = default;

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
    nVirtualDiskSize = kVirtualDiskSize;
    if (!isDiskPreViewPath || !m_processRoot.empty())
        return;
    std::string root = m_path + "/" + kProcessRootPrefix + "XXXXXX";
    if (!::mkdtemp(root.data()))
        return;
    m_processRootLock = lockedFolder(root);
    if (m_processRootLock.valid())
        m_processRoot = root;
    else
        ::rmdir(root.c_str());
}

bool NSVirtualDiskManage::isDisk() const
{
    if (isDiskPreViewPath)
        return true;
    struct statvfs st {};
    return ::statvfs(m_path.c_str(), &st) == 0;
}

void NSVirtualDiskManage::removeOwnAndLeftovers()
{
    if (!m_processRoot.empty()) {
        removeTreeNoFollow(m_processRoot);
        m_processRoot.clear();
        m_processRootLock.reset();
    }
    struct stat st {};
    if (::lstat(m_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        removeTreeNoFollow(m_path); // a link loses only itself
        return;
    }
    // Other processes' roots stay while their lock is held; everything else is left over.
    DIR* dir = ::opendir(m_path.c_str());
    if (!dir)
        return;
    std::vector<std::string> leftovers;
    while (dirent* ent = ::readdir(dir)) {
        const std::string name = ent->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = m_path + "/" + name;
        if (name.rfind(kProcessRootPrefix, 0) == 0) {
            struct stat entry {};
            if (::lstat(path.c_str(), &entry) == 0 && S_ISDIR(entry.st_mode) && !lockedFolder(path).valid())
                continue;
        }
        leftovers.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : leftovers)
        removeTreeNoFollow(path);
    ::rmdir(m_path.c_str()); // stays while another process previews in it
}

void NSVirtualDiskManage::DeleteVirtualDisk() { removeOwnAndLeftovers(); }

void NSVirtualDiskManage::DeletePreviewPath()
{
    removeOwnAndLeftovers();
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
