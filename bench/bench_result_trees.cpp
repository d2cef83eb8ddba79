// The result trees at the size of a large scan: 1,000,000 found files in 50,000 folders, on
// 5,000 dates, of 300 types, filed into the path, type and time trees; then the selection marks
// of a root and a select-all over every file. Targets: filing under 2 s and under 600 bytes of
// tree memory per file; each selection step under 100 ms.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <string>
#include <vector>

#include "App/core/StringHelpers.h"
#include "Results/core/ResultTrees.h"

namespace {
constexpr size_t kFiles = 1000000, kFolders = 50000, kDates = 5000, kTypes = 300;

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Known extensions first, then made-up ones that the type tree files under "unknown".
std::vector<std::string> extensions()
{
    std::vector<std::string> out;
    for (auto list : {ExtensionList::Picture, ExtensionList::Document, ExtensionList::Archive, ExtensionList::Audio,
                      ExtensionList::Video, ExtensionList::Other})
        for (const auto& e : KnownExtensions(list))
            if (out.size() < kTypes)
                out.push_back(e);
    for (int i = 0; out.size() < kTypes; ++i)
        out.push_back(".x" + std::to_string(i));
    return out;
}

// Folders three levels deep below 50 top folders, as a user's disk spreads them.
std::string folder(size_t i)
{
    return "/Users/user" + std::to_string(i % 50) + "/Documents/project" + std::to_string(i / 50 % 100) + "/part" +
           std::to_string(i);
}

std::string date(size_t i)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04zu-%02zu-%02zu %02zu:%02zu:%02zu", 2006 + i / 360 % 20, 1 + i / 30 % 12,
                  1 + i % 30, i % 24, i % 60, (i * 7) % 60);
    return text;
}

// The found files, made once: the records are the scan's, not the trees'.
const std::vector<NSFileDataPtr>& foundFiles()
{
    static const std::vector<NSFileDataPtr> files = [] {
        const auto ext = extensions();
        std::vector<NSFileDataPtr> out;
        out.reserve(kFiles);
        for (size_t i = 0; i < kFiles; ++i) {
            auto record = std::make_shared<DeletedFile>();
            record->FileName = "file" + std::to_string(i) + ext[(i * 7919) % kTypes];
            record->Path = folder((i * 104729) % kFolders);
            record->WriteTime = date((i * 15485863) % kDates);
            auto entry = std::make_shared<NSFileData>();
            entry->_DeletedFile = record;
            entry->FileName = record->FileName;
            out.push_back(std::move(entry));
        }
        return out;
    }();
    return files;
}

ResultTrees& filledTrees()
{
    static ResultTrees trees = [] {
        ResultTrees t;
        for (const auto& f : foundFiles())
            t.fileDeletedEntry(f, "Data");
        return t;
    }();
    return trees;
}
} // namespace

static void BM_FileIntoThreeTrees(benchmark::State& state)
{
    const auto& files = foundFiles();
    double bytesPerFile = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        auto trees = std::make_unique<ResultTrees>();
        for (const auto& f : files)
            trees->fileDeletedEntry(f, "Data");
        bytesPerFile = double(heapInUse() - before) / double(files.size());
        state.PauseTiming();
        trees.reset();
        state.ResumeTiming();
    }
    state.counters["tree_bytes_per_file"] = bytesPerFile;
    state.SetItemsProcessed(int64_t(state.iterations() * files.size()));
}
BENCHMARK(BM_FileIntoThreeTrees)->Unit(benchmark::kMillisecond)->Iterations(3);

// The marks of the path root with every file selected, and with every other file selected.
static void BM_CheckAllSelectOfRoot(benchmark::State& state)
{
    auto& root = filledTrees().pathRoot("Data");
    FileSelection selection;
    const auto& files = foundFiles();
    for (size_t i = 0; i < files.size(); i += state.range(0))
        selection.add(files[i]);
    for (auto _ : state) {
        root.CheckAllSelect(&selection);
        benchmark::DoNotOptimize(root.GetSelectState());
    }
}
BENCHMARK(BM_CheckAllSelectOfRoot)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What the select-all box does: every file of the tree into an emptied selection, in tree order.
static void BM_SelectAll(benchmark::State& state)
{
    auto& root = filledTrees().typeRoot();
    FileSelection selection;
    for (auto _ : state) {
        selection.clear();
        selection.addAll(root.AllFile());
        benchmark::DoNotOptimize(selection.size());
    }
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond);

// The union of the type root alone, as the type view lists "All".
static void BM_AllFileOfRoot(benchmark::State& state)
{
    auto& root = filledTrees().typeRoot();
    for (auto _ : state)
        benchmark::DoNotOptimize(root.AllFile().size());
}
BENCHMARK(BM_AllFileOfRoot)->Unit(benchmark::kMillisecond);
