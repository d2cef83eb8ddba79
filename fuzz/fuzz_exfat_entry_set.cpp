// Entry sets straight from the medium: the parser and the field readers must stay inside the
// bytes they are given, whatever the counts and lengths claim.
#include <cstddef>
#include <cstdint>

#include "ExFATLib/ExFATEntrySet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ByteView bytes(data, size);
    ExFATEntrySet set;
    if (ParseExFATEntrySet(bytes, set) == ExFATSetStatus::Valid)
        (void)ExFATTimeText(set.bytes, 1);
    (void)ExFATEntryKind(bytes);
    (void)ExFATFileName(bytes, bytes.u8(1));
    (void)ExFATEntrySetChecksum(bytes, bytes.u8(1));
    return 0;
}
