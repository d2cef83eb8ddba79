// Run lists of non-resident NTFS attributes: the first 16 bytes choose the VCN range and the
// volume size, the rest is the run list.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NTFSLib/NTFSRunList.h"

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
