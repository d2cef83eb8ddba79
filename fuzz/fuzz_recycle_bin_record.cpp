// The "$I" records of the Windows Recycle Bin.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ScanLib/RecycleBinRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring path;
    if (ParseRecycleInfoRecord(platform::ByteView(data, size), path) && path.empty())
        __builtin_trap();
    return 0;
}
