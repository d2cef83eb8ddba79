// The deep scan with the signature modules: scan_image run as a fresh process over a page-cached
// image of mixed data, with the picture handlers, with every handler, and with every handler and
// module (the full deep scan), next to cat of the same image in the same round, with the scan's
// peak memory; the full deep scan of folders of small documents and archives; and the cost per
// cluster of the modules' header-check index as formats are added.
// Usage: bench_signature_modules [VELMOR_BENCH_IMAGE=/path/to/image]; without it a 1 GiB image of
// zeros, random bytes, text and the samples of the acceptance image (a file of every format the
// deep scan sizes) is made at /tmp/velmor-full-deepscan-bench.img.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <zlib.h>

#include "BenchProcess.h"
#include "file_support/file_other/CFileOtherSupport.h"
#include "file_support/file_other/format_list.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int64_t kMiB = 1 << 20;
constexpr int64_t kImageMiB = 1024;

// The samples of the acceptance image, which its manifest places: every one, or those of the
// given extensions.
std::vector<Bytes> samples(const std::vector<std::string>& extensions = {})
{
    Bytes image;
    if (gzFile f = gzopen(VELMOR_TESTDATA_DIR "/images/acceptance.img.gz", "rb")) {
        uint8_t chunk[65536];
        for (int n; (n = gzread(f, chunk, sizeof chunk)) > 0;)
            image.insert(image.end(), chunk, chunk + n);
        gzclose(f);
    }
    std::vector<Bytes> out;
    std::ifstream manifest(VELMOR_TESTDATA_DIR "/images/acceptance.manifest");
    for (std::string line; std::getline(manifest, line);) {
        uint64_t offset = 0, length = 0, stored = 0;
        char ext[32] = "";
        if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%lu %lu %lu %31s", &offset, &length, &stored, ext) < 2 ||
            offset + length > image.size())
            continue;
        if (!extensions.empty() && std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
            continue;
        out.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(offset),
                         image.begin() + static_cast<std::ptrdiff_t>(offset + length));
    }
    return out;
}

// Mebibytes of zeros, random bytes, lines of words and runs of samples on cluster boundaries.
std::string image()
{
    if (const char* given = std::getenv("VELMOR_BENCH_IMAGE"))
        return given;
    const std::string path = "/tmp/velmor-full-deepscan-bench.img";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size == kImageMiB * kMiB)
        return path;
    const std::vector<Bytes> files = samples();
    const char* words[] = {"recovered", "photos", "folder", "holiday", "camera", "the", "of", "and", "sector",
                           "cluster", "volume", "index", "table", "record", "lost", "found", "report", "notes"};
    std::mt19937_64 rng(19);
    FILE* f = std::fopen(path.c_str(), "wb");
    Bytes chunk;
    for (int64_t i = 0; i < kImageMiB; ++i) {
        chunk.clear();
        const int kind = static_cast<int>(rng() % 100);
        while (static_cast<int64_t>(chunk.size()) < kMiB) {
            if (kind < 30) {
                chunk.resize(kMiB, 0);
            } else if (kind < 60) {
                chunk.push_back(static_cast<uint8_t>(rng()));
            } else if (kind < 85) {
                const char* w = words[rng() % std::size(words)];
                chunk.insert(chunk.end(), w, w + std::strlen(w));
                chunk.push_back(rng() % 12 ? ' ' : '\n');
            } else {
                const Bytes& s = files[rng() % files.size()];
                chunk.insert(chunk.end(), s.begin(), s.end());
                chunk.resize((chunk.size() + 4095) / 4096 * 4096, 0);
                for (uint64_t n = (rng() % 8 + 1) * 512; n; --n)
                    chunk.push_back(static_cast<uint8_t>(rng()));
            }
        }
        std::fwrite(chunk.data(), 1, kMiB, f);
    }
    std::fclose(f);
    return path;
}

