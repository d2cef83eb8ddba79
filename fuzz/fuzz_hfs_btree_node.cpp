// B-tree nodes straight from the medium (catalog nodes of the volume or of the journal): the node
// and record parsers must stay inside the bytes they are given, whatever the counts, offsets and
// key lengths claim.
#include <cstddef>
#include <cstdint>

#include "HFSLib/HFSPlusFormat.h"
#include "FuzzHFSVolume.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        const fuzzhfs::Volume& v = fuzzhfs::volume();
        for (const std::vector<uint8_t>& node : v.leafNodes)
            seeds.add(node);
        for (uint32_t node = 0; node < 2; ++node)
            seeds.add(v.builder.image, {v.builder.catalogNodeOffset(node), v.builder.opt.nodeSize});
        seeds.add(v.builder.image, {1024, 512});
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const platform::ByteView node(data, size);
    BTNodeDescriptor descriptor;
    (void)hfsformat::parseNodeDescriptor(node, descriptor);
    BTHeaderRec header;
    (void)hfsformat::parseBTHeaderRec(node, header);
    HFSPlusVolumeHeader volumeHeader;
    (void)hfsformat::parseVolumeHeader(node, volumeHeader);
    for (const BTRecord& record : hfsformat::nodeRecords(node)) {
        CatalogKey key;
        if (!hfsformat::parseCatalogKey(record.bytes, 1, 516, key))
            continue;
        (void)hfsformat::uniStrToWString(key.name);
        const platform::ByteView rest = record.bytes.from(key.dataOffset);
        HFSPlusCatalogFile file;
        (void)hfsformat::parseCatalogFile(rest, file);
        HFSPlusCatalogThread thread;
        if (hfsformat::parseCatalogThread(rest, thread))
            (void)hfsformat::uniStrToWString(thread.nodeName);
        uint32_t child = 0;
        (void)record.bytes.readBe32(key.dataOffset, child);
    }
    return 0;
}
