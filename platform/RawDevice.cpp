#include "platform/RawDevice.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {
std::mutex g_overrideLock;
std::map<std::string, std::string>& overrides()
{
    static std::map<std::string, std::string> m;
    return m;
}
} // namespace

std::string devicePath(const std::string& bsdName)
{
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        auto it = overrides().find(bsdName);
        if (it != overrides().end())
            return it->second;
    }
    return "/dev/" + bsdName;
}

void setDevicePathOverride(const std::string& bsdName, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    overrides()[bsdName] = path;
}

void clearDevicePathOverrides()
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    overrides().clear();
}

int openPathReadOnly(const std::string& path)
{
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int openDeviceReadOnly(const std::string& bsdName)
{
    // A kernel name never holds "/": refuse one that would leave /dev.
    const std::string path = devicePath(bsdName);
    if (bsdName.empty() || (bsdName.find('/') != std::string::npos && path == "/dev/" + bsdName)) {
        errno = EINVAL;
        return -1;
    }
    // Opened without blocking, so a FIFO or a terminal in the device's place cannot hold the open
    // forever; only an image file or a block device is kept.
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) {
        ::close(fd);
        errno = ENODEV;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

ssize_t preadFull(int fd, void* buf, size_t len, int64_t offset)
{
    if (fd < 0 || offset < 0) {
        errno = EINVAL;
        return -1;
    }
    auto* p = static_cast<unsigned char*>(buf);
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::pread(fd, p + done, len - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

bool pwriteFull(int fd, const void* buf, size_t len, int64_t offset)
{
    if (fd < 0 || offset < 0)
        return false;
    auto* p = static_cast<const unsigned char*>(buf);
    size_t done = 0;
    while (done < len) {
        ssize_t n = ::pwrite(fd, p + done, len - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool deviceGeometry(int fd, Geometry& out)
{
    out = Geometry{};
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return false;
    if (S_ISREG(st.st_mode)) {
        out.sectorSize = 512;
        out.byteSize = static_cast<uint64_t>(st.st_size);
        return true;
    }
    if (!S_ISBLK(st.st_mode))
        return false;
    int sector = 0;
    uint64_t bytes = 0;
    if (::ioctl(fd, BLKSSZGET, &sector) != 0 || ::ioctl(fd, BLKGETSIZE64, &bytes) != 0)
        return false;
    out.sectorSize = sector > 0 ? static_cast<uint32_t>(sector) : 512;
    out.byteSize = bytes;
    return true;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& o) noexcept
{
    if (this != &o)
        reset(o.release());
    return *this;
}

int FileDescriptor::release()
{
    int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

} // namespace platform
