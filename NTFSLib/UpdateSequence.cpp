#include "NTFSLib/UpdateSequence.h"

#include <cstring>

#include "platform/ByteView.h"

bool ApplyUpdateSequence(uint8_t* buffer, size_t size)
{
    if (size == 0 || size % kUpdateSequenceStride != 0)
        return false;
    const platform::ByteView view(buffer, size);
    const uint64_t strides = size / kUpdateSequenceStride;
    const uint16_t arrayOffset = view.le16(4);
    const uint16_t count = view.le16(6);
    // The array (number plus one saved word per stride) must end before the first protected word.
    if (count != strides + 1 || arrayOffset < 8 || arrayOffset % 2 != 0 ||
        uint64_t(arrayOffset) + 2 * uint64_t(count) > kUpdateSequenceStride - 2)
        return false;
    const uint16_t number = view.le16(arrayOffset);
    for (uint64_t i = 1; i <= strides; ++i) {
        const uint64_t last = i * kUpdateSequenceStride - 2;
        if (view.le16(last) != number)
            return false;
    }
    for (uint64_t i = 1; i <= strides; ++i)
        std::memcpy(buffer + i * kUpdateSequenceStride - 2, buffer + arrayOffset + 2 * i, 2);
    return true;
}
