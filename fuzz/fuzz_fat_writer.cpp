// The FAT32 writer's cluster walk over fat32_basic: the first 12 bytes of the input give the found
// file (first cluster, size, deleted mark, recoverability, scan type), the rest replaces the used
// part of the FAT. Written out and read back, the file never holds more than its size, a file read
// in a row never more than the volume holds from its first cluster on, and a write that answers
// yes wrote all of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "FATLib/FAT32Volume.h"
#include "FuzzImages.h"
#include "FuzzScan.h"
#include "ScanLib/RecoverFileFAT32.h"
#include "ScanLib/ScanFAT32.h"

namespace {
constexpr size_t kFileBytes = 12;

fuzzscan::ScanTarget& target()
{
    static fuzzscan::ScanTarget t(
        "fat32_basic", "fuzzfatwriter",
        [](const std::vector<uint8_t>& image) {
            return std::vector<fuzzimages::Range>{fuzzimages::fatMetadata(image, false)[1]};
        },
        "msdos");
    return t;
}

const std::string& outputFolder()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz-fat-writer-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (!made)
            std::abort();
        return std::string(made);
    }();
    return dir;
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return fuzzimages::Seeds::offer([](fuzzimages::Seeds& seeds) {
        // Every file either scan finds on the whole image: deleted ones in a row, live ones by
        // their chain.
        const fuzzimages::Medium whole("fuzzfatseeds", fuzzimages::committed("fat32_basic"));
        fuzzscan::Collect collect;
        ScanFAT32 scanner;
        scanner.delegate = &collect;
        scanner.scan("fuzzfatseeds", "", "/");
        scanner.formattedScan("fuzzfatseeds", "/");
        for (const DeletedFilePtr& f : collect.files) {
            std::vector<uint8_t> seed;
            put32(seed, static_cast<uint32_t>(f->StartCluster));
            put32(seed, static_cast<uint32_t>(f->FileSize));
            seed.push_back(f->DeleteMark ? 1 : 0);
            seed.push_back(f->PerRecoverSuccess != 0 ? 1 : 0);
            seed.push_back(f->DeleteMark ? 2 : 0);
            seed.push_back(0);
            seed.insert(seed.end(), target().volume.pristine().begin(), target().volume.pristine().end());
            seeds.add(seed);
        }
    });
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kFileBytes)
        return 0;
    target().volume.apply(data + kFileBytes, size - kFileBytes);
    const platform::ByteView head(data, kFileBytes);
    auto file = std::make_shared<DeletedFile>();
    file->FileName = "fuzz.bin";
    file->StartCluster = head.le32(0);
    file->FileSize = head.le32(4);
    file->DeleteMark = head.u8(8) & 1;
    file->PerRecoverSuccess = head.u8(9);
    const uint64_t scanType = head.u8(10);

    const CFAT32Volume check(target().name, L"/");
    const uint64_t cluster = check.GetClusterSize();
    const uint64_t last = check.GetLastCluster();
    // Clusters in a row from the first one: what a file that is not read by its chain can hold.
    const bool inARow = scanType == 2 || file->PerRecoverSuccess == 0 || file->DeleteMark;
    const uint64_t room = file->StartCluster >= 2 && file->StartCluster <= last
                              ? (last - file->StartCluster + 1) * cluster
                              : 0;
    RecoverFileFAT32 writer;
    const DiskItemPtr& disk = target().disk;
    const std::string out = outputFolder() + "/out.bin";
    ::unlink(out.c_str());
    const bool written = writer.RecvoeryFile(file, disk, scanType, false, out);
    struct stat st {};
    if (::stat(out.c_str(), &st) != 0)
        std::abort(); // the output is made before anything is read
    const uint64_t bytes = static_cast<uint64_t>(st.st_size);
    if (bytes > file->FileSize || (inARow && bytes > room) || (written && bytes != file->FileSize))
        std::abort();
    ::unlink(out.c_str());
    const FileBytes read = writer.getData(file, disk, scanType, fuzzscan::kReadCap);
    if (read && (read->size() > fuzzscan::kReadCap || read->size() > file->FileSize))
        std::abort();
    return 0;
}
