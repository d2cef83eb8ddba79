// Plain sequential pread rate of a device or image: the yardstick the scan benchmarks compare to.
// Usage: bench_raw_read --benchmark_filter=... with VELMOR_BENCH_IMAGE=/path/to/image
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/RawDevice.h"

static void BM_SequentialPread(benchmark::State& state)
{
    const char* path = std::getenv("VELMOR_BENCH_IMAGE");
    if (!path) {
        state.SkipWithError("set VELMOR_BENCH_IMAGE to an image or device");
        return;
    }
    platform::FileDescriptor fd(platform::openPathReadOnly(path));
    platform::Geometry g;
    if (!fd.valid() || !platform::deviceGeometry(fd.get(), g)) {
        state.SkipWithError("cannot open the image");
        return;
    }
    std::vector<unsigned char> buf(static_cast<size_t>(state.range(0)));
    int64_t total = 0;
    for (auto _ : state) {
        int64_t off = 0;
        while (off < static_cast<int64_t>(g.byteSize)) {
            ssize_t n = platform::preadFull(fd.get(), buf.data(), buf.size(), off);
            if (n <= 0)
                break;
            off += n;
        }
        total += off;
    }
    state.SetBytesProcessed(total);
}
BENCHMARK(BM_SequentialPread)->Arg(1 << 20)->Arg(65536000)->Unit(benchmark::kMillisecond);
