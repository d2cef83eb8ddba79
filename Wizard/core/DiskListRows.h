// The rows of the disk step: whole disks in the order of the watcher's name list, each with its
// partitions beneath, and the texts of their cells.
#pragma once

#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"
#include "DiskLib/DiskManager.h"

// What the disk step reads of the disk watcher (DiskManager in the program).
class DiskTable {
public:
    virtual ~DiskTable() = default;
    virtual std::vector<std::string> getAllBSDName() const = 0;
    virtual DiskItemPtr getDiskItem(const std::string& bsdName) const = 0;
    // The disk whose mount folder leads the path, or nullptr.
    virtual DiskItemPtr getPathDiskItem(const std::string&) const { return nullptr; }
};

// DiskTable over the process's DiskManager, which guards its own tables: safe on any thread.
class DiskManagerTable : public DiskTable {
public:
    explicit DiskManagerTable(DiskManager& manager) : m(manager) {}
    std::vector<std::string> getAllBSDName() const override { return m.getAllBSDName(); }
    DiskItemPtr getDiskItem(const std::string& n) const override { return m.getDiskItem(n); }
    DiskItemPtr getPathDiskItem(const std::string& path) const override { return m.getPathDiskItem(path); }

private:
    DiskManager& m;
};

struct SelectDiskDataModel {
    DiskItemPtr DiskInfo;
    std::vector<SelectDiskDataModel> ChildDisk;
};

// Whole devices (no parent), disks and volumes that fill a device alike, become rows; a partition
// goes under the row of its parent as the disk records name it, and is left out when that disk
// has no row.
std::vector<SelectDiskDataModel> LoadSelectDiskData(const DiskTable& table);

// Cell texts and the icon of a row.
std::string diskNameText(const DiskItem& d);      // VolumeName, "nil" without one
std::string diskTypeText(const DiskItem& d);      // the kind upper-cased; FAT32 shows its type
std::string diskAllSpaceText(const DiskItem& d);  // "%@ GB"
std::string diskFreeSpaceText(const DiskItem& d); // GB when above 0 GB, else MB; "--" when unknown
std::string diskIconName(const DiskItem& d);      // "v6-disk_os_ico", "v6-disk_hd_ico" or "v6-disk_ico"

// Whether the recovery may write to a folder: NO only on an NTFS volume not writable here.
bool isDiskWritable(const DiskItemPtr& diskOfPath);

// The scan modes offered for a volume kind, in their order (0 deleted, 1 deep, 2 formatted).
std::vector<int64_t> offeredScanModes(const std::string& volumeKind);
// Whether the scan-mode step is offered at all for the kind.
bool offersScanModeStep(const std::string& volumeKind);
