// Run lists of non-resident NTFS attributes: the first 16 bytes choose the VCN range and the
// volume size, the rest is the run list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NTFSLib/NTFSRunList.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        // The run list of every non-resident attribute, behind its VCN range and the volume's size.
        const std::vector<uint8_t>& image = fuzzimages::committed("ntfs_basic");
        const platform::ByteView boot(image.data(), image.size());
        const uint32_t clusters = static_cast<uint32_t>(boot.le64(40) / std::max<uint8_t>(1, boot.u8(13)));
        for (const fuzzimages::Range& record : fuzzimages::ntfsRecords(image))
            fuzzimages::forEachAttribute(image, record, [&](uint32_t, platform::ByteView attr) {
                if (attr.u8(8) == 0)
                    return;
                std::vector<uint8_t> seed(16);
                const uint64_t first = attr.le64(16), last = attr.le64(24);
                for (int i = 0; i < 4; ++i)
                    seed[i] = static_cast<uint8_t>(first >> (8 * i));
                for (int i = 0; i < 8; ++i)
                    seed[4 + i] = static_cast<uint8_t>(last >> (8 * i));
                for (int i = 0; i < 4; ++i)
                    seed[12 + i] = static_cast<uint8_t>(clusters >> (8 * i));
                const platform::ByteView runs = attr.from(attr.le16(32));
                seed.insert(seed.end(), runs.data(), runs.data() + runs.size());
                seeds.add(seed);
            });
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ByteView input(data, size);
    const uint64_t firstVcn = input.le32(0);
    const uint64_t lastVcn = input.le64(4);
    const uint64_t clusters = input.le32(12);
    std::vector<tagDataRun_Entry> runs;
    if (DecodeRunList(input.from(16), firstVcn, lastVcn, clusters, runs)) {
        uint64_t next = firstVcn;
        for (const tagDataRun_Entry& run : runs) {
            if (run.StartVCN != next || run.LastVCN < run.StartVCN || run.LastVCN > lastVcn)
                __builtin_trap();
            const bool past = run.LCN >= 0 && (uint64_t(run.LCN) >= clusters || run.Clusters > clusters - uint64_t(run.LCN));
            if (past != run.PastVolumeEnd)
                __builtin_trap();
            next = run.LastVCN + 1;
        }
    }
    return 0;
}
