// Sweep rate of the windowed reader over a device or image, as the deep scan walks a medium;
// compare with bench_raw_read's plain pread rate.
// Usage: VELMOR_BENCH_IMAGE=/path/to/image bench_window_sweep
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

#include "DiskLib/CDiskMappingPointer.h"
#include "platform/RawDevice.h"

static void BM_WindowSweep(benchmark::State& state)
{
    const char* path = std::getenv("VELMOR_BENCH_IMAGE");
    if (!path) {
        state.SkipWithError("set VELMOR_BENCH_IMAGE to an image or device");
        return;
    }
    platform::FileDescriptor fd(platform::openPathReadOnly(path));
    platform::Geometry g;
    if (!fd.valid() || !platform::deviceGeometry(fd.get(), g) || g.byteSize == 0) {
        state.SkipWithError("cannot open the image");
        return;
    }
    const int64_t window = state.range(0);
    const auto size = static_cast<int64_t>(g.byteSize);
    // One reader for all rounds, as a scan keeps one for the whole medium; each round rewinds it.
    CDiskMappingPointer p(fd.get(), 0, window, g.sectorSize, 0, 0);
    int64_t total = 0;
    for (auto _ : state) {
        p.MoveTo(0);
        int64_t swept = p.m_WindowSize;
        while (p.m_WindowStart + p.m_WindowSize < size) {
            p.NextWindow();
            benchmark::DoNotOptimize(p.m_Buffer[p.m_Position]);
            swept += p.m_WindowSize;
        }
        total += std::min(swept, size);
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_WindowSweep)->Arg(1 << 20)->Arg(65536000)->Unit(benchmark::kMillisecond);
