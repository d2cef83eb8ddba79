#include "ScanLib/RecoverFileFAT32.h"

#include "DiskLib/TextConversions.h"
#include "FATLib/FAT32Volume.h"
#include "ScanLib/FATFileReadBack.h"

FileBytes RecoverFileFAT32::getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                    uint64_t sizeLimit)
{
    if (!file || !disk)
        return std::nullopt;
    return fatreadback::getData<CFAT32Volume>(file, disk, scanType, sizeLimit, NSStringToWString(disk->getRootDir()),
                                              "RecoverFileFAT32");
}

bool RecoverFileFAT32::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool,
                                    const std::string& recvoeryPath)
{
    if (!file || !disk)
        return false;
    return fatreadback::recoverFile<CFAT32Volume>(file, disk, scanType, recvoeryPath, dataSource,
                                                  NSStringToWString(disk->getRootDir()), "RecoverFileFAT32");
}
