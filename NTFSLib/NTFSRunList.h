// The run list of a non-resident NTFS attribute: where each piece of its clusters lies.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ByteView.h"

// One decoded run. LCN is -1 for a sparse run (no clusters on disk). A run whose clusters lie
// past the volume's end (a cut image, a damaged list) is kept but never read.
struct tagDataRun_Entry {
    int64_t LCN = -1;
    uint64_t Clusters = 0;
    uint64_t StartVCN = 0;
    uint64_t LastVCN = 0;
    bool PastVolumeEnd = false;
};

// Decodes the run list in runs (the bytes from the run-list offset to the attribute's end) for an
// attribute covering VCNs firstVcn..lastVcn on a volume of volumeClusters clusters. Runs are
// appended to out with absolute VCNs. A header with an offset or count width above 8 or a count
// with its top bit set ends the list early with the runs so far. Runs with clusters past the
// volume's end are marked PastVolumeEnd. False (out emptied) when the list runs past its bytes,
// has a zero-length run, a start cluster before the volume, or VCNs past the attribute's range.
bool DecodeRunList(platform::ByteView runs, uint64_t firstVcn, uint64_t lastVcn, uint64_t volumeClusters,
                   std::vector<tagDataRun_Entry>& out);
