#include "Preview/core/InMemoryRanges.h"

#include <algorithm>

RangeAnswer answerRange(bool hasData, uint64_t offset, uint64_t available, uint64_t start, uint64_t requested)
{
    RangeAnswer a;
    if (!hasData || start < offset || start - offset > available)
        return a;
    a.answered = true;
    a.from = start - offset;
    a.count = std::min(requested, available - a.from);
    a.complete = a.count == requested;
    return a;
}
