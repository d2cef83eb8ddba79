#include "testsupport/TestImages.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "platform/ProcessRunner.h"

namespace testsupport {

std::string testdataDir()
{
    const char* v = std::getenv("VELMOR_TESTDATA");
    return v ? v : VELMOR_TESTDATA_DEFAULT;
}

namespace {
std::mutex g_lock;
std::map<std::string, std::string> g_unpacked;

// Made on first use; declared before g_cleanup so that it still exists when g_cleanup runs at exit.
std::string g_scratch;

std::string scratchDir()
{
    if (g_scratch.empty()) {
        char tmpl[] = "/tmp/velmor-images-XXXXXX";
        const char* d = mkdtemp(tmpl);
        g_scratch = d ? d : "/tmp";
    }
    return g_scratch;
}

struct Cleanup {
    ~Cleanup()
    {
        for (auto& [name, path] : g_unpacked)
            std::remove(path.c_str());
        if (!g_unpacked.empty())
            ::rmdir(scratchDir().c_str());
    }
} g_cleanup;
} // namespace

std::vector<uint8_t> readTestFile(const std::string& path)
{
    if (path.size() < 3 || path.compare(path.size() - 3, 3, ".gz") != 0) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> out;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f)
        return out;
    uint8_t chunk[65536];
    for (int n; (n = gzread(f, chunk, sizeof chunk)) > 0;)
        out.insert(out.end(), chunk, chunk + n);
    gzclose(f);
    return out;
}

std::string unpackImage(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (auto it = g_unpacked.find(name); it != g_unpacked.end())
        return it->second;
    const std::string src = testdataDir() + "/images/" + name + ".img.gz";
    gzFile in = gzopen(src.c_str(), "rb");
    if (!in)
        return "";
    const std::string dst = scratchDir() + "/" + name + ".img";
    FILE* out = std::fopen(dst.c_str(), "wb");
    if (!out) {
        gzclose(in);
        return "";
    }
    std::vector<char> buf(1 << 20);
    bool ok = true;
    for (;;) {
        int n = gzread(in, buf.data(), static_cast<unsigned>(buf.size()));
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Keep runs of zeros as holes: the images are mostly empty.
        bool zero = std::all_of(buf.begin(), buf.begin() + n, [](char c) { return c == 0; });
        if (zero)
            ok = std::fseek(out, n, SEEK_CUR) == 0;
        else
            ok = std::fwrite(buf.data(), 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
        if (!ok)
            break;
    }
    gzclose(in);
    long end = std::ftell(out);
    ok = ok && end >= 0 && ::ftruncate(fileno(out), end) == 0;
    std::fclose(out);
    if (!ok) {
        std::remove(dst.c_str());
        return "";
    }
    g_unpacked[name] = dst;
    return dst;
}

bool ManifestEntry::hasFlag(const std::string& f) const
{
    for (const auto& x : flags)
        if (x == f)
            return true;
    return false;
}

std::string ManifestEntry::name() const
{
    auto p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ManifestEntry::folder() const
{
    auto p = path.rfind('/');
    return p == std::string::npos ? "/" : path.substr(0, p + 1);
}

std::vector<ManifestEntry> readManifest(const std::string& name)
{
    std::vector<ManifestEntry> out;
    std::ifstream in(testdataDir() + "/images/" + name + ".manifest");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t'))
            cols.push_back(col);
        if (cols.size() < 6)
            continue;
        ManifestEntry e;
        e.state = cols[0];
        e.size = std::stoull(cols[1]);
        e.crc32 = static_cast<uint32_t>(std::stoul(cols[2], nullptr, 16));
        e.mtime = std::stoll(cols[3]);
        if (cols[4] != "-") {
            std::stringstream fs(cols[4]);
            std::string f;
            while (std::getline(fs, f, ','))
                e.flags.push_back(f);
        }
        e.path = cols[5];
        out.push_back(std::move(e));
    }
    return out;
}

uint32_t crc32Of(const void* data, size_t size)
{
    uLong c = crc32(0L, Z_NULL, 0);
    const auto* p = static_cast<const Bytef*>(data);
    while (size > 0) {
        uInt n = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        c = crc32(c, p, n);
        p += n;
        size -= n;
    }
    return static_cast<uint32_t>(c);
}

unsigned fileMode(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

bool pathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

uint32_t crc32OfFile(const std::string& path, uint64_t* sizeOut)
{
    std::ifstream in(path, std::ios::binary);
    uLong c = crc32(0L, Z_NULL, 0);
    uint64_t total = 0;
    std::vector<char> buf(1 << 20);
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        c = crc32(c, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
        total += static_cast<uint64_t>(n);
    }
    if (sizeOut)
        *sizeOut = total;
    return static_cast<uint32_t>(c);
}

LoopDeviceLock::LoopDeviceLock()
{
    m_fd = ::open("/tmp/velmor-tests-loop-devices.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
}

LoopDeviceLock::~LoopDeviceLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

LoopDevice::LoopDevice(const std::string& image)
{
    if (::geteuid() != 0)
        return;
    const platform::ProcessResult r = platform::runProcess({"losetup", "-r", "-f", "--show", image});
    if (!r.started || r.exitCode != 0)
        return;
    m_device = r.output;
    while (!m_device.empty() && std::isspace(static_cast<unsigned char>(m_device.back())))
        m_device.pop_back();
}

LoopDevice::~LoopDevice() { detach(); }

void LoopDevice::detach()
{
    if (!m_device.empty())
        platform::runProcess({"losetup", "-d", m_device});
    m_device.clear();
}

std::string LoopDevice::name() const { return m_device.substr(m_device.rfind('/') + 1); }

TempDir::TempDir()
{
    char tmpl[] = "/tmp/velmor-test-XXXXXX";
    const char* d = mkdtemp(tmpl);
    m_path = d ? d : "";
}

TempDir::~TempDir()
{
    std::error_code ec;
    if (!m_path.empty())
        std::filesystem::remove_all(m_path, ec);
}

} // namespace testsupport
