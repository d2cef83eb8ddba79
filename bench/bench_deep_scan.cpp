// Deep-scan sweep rates over one image, each next to a yardstick measured in the same round:
//   BM_DeepScan/threads:N   an in-process sweep with every handler and N helper threads,
//                           against plain 1 MiB preads of the page-cached image (and the same
//                           from a cold cache, BM_DeepScanInProcessCold);
//   BM_DeepScanFreshProcess `scan_image --mode 1` started afresh each round (what a user runs),
//                           with the picture handlers or every handler and the signature
//                           modules, against `cat` of the page-cached image, with the scan's peak
//                           memory;
//   BM_DeepScanColdCache    the picture scan from a cold cache, against `dd bs=64M` from a cold
//                           cache.
// Usage: bench_deep_scan [VELMOR_BENCH_IMAGE=/path/to/image]; without it a 1 GiB image of zeros
// and random bytes with pictures sprinkled over it is made at /tmp/velmor-deepscan-bench.img.
// bench/make_mixed_image.sh makes an image of real pictures and other media.
#include <benchmark/benchmark.h>

#include <chrono>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchProcess.h"
#include "file_support/common/SuperRecover.h"
#include "platform/RawDevice.h"

namespace {

using benchprocess::Run;
using benchprocess::run;
using benchprocess::scanImageProgram;
using Bytes = std::vector<uint8_t>;

constexpr int64_t kImageSize = int64_t(1) << 30;
constexpr int64_t kPictureEvery = 32 << 20; // 32 pictures in the image

void be16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)}); }
void be32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}); }
void le32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }

// Small but well-formed pictures, one of each kind the handlers know.
std::vector<Bytes> pictures()
{
    std::vector<Bytes> out;
    Bytes jpg = {0xFF, 0xD8, 0xFF, 0xDB};
    be16(jpg, 67);
    jpg.push_back(0);
    jpg.insert(jpg.end(), 64, 1);
    jpg.insert(jpg.end(), {0xFF, 0xC0, 0, 11, 8, 0, 200, 1, 44, 1, 1, 0x11, 0});
    jpg.insert(jpg.end(), {0xFF, 0xC4, 0, 20, 0, 0, 1});
    jpg.insert(jpg.end(), 14, 0);
    jpg.push_back(5);
    jpg.insert(jpg.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0});
    jpg.insert(jpg.end(), 60000, 0x55);
    jpg.insert(jpg.end(), {0xFF, 0xD9});
    out.push_back(jpg);

    Bytes png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    for (auto [type, len] : {std::pair<const char*, uint32_t>{"IHDR", 13}, {"IDAT", 50000}, {"IEND", 0}}) {
        be32(png, len);
        png.insert(png.end(), type, type + 4);
        png.insert(png.end(), len, 0x42);
        be32(png, 0);
    }
    out.push_back(png);

    Bytes bmp = {'B', 'M'};
    for (uint32_t v : {40054u, 0u, 54u, 40u})
        le32(bmp, v);
    bmp.resize(40054, 0x11);
    out.push_back(bmp);

    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 16, 0, 16, 0, 0, 0, 0, ','};
    gif.insert(gif.end(), 9, 0);
    gif.push_back(2);
    for (int i = 0; i < 200; ++i) {
        gif.push_back(200);
        gif.insert(gif.end(), 200, 0x33);
    }
    gif.push_back(0);
    gif.push_back(';');
    out.push_back(gif);

    Bytes psd = {'8', 'B', 'P', 'S'};
    be16(psd, 1);
    psd.insert(psd.end(), 6, 0);
    be16(psd, 3);
    be32(psd, 100);
    be32(psd, 100);
    be16(psd, 8);
    be16(psd, 3);
    for (int i = 0; i < 3; ++i)
        be32(psd, 0);
    be16(psd, 0);
    psd.resize(psd.size() + 30000, 0x02);
    out.push_back(psd);
    return out;
}

// Makes the default image once; later runs reuse it.
std::string benchImage()
{
    if (const char* p = std::getenv("VELMOR_BENCH_IMAGE"))
        return p;
    const std::string path = "/tmp/velmor-deepscan-bench.img";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size >= kImageSize)
        return path;
    platform::FileDescriptor fd(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644));
    if (!fd.valid())
        return "";
    const std::vector<Bytes> pics = pictures();
    Bytes chunk(static_cast<size_t>(kPictureEvery));
    uint64_t x = 88172645463325252ull;
    for (int64_t at = 0, n = 0; at < kImageSize; at += kPictureEvery, ++n) {
        // Odd chunks are random bytes, even ones zeros; a picture opens every chunk.
        if (n % 2) {
            for (size_t i = 0; i + 8 <= chunk.size(); i += 8) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                std::memcpy(chunk.data() + i, &x, 8);
            }
        } else {
            std::memset(chunk.data(), 0, chunk.size());
        }
        // One picture somewhere in the chunk, on a sector boundary, zeros to its sector's end.
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const Bytes& p = pics[static_cast<size_t>(n) % pics.size()];
        const size_t place = (x % ((chunk.size() - p.size() - 512) / 512)) * 512;
        std::memcpy(chunk.data() + place, p.data(), p.size());
        std::memset(chunk.data() + place + p.size(), 0, 512 - p.size() % 512);
        if (!platform::pwriteFull(fd.get(), chunk.data(), chunk.size(), at))
            return "";
    }
    return path;
}

