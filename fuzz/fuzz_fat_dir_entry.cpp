// FAT directory entries: short names, long names gathered backwards over a buffer, checksums and
// time texts, for every entry of the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FATLib/FATDirEntry.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (bool fat16 : {false, true}) {
            const std::vector<uint8_t>& image = fuzzimages::committed(fat16 ? "fat16_basic" : "fat32_basic");
            for (const fuzzimages::Range& folder : fuzzimages::fatFolders(image, fat16))
                seeds.add(image, folder);
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ByteView buffer(data, size);
    const size_t count = size / fat::kDirEntrySize + 1; // one past the end reads as an empty entry
    for (size_t i = 0; i < count; ++i) {
        const fat::DirEntry entry(buffer, i);
        if (entry.shortName().size() > 12)
            std::abort();
        const std::wstring name = fat::LongNameBefore(buffer, i);
        if (name.size() > 13 * i)
            std::abort();
        for (wchar_t c : name)
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
                std::abort();
        (void)fat::TimeString(entry.writeDate(), entry.writeTime());
    }
    return 0;
}
