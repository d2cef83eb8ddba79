// Stand-ins of the disk watcher and the scan coordinator for the wizard's tests and for the
// program that draws its screens: disks added by name, and a coordinator that records the
// calls and keeps the delegates so a test can report into them.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Wizard/core/DiskListRows.h"
#include "Wizard/core/RecoveryHeadController.h"

namespace wizardtest {

struct FakeTable : DiskTable {
    std::vector<std::string> names;
    std::map<std::string, DiskItemPtr> items;
    DiskItemPtr add(const std::string& name, const std::string& parent, const std::string& kind)
    {
        auto d = std::make_shared<DiskItem>();
        d->BsdName = name;
        d->ParentBsdName = parent;
        d->VolumeKind = kind;
        d->VolumeName = name + "-vol";
        d->MediaName = "Media " + name;
        d->MediaByteSize = 1000000000;
        d->MediaBlockSize = 512;
        names.push_back(name);
        items[name] = d;
        return d;
    }
    void remove(const std::string& name)
    {
        std::erase(names, name);
        items.erase(name);
    }
    std::vector<std::string> getAllBSDName() const override { return names; }
    // The disk a folder lies on: the one whose name a leading folder is mapped to.
    std::map<std::string, std::string> mounts;
    DiskItemPtr getPathDiskItem(const std::string& path) const override
    {
        for (const auto& [folder, disk] : mounts)
            if (path.rfind(folder, 0) == 0)
                return getDiskItem(disk);
        return nullptr;
    }
    DiskItemPtr getDiskItem(const std::string& n) const override
    {
        auto it = items.find(n);
        return it == items.end() ? nullptr : it->second;
    }
};

struct FakeSource : ScanSource {
    DeletedFileDelegate* delegate = nullptr;
    SuperRecoverDelegate* deep = nullptr;
    std::vector<std::string> calls;
    int64_t deepStart = -1, deepEnd = -1;
    void setDiskItem(DiskItemPtr) override {}
    void setDelegate(DeletedFileDelegate* d) override { delegate = d; }
    void setDeepScanDelegate(SuperRecoverDelegate* d) override { deep = d; }
    void start(const std::string&, bool, const std::string&) override { calls.push_back("start"); }
    void formattedScan() override { calls.push_back("formattedScan"); }
    void deepScan(const std::string&, const std::vector<std::string>&, int64_t s, int64_t e, int64_t) override
    {
        calls.push_back("deepScan");
        deepStart = s;
        deepEnd = e;
    }
    void stop() override { calls.push_back("stop"); }
    void Pause() override {}
    void Start() override {}
};

} // namespace wizardtest
