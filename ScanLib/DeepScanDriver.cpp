#include "ScanLib/DeepScanDriver.h"

#include "ScanLib/DeepHitReadBack.h"

bool DeepScanDriver::RecoveryFile(const DeepScanFile& hit, int deviceFd, const std::string& fileName,
                                  const std::string& savePath)
{
    DeepHitReadBack reader;
    return reader.use(deviceFd, hit) && reader.save(fileName, savePath, recoverFileDataSource);
}

FileBytes DeepScanDriver::getFileData(const DeepScanFile& hit, int deviceFd)
{
    DeepHitReadBack reader;
    if (!reader.use(deviceFd, hit))
        return std::nullopt;
    FileBytes data = reader.read();
    if (!data && reader.readFailed())
        DeepHitReadBack::showWrongDiskAlert();
    return data;
}
