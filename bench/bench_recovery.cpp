// Recovery against a plain copy of the same bytes: synthetic FAT32, exFAT and NTFS volumes
// written into /tmp each hold one deleted 1 GiB file (the FAT32 one also 10,000 deleted 4 KiB
// files); the recovery thread's loop writes them out through the volume's writer, and
// `cp --reflink=never` copies the same bytes from plain files. Every run starts from a cold cache
// (posix_fadvise DONTNEED on the sources). The `vs_cp` counter is recovery throughput over cp
// throughput, measured in the same run; `vs_dd_of_image` is recovery throughput over that of
// `dd bs=4M` copying the volume image itself, also from a cold cache.
// Usage: bench_recovery
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench/BenchFAT32Volume.h"
#include "ExFATLib/tests/ExFATImageBuilder.h"
#include "platform/ProcessRunner.h"
#include "platform/RawDevice.h"
#include "Results/recovery/RecoveryJob.h"
#include "ScanLib/ScanExFAT.h"
#include "ScanLib/ScanFAT32.h"
#include "ScanLib/ScanNTFS.h"
#include "testsupport/SyntheticNTFS.h"

namespace {

using benchfat::entry;
using benchfat::put32;

constexpr uint32_t kClusterSize = 4096;
constexpr uint64_t kBigSize = 1ull << 30;
constexpr uint32_t kBigClusters = static_cast<uint32_t>(kBigSize / kClusterSize);
constexpr uint32_t kSmallFiles = 10000;
constexpr uint32_t kSmallSize = 4096;
constexpr uint32_t kSmallFolderClusters = (kSmallFiles + 2) * 32 / kClusterSize + 1;
constexpr uint32_t kRootCluster = 2;
constexpr uint32_t kSmallFolder = 3;
constexpr uint32_t kBigStart = kSmallFolder + kSmallFolderClusters;
constexpr uint32_t kSmallStart = kBigStart + kBigClusters + 1; // one free cluster after the big file
constexpr uint32_t kClusters = kSmallStart + kSmallFiles + 16;
constexpr benchfat::Layout kLayout{kClusterSize, kClusters, kRootCluster};

const std::string kImage = "/tmp/velmor-bench-recovery.img";
const std::string kExFATImage = "/tmp/velmor-bench-recovery-exfat.img";
const std::string kNTFSImage = "/tmp/velmor-bench-recovery-ntfs.img";
const std::string kSource = "/tmp/velmor-bench-recovery-src";
const std::string kOut = "/tmp/velmor-bench-recovery-out";


// Bytes that do not compress or repeat by cluster: what a photo collection looks like to a copy.
void fill(std::vector<uint8_t>& buf, uint64_t seed)
{
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i + 8 <= buf.size(); i += 8) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        std::memcpy(&buf[i], &x, 8);
    }
}

void writeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    platform::FileDescriptor fd(::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644));
    platform::pwriteFull(fd.get(), data.data(), data.size(), 0);
    ::fsync(fd.get());
}

void dropCache(const std::string& path)
{
    platform::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.valid()) {
        ::fdatasync(fd.get());
        ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_DONTNEED);
    }
}

// The big file's bytes at offset of fd, the same in every image and in the plain copy.
void writeBigFile(int fd, int64_t offset)
{
    std::vector<uint8_t> piece(32u << 20);
    for (uint64_t at = 0; at < kBigSize; at += piece.size()) {
        fill(piece, 1000003 + at);
        platform::pwriteFull(fd, piece.data(), piece.size(), offset + static_cast<int64_t>(at));
    }
}

std::string smallName(uint32_t i)
{
    char name[16];
    std::snprintf(name, sizeof name, "F%05u.BIN", i);
    return name;
}

// Whether a file of the given size is there already (made by an earlier run).
bool madeBefore(const std::string& path, uint64_t size)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) == size;
}

