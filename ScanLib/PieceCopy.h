// How the writers read a found file back: its runs of units (clusters, allocation blocks) that
// lie one after another on the medium are read in pieces of a few MiB, one read each, and handed
// on piece by piece, so a file costs a read and a write per piece instead of per cluster. A piece
// that cannot be read is read again unit by unit: only the units that cannot be read take the
// writer's rule for them (zeros, or the end of the file).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace piececopy {

// units consecutive units from first on, numbered as the writer's read takes them.
struct Run {
    uint64_t first;
    uint64_t units;
};

// Appends unit number u to runs, joining it to the last run when it follows on.
inline void addUnit(std::vector<Run>& runs, uint64_t u)
{
    if (!runs.empty() && runs.back().first + runs.back().units == u)
        ++runs.back().units;
    else
        runs.push_back({u, 1});
}

// Hands the first wanted bytes of the runs to deliver(bytes, count) in order, in pieces of at
// most pieceBytes. read(first, units, buffer) answers whether those units were read whole. A unit
// that cannot be read is offered to bad(unit, buffer): true fills it (and goes on), false ends the
// copy after the units before it were delivered. Answers false when bad or deliver ended it; fewer
// bytes than wanted are delivered when the runs hold fewer.
template <class Read, class Bad, class Deliver>
bool copy(const std::vector<Run>& runs, uint64_t unit, uint64_t wanted, uint64_t pieceBytes, Read&& read, Bad&& bad,
          Deliver&& deliver)
{
    if (unit == 0)
        return false;
    const uint64_t pieceUnits = std::max<uint64_t>(1, pieceBytes / unit);
    // The buffer holds what the file needs, at most a piece: small files stay small.
    const uint64_t bufferUnits = std::min(pieceUnits, wanted / unit + 1);
    std::vector<uint8_t> buffer(static_cast<size_t>(bufferUnits * unit));
    uint64_t delivered = 0;
    for (const Run& run : runs) {
        for (uint64_t done = 0; done < run.units && delivered < wanted;) {
            const uint64_t needed = (wanted - delivered + unit - 1) / unit;
            const uint64_t n = std::min({run.units - done, bufferUnits, needed});
            const uint64_t first = run.first + done;
            uint64_t good = n;
            if (!read(first, n, buffer.data())) {
                for (good = 0; good < n; ++good) {
                    uint8_t* at = buffer.data() + good * unit;
                    if (!read(first + good, 1, at) && !bad(first + good, at))
                        break;
                }
            }
            const uint64_t bytes = std::min(good * unit, wanted - delivered);
            if (bytes && !deliver(buffer.data(), static_cast<size_t>(bytes)))
                return false;
            delivered += bytes;
            if (good < n)
                return false;
            done += n;
        }
    }
    return true;
}

} // namespace piececopy
