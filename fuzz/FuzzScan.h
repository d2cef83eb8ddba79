// What the whole-scan fuzz targets share: a delegate that keeps the found files, and the disk
// record the writers read them back through.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "ScanLib/ScanDelegates.h"

namespace fuzzscan {

class Collect : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override {}
    void addDeletedFile(const DeletedFilePtr& file) override { files.push_back(file); }
    std::vector<DeletedFilePtr> files;
};

inline DiskItemPtr disk(const std::string& bsdName, const std::string& kind)
{
    auto d = std::make_shared<DiskItem>();
    d->BsdName = bsdName;
    d->VolumeKind = kind;
    return d;
}

// A capped read-back may never deliver more than its cap.
constexpr uint64_t kReadCap = 64 << 10;

} // namespace fuzzscan
