// An INDX block of a folder index: update-sequence fix-ups, then its index entries.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NTFSLib/NTFSAttributes.h"
#include "NTFSLib/UpdateSequence.h"
#include "FuzzImages.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        for (const char* name : {"ntfs_basic", "ntfs_basic_formatted"}) {
            const std::vector<uint8_t>& image = fuzzimages::committed(name);
            for (const fuzzimages::Range& block : fuzzimages::ntfsIndexBlocks(image))
                seeds.add(image, block);
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(data, data + size);
    if (block.size() > 4096)
        block.resize(4096);
    if (!block.empty() && block.size() % kUpdateSequenceStride == 0 && !ApplyUpdateSequence(block.data(), block.size()))
        return 0;
    const platform::ByteView view(block.data(), block.size());
    CSList<CIndexEntry> entries;
    if (ParseIndexEntries(view.from(24), entries)) {
        for (const auto& entry : entries) {
            (void)entry->GetName();
            (void)entry->Compare(L"NAME.TXT");
            if (entry->IsSubNodePtr())
                (void)entry->GetSubNodeVCN();
            CIndexEntry copy;
            copy.CopyFrom(*entry);
            (void)copy.GetName();
        }
    }
    return 0;
}
