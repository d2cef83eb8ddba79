// The "$I" records of the Windows Recycle Bin.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ScanLib/RecycleBinRecord.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        // The resident data of the Recycle Bin's "$I" records.
        const std::vector<uint8_t>& image = fuzzimages::committed("ntfs_basic");
        for (const fuzzimages::Range& record : fuzzimages::ntfsRecords(image)) {
            bool recycled = false;
            platform::ByteView data;
            fuzzimages::forEachAttribute(image, record, [&](uint32_t type, platform::ByteView attr) {
                const platform::ByteView value = attr.sub(attr.le16(20), attr.le32(16));
                if (type == 0x30 && attr.u8(8) == 0)
                    recycled = recycled || (value.le16(66) == '$' && value.le16(68) == 'I');
                else if (type == 0x80 && attr.u8(8) == 0 && attr.u8(9) == 0)
                    data = value;
            });
            if (recycled && !data.empty())
                seeds.add(data.data(), data.size());
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring path;
    if (ParseRecycleInfoRecord(platform::ByteView(data, size), path) && path.empty())
        __builtin_trap();
    return 0;
}
