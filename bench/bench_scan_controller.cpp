// Filing 1,000,000 deep-scan hits through the scan header while the main thread hands the trees
// to a result page after every window and on a 3 s timer. Reports the share of the run that the
// scan thread spent waiting for the header's lock (the target is under 10 %).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Wizard/core/RecoveryHeadController.h"
#include "platform/Dispatch.h"

namespace {

struct NoScan : ScanSource {
    void setDiskItem(DiskItemPtr) override {}
    void setDelegate(DeletedFileDelegate*) override {}
    void setDeepScanDelegate(SuperRecoverDelegate*) override {}
    void start(const std::string&, bool, const std::string&) override {}
    void formattedScan() override {}
    void deepScan(const std::string&, const std::vector<std::string>&, int64_t, int64_t, int64_t) override {}
    void stop() override {}
    void Pause() override {}
    void Start() override {}
};

// Reloads as the result page does: every node with its count, and the rows a list view shows
// of the node on display (the first 200 entries).
struct ReadingPage : NSViewRecoveryHeadDelegate {
    uint64_t seen = 0;
    void RefreshScanFile(TreeRoots&, TreeRoots& type, TreeRoots&) override
    {
        for (const auto& root : type) {
            seen += root->subtreeFileCount();
            for (const auto& child : root->NextData())
                seen += child->Name().size() + child->subtreeFileCount();
            if (root->isNextData()) {
                const auto& shown = root->NextData().front()->ArrFile();
                for (size_t i = 0; i < shown.size() && i < 200; ++i)
                    seen += shown[i]->FileName.size();
            }
        }
    }
    void CompleteScanFile() override {}
};

void BM_FileDeepHits(benchmark::State& state)
{
    constexpr int kHits = 1000000;
    constexpr int kWindow = 2000; // hits per scanned window
    const char* exts[] = {"jpg", "png", "pdf", "docx", "mp4", "zip", "mp3", "gif"};
    double share = 0;
    for (auto _ : state) {
        platform::ManualQueue queue;
        platform::setMainQueue(&queue);
        ReadingPage page;
        RecoveryHeadController head(std::make_unique<NoScan>(), nullptr);
        head.setDelegate(&page);
        head.setRecordWriter([](const std::string&, const ScanResumeRecord&) { return true; });
        head.setRecordPathFor([](const std::string&) { return std::string("/dev/null"); });
        auto disk = std::make_shared<DiskItem>();
        disk->MediaName = "bench";
        head.StartSearchFile(disk, 1, FileCategoryNames(), 0, 0, 0, std::nullopt);

        std::atomic<bool> done{false};
        const auto began = std::chrono::steady_clock::now();
        std::thread scan([&] {
            for (int i = 0; i < kHits; ++i) {
                auto hit = std::make_shared<DeepScanFile>();
                hit->Extname = exts[i % 8];
                hit->Offset = static_cast<uint64_t>(i) * 512;
                head.deepScanFile(hit);
                if (i % kWindow == kWindow - 1) {
                    head.deepScanBytes(static_cast<uint64_t>(i) * 512, uint64_t(kHits) * 512, i);
                    head.deepScanRefresh();
                }
            }
            head.deepScanDiskComplete();
            done = true;
        });
        auto nextTimer = began + std::chrono::seconds(3);
        while (!done) {
            if (std::chrono::steady_clock::now() >= nextTimer) {
                head.DeletedScanRefresh();
                nextTimer += std::chrono::seconds(3);
            }
            queue.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        scan.join();
        queue.runPending();
        const auto run = std::chrono::steady_clock::now() - began;
        share = static_cast<double>(head.scanThreadBlocked().count()) /
                static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(run).count());
        benchmark::DoNotOptimize(page.seen);
        platform::setMainQueue(nullptr);
    }
    state.counters["blocked_share"] = share;
    state.SetItemsProcessed(state.iterations() * kHits);
}

} // namespace

BENCHMARK(BM_FileDeepHits)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
