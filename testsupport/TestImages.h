// Helpers for tests: the committed file-system images and their manifests, temporary folders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The testdata folder ($VELMOR_TESTDATA, set by CTest).
std::string testdataDir();

// Unpacks testdata/images/<name>.img.gz into a temporary file once per process and answers its
// path; "" when the image is not there.
std::string unpackImage(const std::string& name);

// One line of testdata/images/<name>.manifest:
//   state <TAB> size <TAB> crc32 (hex) <TAB> mtime (seconds, UTC) <TAB> flags <TAB> path
// state is "live" or "deleted"; flags a comma list ("-" for none) such as resident, fragmented,
// sparse, empty, in-deleted-folder; path is absolute inside the volume, "/"-separated.
struct ManifestEntry {
    std::string state;
    uint64_t size = 0;
    uint32_t crc32 = 0;
    int64_t mtime = 0;
    std::vector<std::string> flags;
    std::string path;
    bool hasFlag(const std::string& f) const;
    std::string name() const; // last component of path
    std::string folder() const; // path without the name, ending in "/"
};
std::vector<ManifestEntry> readManifest(const std::string& name);

// The bytes of a file, uncompressed when its name ends in ".gz"; empty when it cannot be read.
std::vector<uint8_t> readTestFile(const std::string& path);

uint32_t crc32Of(const void* data, size_t size);
uint32_t crc32OfFile(const std::string& path, uint64_t* sizeOut = nullptr);

// The permission bits of a path, its link not followed; 0 when there is nothing there.
unsigned fileMode(const std::string& path);
// Whether anything (a link too) is at the path.
bool pathExists(const std::string& path);

// Serialises tests that attach loop devices: parallel test programs would otherwise see each
// other's devices appear and leave, or reuse a just-freed loop name. Held while the object lives.
class LoopDeviceLock {
public:
    LoopDeviceLock();
    ~LoopDeviceLock();
    LoopDeviceLock(const LoopDeviceLock&) = delete;
    LoopDeviceLock& operator=(const LoopDeviceLock&) = delete;

private:
    int m_fd = -1;
};

// A read-only loop device over an image ("losetup -r -f --show"), detached when the object goes.
// name() is the kernel name (loop3), "" when none could be attached (not root, no losetup, no
// free device). Hold a LoopDeviceLock first.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    void detach();
    std::string name() const;

private:
    std::string m_device; // /dev/loopN
};

// A temporary folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

} // namespace testsupport
