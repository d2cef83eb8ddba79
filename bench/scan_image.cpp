// Runs one scan through ScanManager on a device or an image file and prints what it found: one
// tab-separated line per file (kind, path or offset, name, size, time, recoverability) and a
// closing summary line with the elapsed time. With --recover DIR every found file is written into
// DIR through the writers; a file that fails is told with its reason on standard error, a full
// disk ends the recovery, and either makes the exit status 1. For benchmarks and end-to-end
// tests; not a user feature.
//
//   scan_image [--mode 0|1|2] [--kind KIND[:TYPE]] [--types T1,T2] [--recover DIR] DEVICE|IMAGE
//   scan_image ... --test-image NAME
//
// An image is reached under a made-up kernel name through platform::setDevicePathOverride, so the
// scanners open it as they would open a disk. --test-image takes a committed image of
// testdata/images instead and compares the files found (and, with --recover, their bytes) with its
// manifest, adding the counts to the summary.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/RawDevice.h"
#include "ScanLib/RecoverFileDeletel.h"
#include "ScanLib/SafeNames.h"
#include "ScanLib/ScanManager.h"
#include "ScanLib/VolumeProbe.h"
#ifdef VELMOR_SCAN_IMAGE_TESTDATA
#include "testsupport/TestImages.h"
#endif

namespace {

constexpr const char* kImageName = "velmor-image0";

// Every handler type group the deep scan knows; the default of --types.
const std::vector<std::string> kAllFileTypes = {
    "FILE_TYPE_PNG",   "FILE_TYPE_GIF", "FILE_TYPE_JPG",    "FILE_TYPE_BMP",   "FILE_TYPE_ICON",    "FILE_TYPE_CAD",
    "FILE_TYPE_CAMERA", "FILE_TYPE_OFFICE", "FILE_TYPE_ZIP", "FILE_TYPE_RIFF",  "FILE_TYPE_SQLite",  "FILE_TYPE_TEXT",
    "FILE_TYPE_PDF",   "FILE_TYPE_PSD", "FILE_TYPE_CAB",    "FILE_TYPE_RAR",   "FILE_TYPE_GZIP",    "FILE_TYPE_7Z",
    "FILE_TYPE_ISO",   "FILE_TYPE_MP3", "FILE_TYPE_AMR",    "FILE_TYPE_OGG",   "FILE_TYPE_MOV",     "FILE_TYPE_OUTLOOK",
    "FILE_TYPE_PE",    "FILE_TYPE_SWF6", "FILE_TYPE_COMMON",
};

struct Options {
    int mode = 0;
    std::string kind;
    std::string type;
    bool kindGiven = false;
    std::vector<std::string> types;
    std::string recoverDir;
    std::string testImage;
    std::string source;
};

int usage()
{
    std::fprintf(stderr, "usage: scan_image [--mode 0|1|2] [--kind KIND[:TYPE]] [--types T1,T2] [--recover DIR] "
                         "DEVICE|IMAGE | --test-image NAME\n");
    return 2;
}

std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> out;
    size_t begin = 0;
    for (;;) {
        const size_t end = s.find(sep, begin);
        out.push_back(s.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return out;
        begin = end + 1;
    }
}

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--mode" && hasValue) {
            const std::string m = argv[++i];
            if (m != "0" && m != "1" && m != "2")
                return false;
            o.mode = m[0] - '0';
        } else if (a == "--kind" && hasValue) {
            const std::string k = argv[++i];
            const size_t colon = k.find(':');
            o.kind = k.substr(0, colon);
            o.type = colon == std::string::npos ? "" : k.substr(colon + 1);
            o.kindGiven = true;
        } else if (a == "--types" && hasValue) {
            o.types = split(argv[++i], ',');
        } else if (a == "--recover" && hasValue) {
            o.recoverDir = argv[++i];
#ifdef VELMOR_SCAN_IMAGE_TESTDATA
        } else if (a == "--test-image" && hasValue) {
            o.testImage = argv[++i];
#endif
        } else if (!a.empty() && a[0] != '-' && o.source.empty()) {
            o.source = a;
        } else {
            return false;
        }
    }
    return o.source.empty() != o.testImage.empty();
}

// Names and paths from the medium may hold anything: keep each line one line of printable text.
std::string field(const std::string& s)
{
    std::string out;
    for (unsigned char c : s) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c == 0x7f) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What the scan reports, gathered on the scan thread; the end is handed to the main queue.
