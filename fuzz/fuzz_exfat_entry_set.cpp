// Entry sets straight from the medium: the parser and the field readers must stay inside the
// bytes they are given, whatever the counts and lengths claim.
#include <cstddef>
#include <cstdint>

#include "ExFATLib/ExFATEntrySet.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        // Every entry set of the folders, from its file entry on.
        const std::vector<uint8_t>& image = fuzzimages::committed("exfat_basic");
        const std::vector<fuzzimages::Range> metadata = fuzzimages::exfatMetadata(image);
        for (size_t i = 2; i < metadata.size(); ++i)
            for (uint64_t e = metadata[i].offset; e + 32 <= metadata[i].offset + metadata[i].length; e += 32)
                if (image[e] == 0x85 || image[e] == 0x05)
                    seeds.add(image, {e, 20 * 32});
    });
}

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
