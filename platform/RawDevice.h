// Read-only access to raw devices and to image files standing in for them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

// The path a BSD (kernel) name opens: "/dev/" + name, unless a test or the benchmark driver has
// pointed that name at an image file.
std::string devicePath(const std::string& bsdName);
void setDevicePathOverride(const std::string& bsdName, const std::string& path);
void clearDevicePathOverrides();

// open(2) read-only and close-on-exec; -1 on failure (errno kept).
int openPathReadOnly(const std::string& path);
// The device (or image) of a kernel name, read-only and blocking; -1 with ENODEV when it is
// neither a regular file nor a block device (a FIFO, a terminal, a folder).
int openDeviceReadOnly(const std::string& bsdName);

// Positional read that loops over short reads and EINTR. Returns the bytes read, which is less
// than len only at the end of the medium, or -1 on an error before anything was read.
ssize_t preadFull(int fd, void* buf, size_t len, int64_t offset);

// Positional write that loops over short writes; true only when all len bytes were written.
bool pwriteFull(int fd, const void* buf, size_t len, int64_t offset);

struct Geometry {
    uint32_t sectorSize = 0; // logical sector size in bytes
    uint64_t byteSize = 0;   // size of the device or image in bytes
};

// BLKSSZGET and BLKGETSIZE64 for block devices; for a regular file its size from fstat and a
// sector size of 512. False (and zeros) when the descriptor answers neither.
bool deviceGeometry(int fd, Geometry& out);

// Owns one descriptor; closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& o) noexcept : m_fd(o.release()) {}
    FileDescriptor& operator=(FileDescriptor&& o) noexcept;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

} // namespace platform
