#include "ScanLib/RecoverFileFAT16.h"

#include "DiskLib/TextConversions.h"
#include "FATLib/FAT16Volume.h"
#include "ScanLib/FATFileReadBack.h"

FileBytes RecoverFileFAT16::getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                    uint64_t sizeLimit)
{
    if (!file || !disk)
        return std::nullopt;
    return fatreadback::getData<CFAT16Volume>(file, disk, scanType, sizeLimit, NSStringToWString(disk->getRootDir()),
                                              "RecoverFileFAT16");
}

bool RecoverFileFAT16::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool,
                                    const std::string& recvoeryPath)
{
    if (!file || !disk)
        return false;
    return fatreadback::recoverFile<CFAT16Volume>(file, disk, scanType, recvoeryPath, dataSource,
                                                  NSStringToWString(disk->getRootDir()), "RecoverFileFAT16");
}
