// The deep-scan sweep over a small medium with every handler and a 64 KiB window: lookups near
// the windows' ends, queued analyses and hit sizes, which must all lie on the medium.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "file_support/common/SuperRecover.h"
#include "HandlerFuzz.h"
#include "FuzzImages.h"

namespace {

struct Checker : SuperRecoverDelegate {
    uint64_t mediumSize = 0;
    void deepScanBytes(uint64_t done, uint64_t total, uint64_t) override
    {
        if (done > total)
            std::abort();
    }
    void deepScanFile(const DeepScanFilePtr& f) override
    {
        const uint64_t start = f->Base + f->Offset;
        if (start > mediumSize || f->FileSize > mediumSize - start || f->FileSize < 512)
            std::abort();
    }
    void deepScanRefresh() override {}
    void deepScanDiskComplete() override {}
    void deepError() override { std::abort(); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        // Each file of the deep-scan image with the bytes before it, up to 256 KiB.
        const std::vector<uint8_t>& image = fuzzimages::committed("deepscan");
        for (const fuzzimages::Range& f : fuzzimages::deepscanFiles(""))
            seeds.add(image, {f.offset >= 4096 ? f.offset - 4096 : 0, std::min<uint64_t>(f.length + 4096, 256 << 10)});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = fuzzsupport::medium(data, size);
    platform::setDevicePathOverride("fuzzmedium", "/proc/self/fd/" + std::to_string(fd));
    Checker checker;
    checker.mediumSize = size;
    SuperRecover s;
    s.setDelegate(&checker);
    s.setClusterSize(512);
    s.initFileSupport(nullptr);
    s.setBlock(512);
    s.setMaxWindowSize(fuzzsupport::kWindow);
    // An unaligned start puts cluster starts next to the windows' ends.
    s.scan("fuzzmedium", size > 0 ? data[0] : 0, 0, 0);
    return 0;
}
