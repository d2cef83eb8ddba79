#include "NTFSLib/NTFSRunList.h"

bool DecodeRunList(platform::ByteView runs, uint64_t firstVcn, uint64_t lastVcn, uint64_t volumeClusters,
                   std::vector<tagDataRun_Entry>& out)
{
    out.clear();
    // VCNs are signed on disk; an attribute without clusters has last VCN -1 (first VCN - 1).
    const int64_t first = static_cast<int64_t>(firstVcn);
    const int64_t last = static_cast<int64_t>(lastVcn);
    if (first < 0 || last < first - 1)
        return false;
    auto fail = [&out] {
        out.clear();
        return false;
    };
    uint64_t pos = 0;
    int64_t prevLcn = 0;
    uint64_t nextVcn = firstVcn;
    for (;;) {
        if (!runs.has(pos, 1))
            return fail();
        const uint8_t header = runs.u8(pos);
        if (header == 0)
            return true;
        const unsigned countWidth = header & 0x0F;
        const unsigned offsetWidth = header >> 4;
        if (offsetWidth > 8 || countWidth > 8)
            return true;
        if (countWidth == 0 || !runs.has(pos + 1, countWidth + offsetWidth))
            return fail();
        const uint64_t count = runs.leN(pos + 1, countWidth);
        if (count >> 63)
            return true;
        if (count == 0)
            return fail();
        const int64_t delta = runs.leSignedN(pos + 1 + countWidth, offsetWidth);
        tagDataRun_Entry run;
        run.Clusters = count;
        run.StartVCN = nextVcn;
        // nextVcn <= last + 1 <= INT64_MAX, so this cannot wrap.
        if (count - 1 > uint64_t(INT64_MAX) - nextVcn || int64_t(nextVcn + count - 1) > last)
            return fail();
        run.LastVCN = nextVcn + count - 1;
        if (offsetWidth == 0 || delta == 0) {
            run.LCN = -1;
        } else {
            // Both are within [-2^63, 2^63); the sum is checked before it is formed.
            if ((delta > 0 && prevLcn > INT64_MAX - delta) || (delta < 0 && prevLcn < INT64_MIN - delta))
                return fail();
            const int64_t lcn = prevLcn + delta;
            if (lcn < 0)
                return fail();
            run.LCN = lcn;
            run.PastVolumeEnd = uint64_t(lcn) >= volumeClusters || count > volumeClusters - uint64_t(lcn);
            prevLcn = lcn;
        }
        out.push_back(run);
        nextVcn = run.LastVCN + 1;
        pos += 1 + countWidth + offsetWidth;
    }
}
