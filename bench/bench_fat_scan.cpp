// The FAT32 scans over a synthetic volume written sparse into /tmp: 1 GiB of 4096-byte clusters,
// 500 folders below the root with 100 deleted files each. The deleted-file scan reports every
// file; the formatted sweep reads every cluster and finds the 500 folders.
// Usage: bench_fat_scan
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/RawDevice.h"
#include "ScanLib/ScanFAT32.h"

namespace {

constexpr uint32_t kClusters = 262144;
constexpr uint32_t kClusterSize = 4096;
constexpr uint32_t kReserved = 32;
constexpr uint32_t kFATSectors = (kClusters + 2) * 4 / 512 + 1;
constexpr uint64_t kDataOffset = (kReserved + 2ull * kFATSectors) * 512;
constexpr uint32_t kFolders = 500;
constexpr uint32_t kFilesPerFolder = 100;
constexpr uint32_t kRootClusters = kFolders * 32 / kClusterSize + 1;

void put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void entry(uint8_t* e, const char* name11, uint8_t attr, uint32_t cluster, uint32_t size)
{
    std::memcpy(e, name11, 11);
    e[11] = attr;
    put16(e + 20, static_cast<uint16_t>(cluster >> 16));
    put16(e + 24, 0x5A21);
    put16(e + 26, static_cast<uint16_t>(cluster));
    put32(e + 28, size);
}

// Writes the volume once per process and answers its path.
const std::string& volumePath()
{
    static const std::string path = [] {
        const std::string p = "/tmp/velmor-bench-fat32.img";
        platform::FileDescriptor fd(::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        std::vector<uint8_t> boot(512, 0);
        put16(&boot[11], 512);
        boot[13] = kClusterSize / 512;
        put16(&boot[14], kReserved);
        boot[16] = 2;
        put32(&boot[32], static_cast<uint32_t>(kDataOffset / 512) + kClusters * (kClusterSize / 512));
        put32(&boot[36], kFATSectors);
        put32(&boot[44], 2);
        std::memcpy(&boot[82], "FAT32   ", 8);
        put16(&boot[510], 0xAA55);
        platform::pwriteFull(fd.get(), boot.data(), boot.size(), 0);

        std::vector<uint8_t> fat(size_t(kFATSectors) * 512, 0);
        put32(&fat[0], 0x0FFFFFF8);
        put32(&fat[4], 0x0FFFFFFF);
        for (uint32_t c = 2; c < 2 + kRootClusters; ++c)
            put32(&fat[c * 4], c + 1 < 2 + kRootClusters ? c + 1 : 0x0FFFFFFF);
        std::vector<uint8_t> root(size_t(kRootClusters) * kClusterSize, 0);
        std::vector<uint8_t> folder(kClusterSize);
        uint32_t next = 2 + kRootClusters;
        for (uint32_t f = 0; f < kFolders; ++f) {
            char name[12];
            std::snprintf(name, sizeof name, "DIR%05u   ", f);
            const uint32_t cluster = next++;
            entry(&root[size_t(f) * 32], name, 0x10, cluster, 0);
            put32(&fat[size_t(cluster) * 4], 0x0FFFFFFF);
            std::fill(folder.begin(), folder.end(), 0);
            entry(&folder[0], ".          ", 0x10, cluster, 0);
            entry(&folder[32], "..         ", 0x10, 0, 0);
            for (uint32_t i = 0; i < kFilesPerFolder; ++i) {
                char file[12];
                std::snprintf(file, sizeof file, "\xE5ILE%04uTXT", i);
                entry(&folder[size_t(i + 2) * 32], file, 0x20, next++, 1000);
            }
            platform::pwriteFull(fd.get(), folder.data(), folder.size(),
                                 static_cast<int64_t>(kDataOffset + uint64_t(cluster - 2) * kClusterSize));
        }
        for (int copy = 0; copy < 2; ++copy)
            platform::pwriteFull(fd.get(), fat.data(), fat.size(), (kReserved + int64_t(copy) * kFATSectors) * 512);
        platform::pwriteFull(fd.get(), root.data(), root.size(), static_cast<int64_t>(kDataOffset));
        ::ftruncate(fd.get(), static_cast<off_t>(kDataOffset + uint64_t(kClusters) * kClusterSize));
        return p;
    }();
    return path;
}

class Counter : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr&) override { ++found; }
    uint64_t found = 0;
};

// Keeps the readers' per-folder log lines out of the benchmark's output.
struct QuietStdout {
    QuietStdout() : saved(::dup(1))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
    int saved;
};

void BM_FAT32DeletedScan(benchmark::State& state)
{
    platform::setDevicePathOverride("benchfat", volumePath());
    uint64_t entries = 0;
    for (auto _ : state) {
        Counter c;
        ScanFAT32 s;
        s.delegate = &c;
        QuietStdout quiet;
        s.scan("benchfat", "", "/");
        entries += s.FileRecordCount;
        benchmark::DoNotOptimize(c.found);
    }
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FAT32DeletedScan)->Unit(benchmark::kMillisecond);

void BM_FAT32FormattedSweep(benchmark::State& state)
{
    platform::setDevicePathOverride("benchfat", volumePath());
    for (auto _ : state) {
        Counter c;
        ScanFAT32 s;
        s.delegate = &c;
        s.formattedScan("benchfat", "/");
        benchmark::DoNotOptimize(c.found);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kClusters * kClusterSize);
}
BENCHMARK(BM_FAT32FormattedSweep)->Unit(benchmark::kMillisecond);

} // namespace
