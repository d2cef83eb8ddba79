#include "Wizard/core/ScanRange.h"

ScanRange rangeFromSlider(float left, float right, int64_t diskTotal)
{
    const double total = static_cast<double>(diskTotal);
    return {static_cast<int64_t>(static_cast<double>(left) / 100.0 * total),
            static_cast<int64_t>(static_cast<double>(right) / 100.0 * total)};
}

bool isValidScanRange(const ScanRange& r, int64_t mediaSize)
{
    if (r.start == 0 && r.end == 0)
        return true;
    return r.start >= 0 && r.start < r.end && r.end <= mediaSize;
}
