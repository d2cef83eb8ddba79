// The byte range of a deep scan as the range dialog sets it and the scan start checks it.
#pragma once

#include <cstdint>

struct ScanRange {
    int64_t start = 0;
    int64_t end = 0;
};

// The slider's thumbs (0 to 100) as bytes of the medium, truncated toward zero.
ScanRange rangeFromSlider(float left, float right, int64_t diskTotal);

// 0/0 is the whole medium; any other range must lie inside it and hold at least one byte.
bool isValidScanRange(const ScanRange& r, int64_t mediaSize);