// A folder of small files as a file system lays it out: 64 MiB of the samples of one kind back
// to back, each on a 512-byte boundary with zeros to its sector's end. Kind 0: PDF documents;
// kind 1: ZIP containers (zip, office documents, e-books, Java archives), every hundredth one
// damaged (its second half zeros, as when its clusters were reused).
std::string denseImage(int kind)
{
    const std::string path = kind == 0 ? "/tmp/velmor-dense-pdf-bench.img" : "/tmp/velmor-dense-zip-bench.img";
    constexpr int64_t kDenseBytes = 64 * kMiB;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size == kDenseBytes)
        return path;
    const std::vector<Bytes> files = kind == 0 ? samples({"pdf"})
                                               : samples({"zip", "docx", "xlsx", "pptx", "odt", "ods", "odp", "jar", "epub"});
    Bytes image;
    for (size_t n = 0; !files.empty() && static_cast<int64_t>(image.size()) < kDenseBytes; ++n) {
        Bytes file = files[n % files.size()];
        if (kind == 1 && n % 100 == 99)
            std::fill(file.begin() + static_cast<std::ptrdiff_t>(file.size() / 2), file.end(), 0);
        image.insert(image.end(), file.begin(), file.end());
        image.resize((image.size() + 511) / 512 * 512, 0);
    }
    image.resize(static_cast<size_t>(kDenseBytes), 0);
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    }
    return path;
}

const char* kPictures = "FILE_TYPE_PNG,FILE_TYPE_GIF,FILE_TYPE_JPG,FILE_TYPE_BMP,FILE_TYPE_ICON,FILE_TYPE_PSD";
const char* kHandlers =
    "FILE_TYPE_CAB,FILE_TYPE_PNG,FILE_TYPE_ISO,FILE_TYPE_JPG,FILE_TYPE_AMR,FILE_TYPE_CAD,FILE_TYPE_RAR,"
    "FILE_TYPE_ZIP,FILE_TYPE_BMP,FILE_TYPE_GZIP,FILE_TYPE_7Z,FILE_TYPE_MP3,FILE_TYPE_MOV,FILE_TYPE_PSD,"
    "FILE_TYPE_GIF,FILE_TYPE_SWF6,FILE_TYPE_CAMERA,FILE_TYPE_ICON,FILE_TYPE_SQLite,FILE_TYPE_RIFF,FILE_TYPE_OGG,"
    "FILE_TYPE_OUTLOOK,FILE_TYPE_PDF,FILE_TYPE_PE,FILE_TYPE_OFFICE";

// scan_image over the image at path, next to cat of it, each round; 0: the picture handlers,
// 1: every handler, 2: every handler and every module.
void freshProcess(benchmark::State& state, const std::string& path, int set)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    const double mb = double(st.st_size) / 1e6;
    std::vector<std::string> scan = {benchprocess::scanImageProgram(), "--mode", "1"};
    if (set == 0)
        scan.insert(scan.end(), {"--types", kPictures});
    else if (set == 1)
        scan.insert(scan.end(), {"--types", kHandlers});
    scan.push_back(path);
    const std::vector<std::string> cat = {"sh", "-c", "exec cat -- \"$0\" > /dev/null", path};
    benchprocess::run(cat); // into the page cache
    double scanTime = 0, catTime = 0;
    long peakKiB = 0;
    long found = 0;
    for (auto _ : state) {
        const benchprocess::Run c = benchprocess::run(cat);
        const benchprocess::Run s = benchprocess::run(scan);
        if (!c.ok || !s.ok) {
            state.SkipWithError("a child process failed");
            return;
        }
        catTime += c.seconds;
        scanTime += s.seconds;
        peakKiB = std::max(peakKiB, s.peakKiB);
        if (const size_t at = s.output.find("found="); at != std::string::npos)
            found = std::atol(s.output.c_str() + at + 6);
        state.SetIterationTime(s.seconds);
    }
    state.counters["found"] = benchmark::Counter(double(found));
    state.counters["scan_peak_rss_MB"] = benchmark::Counter(double(peakKiB) / 1024);
    state.counters["scan_MB_per_s"] = benchmark::Counter(mb * double(state.iterations()) / scanTime);
    state.counters["cat_MB_per_s"] = benchmark::Counter(mb * double(state.iterations()) / catTime);
    state.counters["of_cat"] = benchmark::Counter(catTime / scanTime);
}