class Collector : public DeletedFileDelegate, public SuperRecoverDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& file) override
    {
        std::lock_guard<std::mutex> l(lock);
        files.push_back(file);
    }
    void scanComplete() override { finish("complete"); }
    void Abort() override { aborted = true; }
    void deepScanBytes(uint64_t, uint64_t, uint64_t) override {}
    void deepScanFile(const DeepScanFilePtr& file) override
    {
        std::lock_guard<std::mutex> l(lock);
        hits.push_back(file);
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override { finish("complete"); }
    void deepError() override { finish("error"); }

    std::mutex lock;
    std::vector<DeletedFilePtr> files;
    std::vector<DeepScanFilePtr> hits;
    std::atomic<bool> aborted{false};
    std::atomic<bool> done{false};
    std::string ending;

private:
    void finish(const char* how)
    {
        platform::mainQueue().async([this, how] {
            ending = how;
            done = true;
        });
    }
};

// This program's own peak memory (kB), from its address space alone: the resource usage of a
// process started by another also counts the starter's pages.
long peakKiB()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(f);
    return kb;
}

std::string hitName(size_t index, const DeepScanFile& hit)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "F%07zu", index + 1);
    return std::string(buf) + "." + hit.Extname;
}

// Opens the folder below root that parts name, making each level that is missing; a level whose
// name a file took gets a free one. path grows by the names taken. Invalid, with errno, when a
// level cannot be made.
platform::FileDescriptor openFolders(int root, const std::vector<std::string>& parts, std::string& path)
{
    platform::FileDescriptor dir(::dup(root));
    for (const std::string& p : parts) {
        if (!dir.valid())
            break;
        const std::string name = folderNameAt(dir.get(), p);
        path += "/" + name;
        if (name.empty() || (::mkdirat(dir.get(), name.c_str(), 0777) != 0 && errno != EEXIST))
            return platform::FileDescriptor();
        platform::FileDescriptor next(::openat(dir.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
        dir = std::move(next);
    }
    return dir;
}

bool isDiskFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (!parse(argc, argv, o))
        return usage();
    // The readers print their diagnostics to standard output; they go to standard error here, so
    // that standard output holds the results alone.
    std::fflush(stdout);
    FILE* results = fdopen(::dup(STDOUT_FILENO), "w");
    if (!results || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 1;

    std::string source = o.source;
#ifdef VELMOR_SCAN_IMAGE_TESTDATA
    if (!o.testImage.empty()) {
        source = testsupport::unpackImage(o.testImage);
        if (source.empty()) {
            std::fprintf(stderr, "scan_image: no test image %s\n", o.testImage.c_str());
            return 1;
        }
    }
#endif
    // A block device is scanned under its own kernel name; anything else is an image.
    std::string bsdName;
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) {
        std::fprintf(stderr, "scan_image: %s: %s\n", source.c_str(), std::strerror(errno));
        return 1;
    }
    if (S_ISBLK(st.st_mode) && source.rfind("/dev/", 0) == 0 && source.find('/', 5) == std::string::npos) {
        bsdName = source.substr(5);
    } else {
        bsdName = kImageName;
        platform::setDevicePathOverride(bsdName, source);
    }

    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = bsdName;
    disk->VolumeName = source.substr(source.rfind('/') + 1);
    {
        platform::FileDescriptor fd(platform::openDeviceReadOnly(bsdName));
        platform::Geometry g;
        if (!fd.valid() || !platform::deviceGeometry(fd.get(), g)) {
            std::fprintf(stderr, "scan_image: cannot open %s: %s\n", source.c_str(),
                         fd.valid() ? "no size" : std::strerror(errno));
            return 1;
        }
        disk->MediaBlockSize = g.sectorSize;
        disk->MediaByteSize = g.byteSize;
        std::vector<uint8_t> head(kVolumeProbeBytes);
        const ssize_t n = platform::preadFull(fd.get(), head.data(), head.size(), 0);
        const VolumeProbe probe = probeVolume(head.data(), n > 0 ? static_cast<size_t>(n) : 0);
        disk->VolumeKind = o.kindGiven ? o.kind : probe.VolumeKind.empty() ? "Disk" : probe.VolumeKind;
        disk->VolumeType = o.kindGiven ? o.type : probe.VolumeType;
    }

    platform::ManualQueue mainQueue;
    platform::setMainQueue(&mainQueue);
    ScanManager& sm = ScanManager::shareInstance();
    sm.setKnownDiskLookup([bsdName](const std::string& name) { return name == bsdName; });
    Collector collector;
    sm.setDiskItem(disk);
    sm.setDelegate(&collector);
    sm.setDeepScanDelegate(&collector);

    const auto t0 = std::chrono::steady_clock::now();
    if (o.mode == 0)
        sm.start(disk->getRootDir(), true, disk->getRootDir());
    else if (o.mode == 2)
        sm.formattedScan();
    else
        sm.deepScan(disk->getRootDir(), o.types.empty() ? kAllFileTypes : o.types, 0, 0, 0);
    while (!collector.done) {
        if (mainQueue.runPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sm.waitForScanEnd();
    mainQueue.runPending();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    for (const DeletedFilePtr& f : collector.files)
        std::fprintf(results, "file\t%s\t%s\t%llu\t%s\t%lld\n", field(f->Path).c_str(), field(f->FileName).c_str(),
                    static_cast<unsigned long long>(f->FileSize), field(f->WriteTime).c_str(),
                    static_cast<long long>(f->PerRecoverSuccess));
    for (size_t i = 0; i < collector.hits.size(); ++i) {
        const DeepScanFile& h = *collector.hits[i];
        std::fprintf(results, "deep\t%llu\t%s\t%llu\t-\t-\n", static_cast<unsigned long long>(h.Base + h.Offset),
                    field(hitName(i, h)).c_str(), static_cast<unsigned long long>(h.FileSize));
    }

    // Recovered outputs by the found file they came from, for the manifest check.
    std::map<const DeletedFile*, std::string> written;
    std::map<size_t, std::string> writtenHits;
    size_t recovered = 0, failed = 0;
    bool diskFull = false;
    double recoverElapsed = 0;
    if (!o.recoverDir.empty()) {
        if (::mkdir(o.recoverDir.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "scan_image: cannot make %s: %s\n", o.recoverDir.c_str(), std::strerror(errno));
            return 1;
        }
        platform::FileDescriptor root(::open(o.recoverDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!root.valid()) {
            std::fprintf(stderr, "scan_image: cannot open %s: %s\n", o.recoverDir.c_str(), std::strerror(errno));
            return 1;
        }
        // Every failure says why; a full disk ends the recovery as the recovery window's does.
        const auto failure = [&](const std::string& path, int error) {
            ++failed;
            if (error != 0)
                std::fprintf(stderr, "scan_image: cannot write %s: %s\n", path.c_str(), std::strerror(error));
            else
                std::fprintf(stderr, "scan_image: cannot recover %s: its data could not be read back\n", path.c_str());
            if (isDiskFull(error)) {
                diskFull = true;
                std::fprintf(stderr, "scan_image: the target disk is full; the recovery stopped\n");
            }
        };
        const auto r0 = std::chrono::steady_clock::now();
        RecoverFileDeletel writers;
        for (size_t i = 0; i < collector.files.size() && !diskFull; ++i) {
            const DeletedFilePtr& f = collector.files[i];
            std::string path = o.recoverDir;
            const platform::FileDescriptor folder = openFolders(root.get(), safeFolderParts(f->Path), path);
            if (!folder.valid()) {
                failure(path, errno);
                continue;
            }
            const std::string name = freeNameAt(folder.get(), safeNameComponent(f->FileName));
            int error = EEXIST;
            if (!name.empty() && writers.RecvoeryFile(f, disk, 2, false, folder.get(), name, &error)) {
                ++recovered;
                written[f.get()] = path + "/" + name;
            } else {
                failure(path + "/" + (name.empty() ? safeNameComponent(f->FileName) : name), error);
            }
        }
        for (size_t i = 0; i < collector.hits.size() && !diskFull; ++i) {
            const std::string hit = hitName(i, *collector.hits[i]);
            const std::string name = freeNameAt(root.get(), safeNameComponent(hit));
            int error = EEXIST;
            if (!name.empty() && sm.SaveDeepFile(collector.hits[i], hit, root.get(), name, &error)) {
                ++recovered;
                writtenHits[i] = o.recoverDir + "/" + name;
            } else {
                failure(o.recoverDir + "/" + (name.empty() ? safeNameComponent(hit) : name), error);
            }
        }
        recoverElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count();
    }

    std::string check;
#ifdef VELMOR_SCAN_IMAGE_TESTDATA
    if (!o.testImage.empty()) {
        // A found file matches the deleted files of the manifest with its name, size and folder; a
        // recovered one must have the bytes of one of them, unless they were overwritten. FAT and
        // exFAT lose a deleted file's chain, so their fragmented files are not expected back whole.
        const bool chainLost = disk->VolumeKind == "msdos" || disk->VolumeKind == "exfat";
        const auto trimmed = [](std::string p) {
            while (!p.empty() && p.back() == '/')
                p.pop_back();
            while (!p.empty() && p.front() == '/')
                p.erase(0, 1);
            return p;
        };
        const std::vector<testsupport::ManifestEntry> manifest = testsupport::readManifest(o.testImage);
        size_t expected = 0, matched = 0, crcOk = 0, crcBad = 0;
        for (const testsupport::ManifestEntry& m : manifest)
            expected += m.state == "deleted";
        for (const DeletedFilePtr& f : collector.files) {
            // The formatted scans file what they find under the scan path, not its old folder.
            std::vector<const testsupport::ManifestEntry*> candidates;
            for (const testsupport::ManifestEntry& m : manifest)
                if (m.state == "deleted" && f->FileName == m.name() && f->FileSize == m.size &&
                    (o.mode == 2 || trimmed(f->Path) == trimmed(m.folder())))
                    candidates.push_back(&m);
            if (candidates.empty())
                continue;
            ++matched;
            auto w = written.find(f.get());
            bool checkable = w != written.end();
            for (const testsupport::ManifestEntry* m : candidates)
                checkable = checkable && !m->hasFlag("overwritten") && !(chainLost && m->hasFlag("fragmented"));
            if (!checkable)
                continue;
            const uint32_t crc = testsupport::crc32OfFile(w->second);
            bool same = false;
            for (const testsupport::ManifestEntry* m : candidates)
                same = same || m->crc32 == crc;
            ++(same ? crcOk : crcBad);
        }
        // The deep-scan manifest names each file by its offset and extension ("/34304.gif"); a hit
        // matches the entry at its offset, and its bytes are checked when its size is the file's.
        for (size_t i = 0; i < collector.hits.size(); ++i) {
            const DeepScanFile& h = *collector.hits[i];
            const std::string key = std::to_string(h.Base + h.Offset) + "." + h.Extname;
            for (const testsupport::ManifestEntry& m : manifest) {
                if (m.name() != key)
                    continue;
                ++matched;
                auto w = writtenHits.find(i);
                if (w != writtenHits.end() && h.FileSize == m.size)
                    ++(testsupport::crc32OfFile(w->second) == m.crc32 ? crcOk : crcBad);
                break;
            }
        }
        if (o.mode == 1)
            expected = manifest.size();
        check = "\texpected=" + std::to_string(expected) + "\tmatched=" + std::to_string(matched) +
                "\tcrc_ok=" + std::to_string(crcOk) + "\tcrc_bad=" + std::to_string(crcBad);
    }
#endif

    std::fprintf(results, "summary\tmode=%d\tkind=%s\ttype=%s\tending=%s\tfound=%zu\trecords=%llu\tignored=%llu\taborted=%d"
                "\telapsed=%.3fs\tpeak_rss_kb=%ld",
                o.mode, field(disk->VolumeKind).c_str(), field(disk->VolumeType).c_str(), collector.ending.c_str(),
                collector.files.size() + collector.hits.size(),
                static_cast<unsigned long long>(sm.FileRecordCount()),
                static_cast<unsigned long long>(sm.IgnoreFileCount()), collector.aborted ? 1 : 0, elapsed, peakKiB());
    if (!o.recoverDir.empty())
        std::fprintf(results, "\trecovered=%zu\tfailed=%zu\tdisk_full=%d\trecover_elapsed=%.3fs", recovered, failed,
                     diskFull ? 1 : 0, recoverElapsed);
    std::fprintf(results, "%s\n", check.c_str());

    std::fclose(results);
    platform::setMainQueue(nullptr);
    // A recovery that left any file behind is no success.
    return collector.ending == "complete" && failed == 0 && !diskFull ? 0 : 1;
}
