#include "Wizard/core/DiskListRows.h"

#include <algorithm>

#include "DiskLib/DiskRecordRules.h"
#include "ScanLib/ScanManager.h"

std::vector<SelectDiskDataModel> LoadSelectDiskData(const DiskTable& table)
{
    std::vector<SelectDiskDataModel> rows;
    const std::vector<std::string> names = table.getAllBSDName();
    for (const auto& name : names) {
        DiskItemPtr item = table.getDiskItem(name);
        if (item && item->isWholeDisk())
            rows.push_back({item, {}});
    }
    for (const auto& name : names) {
        DiskItemPtr item = table.getDiskItem(name);
        if (!item || item->isWholeDisk())
            continue;
        for (auto& row : rows)
            if (row.DiskInfo->BsdName == item->ParentBsdName) {
                row.ChildDisk.push_back({item, {}});
                break;
            }
    }
    return rows;
}

std::string diskNameText(const DiskItem& d)
{
    return d.VolumeName.empty() ? "nil" : d.VolumeName;
}

std::string diskTypeText(const DiskItem& d)
{
    std::string t = d.VolumeKind == "msdos" && d.VolumeType == "MS-DOS (FAT32)" ? d.VolumeType : d.VolumeKind;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return std::toupper(c); });
    return t;
}

std::string diskAllSpaceText(const DiskItem& d)
{
    return d.getGBSizeFormatString() + " GB";
}

std::string diskFreeSpaceText(const DiskItem& d)
{
    // A whole disk, or a volume whose free space could not be read, has no free size to show.
    if (!d.hasMediaFreeSize)
        return "--";
    if (d.getFreeGBSize() > 0)
        return d.getFreeGBSizeFormatString() + " GB";
    return d.getFreeMBSizeFormatString() + " MB";
}

std::string diskIconName(const DiskItem& d)
{
    if (d.VolumePath == "file:///")
        return "v6-disk_os_ico";
    // A volume that fills a whole device is shown as the volume it is.
    return isWholeDiskKind(d.VolumeKind) ? "v6-disk_hd_ico" : "v6-disk_ico";
}

bool isDiskWritable(const DiskItemPtr& d)
{
    if (d && (d->VolumeKind == "NTFS" || d->VolumeKind == "ntfs"))
        return d->MediaWritable;
    return true;
}

std::vector<int64_t> offeredScanModes(const std::string& kind)
{
    const bool deleted = ScanManager::isDeleteScan(kind);
    const bool formatted = ScanManager::isFormattedScan(kind);
    if (deleted && !formatted)
        return {0, 1};
    if (formatted && !deleted)
        return {1, 2};
    return {0, 1, 2};
}

bool offersScanModeStep(const std::string& kind)
{
    return ScanManager::isDeleteScan(kind) || ScanManager::isFormattedScan(kind);
}
