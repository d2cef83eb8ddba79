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

#include "bench/BenchFAT32Volume.h"
#include "platform/RawDevice.h"
#include "ScanLib/ScanFAT32.h"

namespace {

using benchfat::entry;
using benchfat::put32;

constexpr uint32_t kClusters = 262144;
constexpr uint32_t kClusterSize = 4096;
constexpr uint32_t kFolders = 500;
constexpr uint32_t kFilesPerFolder = 100;
constexpr uint32_t kRootClusters = kFolders * 32 / kClusterSize + 1;


// Writes the volume once per process and answers its path.
const std::string& volumePath()
{
    static const std::string path = [] {
        const std::string p = "/tmp/velmor-bench-fat32.img";
        platform::FileDescriptor fd(::open(p.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600));
        const benchfat::Layout layout{kClusterSize, kClusters, 2};
        layout.writeBoot(fd.get());
        std::vector<uint8_t> fat = layout.newFAT();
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
            platform::pwriteFull(fd.get(), folder.data(), folder.size(), layout.clusterAt(cluster));
        }
        layout.writeFATs(fd.get(), fat);
        platform::pwriteFull(fd.get(), root.data(), root.size(), layout.clusterAt(2));
        ::ftruncate(fd.get(), static_cast<off_t>(layout.volumeBytes()));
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


void BM_FAT32DeletedScan(benchmark::State& state)
{
    platform::setDevicePathOverride("benchfat", volumePath());
    uint64_t entries = 0;
    for (auto _ : state) {
        Counter c;
        ScanFAT32 s;
        s.delegate = &c;
        benchfat::Quiet quiet; // the readers log a line per folder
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