struct Counter : SuperRecoverDelegate {
    uint64_t hits = 0;
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr&) override { ++hits; }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override {}
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int64_t imageSize(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Reads the whole image once with plain preads of the given size.
void readAll(int fd, int64_t size, std::vector<uint8_t>& buf)
{
    for (int64_t at = 0; at < size;) {
        const ssize_t n = platform::preadFull(fd, buf.data(), buf.size(), at);
        if (n <= 0)
            break;
        benchmark::DoNotOptimize(buf[0]);
        at += n;
    }
}

// Drops the image's pages from the page cache (a cold start without root rights).
void dropCache(const std::string& path)
{
    platform::FileDescriptor fd(platform::openPathReadOnly(path));
    if (fd.valid())
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
}

// In-process sweeps with N helper threads against 1 MiB preads; from a cold cache both start
// with the image's pages dropped.
void sweepInProcess(benchmark::State& state, bool cold)
{
    const std::string path = benchImage();
    platform::setDevicePathOverride("velmorbench", path);
    platform::FileDescriptor fd(platform::openPathReadOnly(path));
    const int64_t size = imageSize(path);
    if (!fd.valid() || size == 0) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<uint8_t> buf(size_t(1) << 20);
    if (!cold)
        readAll(fd.get(), size, buf); // into the page cache
    double preadSeconds = 0, scanSeconds = 0;
    int64_t total = 0;
    Counter counter;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold)
            dropCache(path);
        auto t0 = std::chrono::steady_clock::now();
        readAll(fd.get(), size, buf);
        preadSeconds += seconds(t0);
        if (cold)
            dropCache(path);
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        SuperRecover s;
        s.setDelegate(&counter);
        s.setClusterSize(512);
        s.initFileSupport(nullptr); // every handler
        s.setBlock(512);
        s.setSweepThreads(static_cast<unsigned>(state.range(0)));
        s.scan("velmorbench", 0, 0, 0);
        scanSeconds += seconds(t0);
        total += size;
    }
    const double scanRate = scanSeconds > 0 ? total / scanSeconds : 0;
    const double preadRate = preadSeconds > 0 ? total / preadSeconds : 0;
    state.SetBytesProcessed(total);
    state.counters["scan_GB_per_s"] = scanRate / 1e9;
    state.counters["pread_GB_per_s"] = preadRate / 1e9;
    state.counters["of_pread"] = preadRate > 0 ? scanRate / preadRate : 0;
    state.counters["hits_per_sweep"] = static_cast<double>(counter.hits) / static_cast<double>(state.iterations());
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0; // of the process so far
}

void BM_DeepScan(benchmark::State& state) { sweepInProcess(state, false); }
BENCHMARK(BM_DeepScan)->ArgName("threads")->DenseRange(1, 4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_DeepScanInProcessCold(benchmark::State& state) { sweepInProcess(state, true); }
BENCHMARK(BM_DeepScanInProcessCold)->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The handlers of the picture families, and every handler with the signature modules.
const char* const kPictureTypes = "FILE_TYPE_JPG,FILE_TYPE_PNG,FILE_TYPE_GIF,FILE_TYPE_BMP,FILE_TYPE_ICON,FILE_TYPE_PSD";
const char* const kEveryType = "";

// A fresh scan_image each round against a tool that reads the same file in the same round.
void freshProcess(benchmark::State& state, bool cold, const char* types)
{
    const std::string path = benchImage();
    const int64_t size = imageSize(path);
    if (size == 0) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<std::string> scan = {scanImageProgram(), "--mode", "1", path};
    if (*types)
        scan.insert(scan.end() - 1, {"--types", types});
    const std::vector<std::string> yardstick =
        cold ? std::vector<std::string>{"dd", "if=" + path, "of=/dev/null", "bs=64M"}
             : std::vector<std::string>{"sh", "-c", "exec cat -- \"$0\" > /dev/null", path};
    if (!cold)
        run(yardstick); // into the page cache
    double scanSeconds = 0, otherSeconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        if (cold)
            dropCache(path);
        const Run s = run(scan);
        if (cold)
            dropCache(path);
        const Run o = run(yardstick);
        if (!s.ok || !o.ok) {
            state.SkipWithError("scan_image or the yardstick failed");
            return;
        }
        state.SetIterationTime(s.seconds);
        scanSeconds += s.seconds;
        otherSeconds += o.seconds;
        peakKiB = std::max(peakKiB, s.peakKiB);
    }
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(size * n));
    state.counters["scan_GB_per_s"] = size * n / scanSeconds / 1e9;
    state.counters[cold ? "dd_GB_per_s" : "cat_GB_per_s"] = size * n / otherSeconds / 1e9;
    state.counters[cold ? "of_dd" : "of_cat"] = otherSeconds / scanSeconds;
    state.counters["scan_peak_rss_MB"] = static_cast<double>(peakKiB) / 1024.0;
}

void BM_DeepScanFreshProcess(benchmark::State& state, const char* types) { freshProcess(state, false, types); }
BENCHMARK_CAPTURE(BM_DeepScanFreshProcess, pictures, kPictureTypes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_DeepScanFreshProcess, every_type, kEveryType)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void BM_DeepScanColdCache(benchmark::State& state, const char* types) { freshProcess(state, true, types); }
BENCHMARK_CAPTURE(BM_DeepScanColdCache, pictures, kPictureTypes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
