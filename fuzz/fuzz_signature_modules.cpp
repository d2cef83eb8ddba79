// The signature modules through their adapter: every header check on the input's first bytes and
// the walk of the accepted record, which end at the latest at the end of the medium.
#include <cstddef>
#include <cstdint>

#include "file_support/file_other/CFileOtherSupport.h"
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool built = (CFileOtherSupport::Init(), true);
    (void)built;
    CFileOtherSupport handler;
    (void)fuzzsupport::analyse(handler, data, size);
    return 0;
}
