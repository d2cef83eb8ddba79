// The HFS+ volume the HFS+ fuzz targets start from (no committed image holds HFS+, since no Debian
// tool makes one): the test builder's journaled volume with files in the catalog, a deleted file
// in two extents, and live and expired journal pieces that hold catalog leaf nodes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FuzzImages.h"
#include "testsupport/HFSImageBuilder.h"

namespace fuzzhfs {

struct Volume {
    testsupport::HFSImageBuilder builder;
    std::vector<std::vector<uint8_t>> leafNodes; // the catalog nodes the journal holds
    std::vector<std::vector<uint8_t>> pieces;    // its transaction pieces as written
};

inline std::vector<uint8_t> content(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(seed * 31 + i * 13 + (i >> 8));
    return v;
}

inline const Volume& volume()
{
    static const Volume v = [] {
        Volume out;
        testsupport::HFSImageBuilder& b = out.builder;
        const uint32_t docs = b.addFolder(2, "Docs");
        const uint32_t photos = b.addFolder(2, "Photos");
        const HFSPlusForkData reportFork = b.writeData(content(10000, 1), 1, true);
        const uint32_t report = b.addFile(docs, "report.doc", reportFork, 0xB492F400);
        const HFSPlusForkData lostFork = b.writeData(content(20000, 2), 2, false);
        const HFSPlusForkData notesFork = b.writeData(content(4096, 3), 1, false);
        const testsupport::HFSFileSpec reportSpec{docs, "report.doc", report, 0xB492F400, reportFork};
        const testsupport::HFSFileSpec lost{photos, "lost.jpg", b.newID(), 0xD5F1EC00, lostFork};
        const testsupport::HFSFileSpec notes{2, "notes.txt", b.newID(), 0xC0000000, notesFork};
        out.leafNodes = {b.leafNode({reportSpec, lost}), b.leafNode({notes}), b.leafNode({lost})};
        const testsupport::HFSJournalPiece first = {{b.catalogNodeOffset(1), out.leafNodes[0]}};
        const testsupport::HFSJournalPiece second = {{b.catalogNodeOffset(2), out.leafNodes[1]},
                                                     {b.catalogNodeOffset(3), std::vector<uint8_t>(8192, 0x11), true}};
        const testsupport::HFSJournalPiece expired = {{b.catalogNodeOffset(4), out.leafNodes[2]}};
        b.setJournal(0, {first, second}, {expired});
        b.build();
        for (const auto* p : {&first, &second, &expired})
            out.pieces.push_back(b.pieceBytes(*p));
        return out;
    }();
    return v;
}

// The volume header, the journal info block and the journal: what the journal scan reads.
inline std::vector<fuzzimages::Range> journalRanges(const std::vector<uint8_t>& image)
{
    const testsupport::HFSImageBuilder& b = volume().builder;
    return {fuzzimages::usedPart(image, b.journalOffset(), b.journalSize()), {1024, 512}, {b.journalInfoOffset(), 512}};
}

} // namespace fuzzhfs
