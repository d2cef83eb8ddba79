// The result page at the size of a large scan, timed on the main thread: a refresh that hands
// over trees of 1,000,000 files (the copies taken under the scan lock, the marks and the tree
// models' reloads), a select-all over the 1,000,000 files of the shown list with every box and
// the prompt brought in line, and a search over 1,000,000 names with the file views reloaded.
// Target: each under 100 ms. A last run scrolls the thumbnail grid from top to bottom and
// reports the heap growth next to the encoded thumbnails cached in the entries: decoded pictures
// are kept only for the recent tiles, so the growth is the entries' small JPEG caches.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

#include "Results/NSViewControllerRecovery.h"
#include "Results/ThumbnailListModel.h"
#include "Results/ThumbnailLoader.h"
#include "Results/core/ResultTrees.h"

namespace {
constexpr size_t kFiles = 1000000;

QApplication& app()
{
    static int argc = 1;
    static char name[] = "bench_result_page";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication a(argc, argv);
    return a;
}

// 1,000,000 deleted files in 20,000 folders, of 8 types, on 3,000 days.
ResultTrees& bigTrees()
{
    static ResultTrees trees = [] {
        const char* exts[] = {".jpg", ".png", ".txt", ".mp3", ".docx", ".mov", ".pdf", ".zip"};
        ResultTrees t;
        char day[32];
        for (size_t i = 0; i < kFiles; ++i) {
            auto d = std::make_shared<DeletedFile>();
            d->FileName = "IMG_" + std::to_string(i) + exts[i % 8];
            d->Path = "/Users/user" + std::to_string(i % 20) + "/Pictures/album" + std::to_string(i % 20000);
            std::snprintf(day, sizeof day, "%04zu-%02zu-%02zu 10:00:00", 2010 + i / 360 % 9, 1 + i / 30 % 12,
                          1 + i % 30);
            d->WriteTime = day;
            d->FileSize = 1000 + i;
            auto f = std::make_shared<NSFileData>();
            f->_DeletedFile = d;
            f->FileName = d->FileName;
            t.fileDeletedEntry(f, "Disk");
        }
        return t;
    }();
    return trees;
}

NSViewControllerRecovery& page()
{
    app();
    static NSViewControllerRecovery* p = [] {
        auto* page = new NSViewControllerRecovery;
        page->setThumbnailReaders([](const DiskItemPtr&) { return ThumbnailReaders{}; });
        page->resize(1100, 720);
        page->show();
        page->StartSearchFile(nullptr, 0, {}, 0, 0, 0);
        return page;
    }();
    return *p;
}

uint32_t allNode()
{
    const auto& t = *page().state().tree(ResultPageState::TypeTree);
    return t.roots().front();
}

void BM_Refresh(benchmark::State& st)
{
    ResultTrees& t = bigTrees();
    for (auto _ : st) {
        page().RefreshScanFile(t.FilePathData, t.FileTypeData, t.FileTimeData);
        QCoreApplication::processEvents();
    }
    st.counters["files"] = static_cast<double>(kFiles);
}

void BM_SelectAll(benchmark::State& st)
{
    ResultTrees& t = bigTrees();
    page().RefreshScanFile(t.FilePathData, t.FileTypeData, t.FileTimeData);
    page().SelectTreeListEvent(ResultPageState::TypeTree, allNode());
    for (auto _ : st) {
        st.PauseTiming();
        page().SelecAllButton()->setCheckState(Qt::Unchecked);
        page().SelectAllButtonEvent(); // everything off
        QCoreApplication::processEvents();
        page().SelecAllButton()->setCheckState(Qt::Checked);
        st.ResumeTiming();
        page().SelectAllButtonEvent(); // everything on, then the redraw it causes
        QCoreApplication::processEvents();
    }
    st.counters["selected"] = static_cast<double>(page().state().selection().size());
}

void BM_Search(benchmark::State& st)
{
    ResultTrees& t = bigTrees();
    page().TypeButtonEvent();
    page().RefreshScanFile(t.FilePathData, t.FileTypeData, t.FileTimeData);
    bool odd = false;
    for (auto _ : st) {
        page().Search()->setText(odd ? "IMG_12" : "IMG_99");
        QCoreApplication::processEvents();
        odd = !odd;
    }
    st.counters["shown"] = static_cast<double>(page().state().shown().size());
}

void BM_ScrollGrid(benchmark::State& st)
{
    ResultTrees& t = bigTrees();
    // Every picture tile gets a 100 x 75 picture, as a camera card's thumbnails would.
    static const std::vector<uint8_t> picture = [] {
        QImage image(100, 75, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::vector<uint8_t>(png.begin(), png.end());
    }();
    page().setThumbnailReaders([](const DiskItemPtr&) {
        ThumbnailReaders r;
        r.deleted = [](const DeletedFilePtr&, uint64_t) -> FileBytes { return picture; };
        r.convert = [](const std::vector<uint8_t>& d, const std::string&) -> ThumbnailBytes {
            return std::make_shared<const std::vector<uint8_t>>(d);
        };
        return r;
    });
    page().RefreshScanFile(t.FilePathData, t.FileTypeData, t.FileTimeData);
    page().TypeButtonEvent();
    page().Search()->setText(".jpg");
    page().ThumbnailButtonEvent();
    QCoreApplication::processEvents();
    QScrollBar* bar = page().ShowThumbnailList()->verticalScrollBar();
    size_t before = mallinfo2().uordblks;
    for (auto _ : st) {
        for (int v = bar->minimum(); v < bar->maximum(); v += std::max(1, bar->maximum() / 200)) {
            bar->setValue(v);
            page().ShowThumbnailList()->viewport()->repaint();
        }
        page().thumbnailLoader()->waitForIdle();
    }
    size_t cached = 0, bytes = 0;
    for (const auto& f : page().state().shown())
        if (f->thumbnail) {
            ++cached;
            bytes += f->thumbnail->size();
        }
    st.counters["heap_growth_MB"] = static_cast<double>(mallinfo2().uordblks - before) / 1e6;
    st.counters["tiles_read"] = static_cast<double>(cached);
    st.counters["cached_bytes_MB"] = static_cast<double>(bytes) / 1e6;
}

} // namespace

BENCHMARK(BM_Refresh)->Unit(benchmark::kMillisecond)->Iterations(5);
void BM_UnselectAll(benchmark::State& st)
{
    ResultTrees& t = bigTrees();
    page().RefreshScanFile(t.FilePathData, t.FileTypeData, t.FileTimeData);
    page().SelectTreeListEvent(ResultPageState::TypeTree, allNode());
    for (auto _ : st) {
        st.PauseTiming();
        page().SelecAllButton()->setCheckState(Qt::Checked);
        page().SelectAllButtonEvent();
        QCoreApplication::processEvents();
        page().SelecAllButton()->setCheckState(Qt::Unchecked);
        st.ResumeTiming();
        page().SelectAllButtonEvent();
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_UnselectAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScrollGrid)->Unit(benchmark::kMillisecond)->Iterations(1);
