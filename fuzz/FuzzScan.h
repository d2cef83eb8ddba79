// What the whole-scan fuzz targets share: the committed image whose metadata an input replaces,
// its seed, a delegate that keeps the found files, and the capped read-back of each of them.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "FuzzImages.h"
#include "ScanLib/ScanDelegates.h"

namespace fuzzscan {

class Collect : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& file) override { files.push_back(file); }
    std::vector<DeletedFilePtr> files;
};

// A capped read-back may never deliver more than its cap.
constexpr uint64_t kReadCap = 64 << 10;

class ScanTarget {
public:
    // image: a committed image's name, or the bytes of a volume.
    template <class Image>
    ScanTarget(const Image& image, const char* bsdName, const fuzzimages::OverlaidVolume::Ranges& ranges,
               const std::string& kind)
        : volume(image, bsdName, ranges), name(bsdName), disk(std::make_shared<DiskItem>())
    {
        disk->BsdName = bsdName;
        disk->VolumeKind = kind;
    }

    // For LLVMFuzzerInitialize: the image's own metadata is the seed.
    int offerSeeds()
    {
        return fuzzimages::Seeds::offer([this](fuzzimages::Seeds& seeds) { seeds.add(volume.pristine()); });
    }

    // read(file, disk, cap) for every file found; more bytes than the file's size, or than the
    // cap where the writer honours one, end the run.
    template <class Read>
    void readBack(const std::vector<DeletedFilePtr>& files, Read read, bool honoursCap = true) const
    {
        for (const DeletedFilePtr& f : files) {
            const FileBytes bytes = read(f, disk, kReadCap);
            if (bytes && (bytes->size() > f->FileSize || (honoursCap && bytes->size() > kReadCap)))
                std::abort();
        }
    }

    fuzzimages::OverlaidVolume volume;
    const char* name;
    DiskItemPtr disk;
};

} // namespace fuzzscan
