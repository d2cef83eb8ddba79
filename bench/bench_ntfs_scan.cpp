// The NTFS deleted-file scan over synthetic volumes of 100,000 and 1,000,000 file records (the
// benchmark's argument), written from one template record: every record a deleted file of one
// cluster in a folder, so each costs a record read, a folder walk and a bitmap look-up. Target:
// 1,000,000 records/s at every size, peak memory under 100 MB (the "peak_rss_MB" counter).
// Usage: bench_ntfs_scan (the volumes are made in /tmp and removed afterwards)
#include <benchmark/benchmark.h>

#include <map>
#include <sys/resource.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "ScanLib/ScanNTFS.h"
#include "platform/RawDevice.h"
#include "testsupport/SyntheticNTFS.h"

namespace {

struct CountingDelegate : DeletedFileDelegate {
    uint64_t files = 0;
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr&) override { ++files; }
};

std::string volumePath(uint64_t records)
{
    return "/tmp/bench_ntfs_scan." + std::to_string(::getpid()) + "." + std::to_string(records) + ".img";
}

std::string makeVolume(uint64_t records)
{
    const std::string path = volumePath(records);
    testsupport::SyntheticNTFS volume(path, records, 64);
    if (!volume.ok())
        return "";
    testsupport::SyntheticRecord folder;
    folder.number = 16;
    folder.inUse = true;
    folder.directory = true;
    folder.hasData = false;
    folder.name = L"Photos";
    volume.put(folder);
    testsupport::SyntheticRecord file;
    file.parent = 16;
    file.name = L"IMG_0001.JPG";
    file.nonResident = true;
    file.runs = {{int64_t(volume.dataLcn()), 1}};
    file.dataSize = 3000;
    std::vector<uint8_t> templateRecord = testsupport::SyntheticNTFS::build(file);
    for (uint64_t n = 17; n < records; ++n) {
        // The record number (offset 44) lies outside the protected words.
        for (int i = 0; i < 4; ++i)
            templateRecord[44 + i] = static_cast<uint8_t>(n >> (8 * i));
        if (!volume.writeRaw(n, templateRecord))
            return "";
    }
    return path;
}

// The volumes made so far, by record count: each is written once per run.
std::map<uint64_t, std::string> g_made;

void BM_NTFSDeletedScan(benchmark::State& state)
{
    const auto tableRecords = static_cast<uint64_t>(state.range(0));
    std::string& path = g_made[tableRecords];
    if (path.empty())
        path = makeVolume(tableRecords);
    if (path.empty()) {
        state.SkipWithError("cannot write the synthetic volume");
        return;
    }
    platform::setDevicePathOverride("benchntfs", path);
    uint64_t records = 0, files = 0;
    for (auto _ : state) {
        CountingDelegate delegate;
        ScanNTFS scanner;
        scanner.delegate = &delegate;
        scanner.scan("benchntfs", "/", "/");
        records += scanner.FileRecordCount - 16;
        files = delegate.files;
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["records/s"] = benchmark::Counter(double(records), benchmark::Counter::kIsRate);
    state.counters["files"] = double(files);
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_NTFSDeletedScan)->ArgName("records")->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();

struct RemoveVolumes {
    ~RemoveVolumes()
    {
        for (const auto& [count, path] : g_made)
            ::unlink(path.c_str());
    }
} g_remove;

} // namespace
