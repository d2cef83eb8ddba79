// Recording delegates for the FAT scan and writer tests.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScanLib/ScanDelegates.h"

namespace fattest {

class Recorder : public DeletedFileDelegate {
public:
    void scanProgress(uint64_t, uint64_t, const std::string&) override { ++progress; }
    void addDeletedFile(const DeletedFilePtr& file) override { files.push_back(file); }
    void scanComplete() override { ++completions; }
    const DeletedFilePtr* named(const std::string& name) const
    {
        for (const auto& f : files)
            if (f->FileName == name)
                return &f;
        return nullptr;
    }
    std::vector<DeletedFilePtr> files;
    int progress = 0;
    int completions = 0;
};

class ProgressLog : public RecoverFileDataSource {
public:
    void RecoverProgress(uint64_t total, uint64_t curr, const std::string&) override { steps.emplace_back(total, curr); }
    std::vector<std::pair<uint64_t, uint64_t>> steps;
};

inline DiskItemPtr fatDisk(const std::string& bsdName)
{
    auto disk = std::make_shared<DiskItem>();
    disk->BsdName = bsdName;
    disk->VolumeKind = "msdos";
    return disk;
}

} // namespace fattest