// The volume and the plain copies of its files, written once (later runs reuse them).
void prepare()
{
    static bool done = [] {
        if (madeBefore(kImage, kLayout.volumeBytes()) && madeBefore(kSource + "/big.bin", kBigSize) &&
            madeBefore(kSource + "/small/" + smallName(kSmallFiles - 1), kSmallSize))
            return true;
        ::mkdir(kSource.c_str(), 0755);
        ::mkdir((kSource + "/small").c_str(), 0755);
        platform::FileDescriptor img(::open(kImage.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600));
        kLayout.writeBoot(img.get());
        std::vector<uint8_t> fat = kLayout.newFAT();
        put32(&fat[kRootCluster * 4], 0x0FFFFFFF);
        for (uint32_t c = kSmallFolder; c < kSmallFolder + kSmallFolderClusters; ++c)
            put32(&fat[size_t(c) * 4], c + 1 < kSmallFolder + kSmallFolderClusters ? c + 1 : 0x0FFFFFFF);
        kLayout.writeFATs(img.get(), fat);
        const auto clusterAt = [](uint32_t c) { return kLayout.clusterAt(c); };

        std::vector<uint8_t> root(kClusterSize, 0);
        entry(&root[0], "\xE5IG     BIN", 0x20, kBigStart, static_cast<uint32_t>(kBigSize));
        entry(&root[32], "SMALL      ", 0x10, kSmallFolder, 0);
        platform::pwriteFull(img.get(), root.data(), root.size(), clusterAt(kRootCluster));

        std::vector<uint8_t> folder(size_t(kSmallFolderClusters) * kClusterSize, 0);
        entry(&folder[0], ".          ", 0x10, kSmallFolder, 0);
        entry(&folder[32], "..         ", 0x10, 0, 0);
        std::vector<uint8_t> small(kSmallSize);
        for (uint32_t i = 0; i < kSmallFiles; ++i) {
            char name[12];
            std::snprintf(name, sizeof name, "\xE5%05u  BIN", i);
            entry(&folder[size_t(i + 2) * 32], name, 0x20, kSmallStart + i, kSmallSize);
            fill(small, i + 1);
            platform::pwriteFull(img.get(), small.data(), small.size(), clusterAt(kSmallStart + i));
            writeFile(kSource + "/small/" + smallName(i), small);
        }
        platform::pwriteFull(img.get(), folder.data(), folder.size(), clusterAt(kSmallFolder));

        platform::FileDescriptor big(::open((kSource + "/big.bin").c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644));
        writeBigFile(img.get(), clusterAt(kBigStart));
        writeBigFile(big.get(), 0);
        ::ftruncate(img.get(), static_cast<off_t>(kLayout.volumeBytes()));
        ::fsync(img.get());
        ::fsync(big.get());
        return true;
    }();
    static_cast<void>(done);
}

// An exFAT volume holding the same 1 GiB file, deleted, in consecutive clusters.
void prepareExFAT()
{
    static bool done = [] {
        prepare();
        if (madeBefore(kExFATImage, kBigSize + (64u << 20)))
            return true;
        exfattest::ExFATImageBuilder volume(kBigSize + (64u << 20));
        const uint32_t first = volume.allocate(kBigSize / volume.clusterSize(), false);
        exfattest::FileSpec big;
        big.name = u"BIG.BIN";
        big.size = kBigSize;
        big.firstCluster = first;
        big.deleted = true;
        volume.addRootEntries(exfattest::EntrySet(big));
        if (!volume.save(kExFATImage))
            return false;
        platform::FileDescriptor img(::open(kExFATImage.c_str(), O_WRONLY | O_CLOEXEC));
        writeBigFile(img.get(), static_cast<int64_t>(volume.clusterOffset(first)));
        ::fsync(img.get());
        return true;
    }();
    static_cast<void>(done);
}

// An NTFS volume holding the same 1 GiB file, deleted, in one run.
void prepareNTFS()
{
    static bool done = [] {
        prepare();
        const uint64_t clusters = kBigSize / testsupport::SyntheticNTFS::kCluster;
        struct stat st {};
        if (::stat(kNTFSImage.c_str(), &st) == 0 && uint64_t(st.st_size) > kBigSize)
            return true;
        testsupport::SyntheticNTFS volume(kNTFSImage, 64, clusters);
        if (!volume.ok())
            return false;
        testsupport::SyntheticRecord big;
        big.number = 16;
        big.name = L"big.bin";
        big.nonResident = true;
        big.runs = {{int64_t(volume.dataLcn()), clusters}};
        big.dataSize = kBigSize;
        if (!volume.put(big))
            return false;
        platform::FileDescriptor img(::open(kNTFSImage.c_str(), O_WRONLY | O_CLOEXEC));
        writeBigFile(img.get(), static_cast<int64_t>(volume.dataLcn() * testsupport::SyntheticNTFS::kCluster));
        ::fsync(img.get());
        return true;
    }();
    static_cast<void>(done);
}

class Collector : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& f) override { files.push_back(f); }
    std::vector<DeletedFilePtr> files;
};

using benchfat::Quiet; // keeps the per-file log lines out of the table

enum class Kind { FAT32, ExFAT, NTFS };

DiskItemPtr benchDisk(Kind kind)
{
    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = "benchrecovery";
    disk->VolumeKind = kind == Kind::FAT32 ? "msdos" : kind == Kind::ExFAT ? "exfat" : "ntfs";
    disk->VolumeType = kind == Kind::FAT32 ? "MS-DOS (FAT32)" : "";
    disk->MediaBlockSize = 512;
    return disk;
}

const std::string& imageOf(Kind kind) { return kind == Kind::FAT32 ? kImage : kind == Kind::ExFAT ? kExFATImage : kNTFSImage; }

