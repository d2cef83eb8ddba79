// The HFS+ journal scan over a journaled volume whose journal, volume header and journal info
// block the input replaces, then a read of every file found. The checksums of the journal
// header and of the block lists it leads to are made right again, so that inputs reach the
// transactions: whatever the header, the block lists and the catalog nodes claim, the walks end
// and stay inside their buffers.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzHFSVolume.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileHFSPlus.h"
#include "ScanLib/ScanHFS.h"

namespace {
constexpr size_t kHeaderBytes = testsupport::HFSImageBuilder::kJhdrSize;

fuzzscan::ScanTarget& target()
{
    static fuzzscan::ScanTarget t(fuzzhfs::volume().builder.image, "fuzzhfs", fuzzhfs::journalRanges, "hfs+");
    return t;
}

void setChecksum(std::vector<uint8_t>& bytes, size_t at, size_t field, size_t length)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + field + i] = 0;
    const uint32_t sum = testsupport::HFSImageBuilder::journalChecksum(bytes.data() + at, length);
    for (int i = 0; i < 4; ++i)
        bytes[at + field + i] = static_cast<uint8_t>(sum >> (8 * i));
}

// The journal comes first in the laid-out bytes: its header, then the circular buffer.
void fixChecksums(std::vector<uint8_t>& laid)
{
    const size_t journal = static_cast<size_t>(fuzzhfs::volume().builder.journalSize());
    const size_t length = std::min(laid.size(), journal);
    if (length < kHeaderBytes)
        return;
    setChecksum(laid, 0, 36, 44);
    const platform::ByteView header(laid.data(), length);
    uint64_t pos = header.le64(8);
    const uint64_t end = header.le64(16);
    for (int step = 0; step < 64 && pos != end && pos >= kHeaderBytes && pos <= length - 32; ++step) {
        setChecksum(laid, static_cast<size_t>(pos), 8, 32);
        const uint32_t used = header.le32(pos + 4);
        if (used == 0)
            break;
        pos += used;
        if (pos >= journal)
            pos = pos - journal + kHeaderBytes;
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return target().offerSeeds();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    target().volume.apply(data, size, fixChecksums);
    fuzzscan::Collect collect;
    ScanHFS scanner;
    scanner.delegate = &collect;
    scanner.scan(target().name, "", "");
    // The HFS+ reader reads the whole fork whatever the cap: at most the extents' blocks.
    RecoverFileHFSPlus reader;
    target().readBack(
        collect.files,
        [&](const DeletedFilePtr& f, const DiskItemPtr& disk, uint64_t cap) { return reader.getData(f, disk, 2, cap); },
        false);
    return 0;
}