void BM_DeepScanFreshProcess(benchmark::State& state) { freshProcess(state, image(), static_cast<int>(state.range(0))); }
BENCHMARK(BM_DeepScanFreshProcess)->ArgName("set")->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The full deep scan of a folder of small documents or archives, where every hit searches the
// bytes after it (the PDF handler half a window for an Illustrator mark, then for its end
// marker; the ZIP handler for an end record).
void BM_DenseFolderFreshProcess(benchmark::State& state)
{
    freshProcess(state, denseImage(static_cast<int>(state.range(0))), 2);
}
BENCHMARK(BM_DenseFolderFreshProcess)->ArgName("zip")->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The header test per cluster over 64 MiB of clusters of zeros, random bytes and text, with the
// index of the first n built formats of the list, and then with 300 more formats of the tests' own
// (4-byte signatures at offsets up to 255), as the remaining modules will add.
int refuse(const header_check_input&, file_recovery&) { return 0; }

void BM_HeaderIndexPerCluster(benchmark::State& state)
{
    std::vector<format_list_entry> list;
    for (size_t i = 0; format_list[i].hint && list.size() < static_cast<size_t>(state.range(0)); ++i)
        if (format_list[i].hint->register_signatures || !format_list[i].hint->signatures.empty())
            list.push_back(format_list[i]);
    static std::vector<std::string> values;
    static format_hint extra;
    std::mt19937 rng(7);
    if (values.empty())
        for (int i = 0; i < 300; ++i) {
            std::string v(4, '\0');
            for (char& c : v)
                c = static_cast<char>(rng());
            values.push_back(v);
        }
    extra.extension = "extra";
    extra.register_signatures = [](format_stat& stat) {
        std::mt19937 offsets(3);
        for (const std::string& v : values)
            carve_add_header_check(offsets() % 64 * 4, v, refuse, stat);
    };
    if (state.range(1))
        list.push_back({0, &extra});
    list.push_back({0, nullptr});
    CFileOtherSupport::Init(list.data());

    Bytes data(64 * kMiB);
    std::mt19937_64 fill(11);
    for (size_t at = 0; at < data.size(); at += kMiB) {
        const int kind = static_cast<int>(fill() % 3);
        for (size_t i = at; i < at + kMiB; ++i)
            data[i] = kind == 0 ? 0 : kind == 1 ? static_cast<uint8_t>(fill()) : static_cast<uint8_t>("the cluster "[i % 12]);
    }
    CFileOtherSupport adapter;
    int64_t clusters = 0, hits = 0;
    for (auto _ : state) {
        for (size_t at = 0; at + 8192 <= data.size(); at += 512) {
            // As the sweep does: the bytes a lookup reads, 16 clusters ahead.
            for (size_t line = 0; line < 256; line += 64)
                __builtin_prefetch(data.data() + at + 16 * 512 + line);
            hits += adapter.CheckHeader(platform::ByteView(data.data() + at, 8192));
            ++clusters;
        }
    }
    state.counters["formats"] = double(list.size() - 1);
    state.counters["entries"] = double(carve_index_entries().size());
    state.counters["groups"] = double(carve_index_groups().size());
    state.counters["per_cluster"] =
        benchmark::Counter(double(clusters), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(hits);
    CFileOtherSupport::Init();
}
BENCHMARK(BM_HeaderIndexPerCluster)
    ->ArgNames({"formats", "plus300"})
    ->Args({10, 0})
    ->Args({40, 0})
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