// The deleted files of the volume: the big one, or the 10,000 small ones.
std::vector<NSFileDataPtr> entries(Kind kind, bool big)
{
    platform::setDevicePathOverride("benchrecovery", imageOf(kind));
    Collector c;
    {
        Quiet quiet;
        if (kind == Kind::FAT32) {
            ScanFAT32 scan;
            scan.delegate = &c;
            scan.scan("benchrecovery", "", "/");
        } else if (kind == Kind::ExFAT) {
            ScanExFAT scan;
            scan.delegate = &c;
            scan.scan("benchrecovery", "", "/");
        } else {
            ScanNTFS scan;
            scan.delegate = &c;
            scan.scan("benchrecovery", "/", "/");
        }
    }
    std::vector<NSFileDataPtr> out;
    for (const DeletedFilePtr& f : c.files) {
        if ((f->FileSize == kBigSize) != big)
            continue;
        auto e = std::make_shared<NSFileData>();
        e->_DeletedFile = f;
        e->FileName = f->FileName;
        out.push_back(e);
    }
    return out;
}

void removeOutput()
{
    platform::runProcess({"rm", "-rf", "--", kOut});
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void run(benchmark::State& state, Kind kind, bool big)
{
    if (kind == Kind::FAT32)
        prepare();
    else if (kind == Kind::ExFAT)
        prepareExFAT();
    else
        prepareNTFS();
    const std::vector<NSFileDataPtr> files = entries(kind, big);
    if (files.size() != (big ? 1u : kSmallFiles)) {
        state.SkipWithError("the scan did not find the files of the volume");
        return;
    }
    const uint64_t bytes = big ? kBigSize : uint64_t(kSmallFiles) * kSmallSize;
    const std::vector<std::string> cpArgs =
        big ? std::vector<std::string>{"cp", "--reflink=never", "--", kSource + "/big.bin", kOut + "/"}
            : std::vector<std::string>{"cp", "-r", "--reflink=never", "--", kSource + "/small", kOut + "/"};
    double recoverTime = 0, cpTime = 0, ddTime = 0;
    for (auto _ : state) {
        removeOutput();
        ::mkdir(kOut.c_str(), 0755);
        dropCache(imageOf(kind));
        auto t0 = std::chrono::steady_clock::now();
        RecoveryReport report;
        {
            Quiet quiet;
            RecoveryJob job(RecoveryRequest{files, kOut, true, benchDisk(kind)}, std::make_shared<EngineRecoveryWriters>(nullptr));
            report = job.run();
        }
        const double r = seconds(std::chrono::steady_clock::now() - t0);
        if (report.written != files.size()) {
            state.SkipWithError("the recovery did not write every file");
            return;
        }
        recoverTime += r;
        state.SetIterationTime(r);

        removeOutput();
        ::mkdir(kOut.c_str(), 0755);
        if (big) {
            dropCache(kSource + "/big.bin");
        } else {
            for (uint32_t i = 0; i < kSmallFiles; ++i)
                dropCache(kSource + "/small/" + smallName(i));
        }
        t0 = std::chrono::steady_clock::now();
        const platform::ProcessResult cp = platform::runProcess(cpArgs);
        cpTime += seconds(std::chrono::steady_clock::now() - t0);
        if (!cp.started || cp.exitCode != 0) {
            state.SkipWithError("cp failed");
            return;
        }
        if (big) {
            // The volume image copied whole from a cold cache: what this machine gives for the
            // medium's own bytes, which may come at another rate than the plain file's.
            removeOutput();
            ::mkdir(kOut.c_str(), 0755);
            dropCache(imageOf(kind));
            t0 = std::chrono::steady_clock::now();
            const platform::ProcessResult dd =
                platform::runProcess({"dd", "if=" + imageOf(kind), "of=" + kOut + "/image", "bs=4M", "status=none"});
            ddTime += seconds(std::chrono::steady_clock::now() - t0);
            if (!dd.started || dd.exitCode != 0) {
                state.SkipWithError("dd failed");
                return;
            }
        }
    }
    removeOutput();
    const double n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
    state.counters["recovery_MB/s"] = bytes * n / recoverTime / 1e6;
    state.counters["cp_MB/s"] = bytes * n / cpTime / 1e6;
    state.counters["vs_cp"] = cpTime / recoverTime;
    if (big) {
        struct stat st {};
        ::stat(imageOf(kind).c_str(), &st);
        state.counters["vs_dd_of_image"] = (bytes / recoverTime) / (double(st.st_size) / ddTime);
    }
}

void BM_RecoverOneGiBFile(benchmark::State& state, Kind kind)
{
    run(state, kind, true);
}
BENCHMARK_CAPTURE(BM_RecoverOneGiBFile, fat32, Kind::FAT32)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RecoverOneGiBFile, exfat, Kind::ExFAT)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_RecoverOneGiBFile, ntfs, Kind::NTFS)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Recover10000SmallFiles(benchmark::State& state)
{
    run(state, Kind::FAT32, false);
}
BENCHMARK(BM_Recover10000SmallFiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
