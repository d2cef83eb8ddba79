// What the scan coordinator needs of the deep-scan driver (SuperRecover). The driver registers its
// factory in ScannerTable.cpp; until it does, a deep-scan start only ends with its completion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ScanLib/PreviewObject.h"
#include "ScanLib/ScanDelegates.h"

class DeepScanDriver {
public:
    virtual ~DeepScanDriver() = default;

    // Assigned, not owned. The coordinator hands in its own stand-ins, which keep the promise of
    // exactly one completion per start and the stop of a superseded scan.
    SuperRecoverDelegate* delegate = nullptr;
    ScanManagerDelegate* scanManagerDelegate = nullptr;
    // Receives the progress of RecoveryFile.
    RecoverFileDataSource* recoverFileDataSource = nullptr;

    // Set-up, in this order, on the scan thread.
    virtual void setVolumeType(uint64_t volumeType) = 0;
    virtual void setClusterSize(uint64_t clusterSize) = 0;
    // types: handler type names ("FILE_TYPE_JPG", ...); nullptr keeps every handler.
    virtual void initFileSupport(const std::vector<std::string>* types) = 0;
    virtual void setBlock(int64_t blockBytes) = 0;
    // The whole disk that carries the volume (DiskItem::wholeDiskName), which APFS volumes are read
    // through.
    virtual void setWholeDiskName(const std::string& name) {}

    // Runs the whole sweep on the calling thread (ePoint 0: to the end of the device) and sends the
    // SuperRecoverDelegate messages itself.
    virtual void scan(const std::string& bsdName, int64_t sPoint, int64_t ePoint, int64_t offset) = 0;
    virtual uint64_t getFindedFileCount() = 0;

    // Read-backs of one hit, each on a fresh driver. deviceFd is the hit's device, opened by the
    // coordinator after checking that the device is known and the hit lies inside it; the driver
    // reads through it and does not close it.
    // The hit into a new file (created exclusively), with progress to recoverFileDataSource at 0,
    // after every full 32 MiB piece and at the whole size. The default reads with DeepHitReadBack.
    virtual bool RecoveryFile(const DeepScanFile& hit, int deviceFd, const std::string& fileName,
                              const std::string& savePath);
    // The hit's bytes; a read that fails shows the "WrongDisk" alert. The default reads with
    // DeepHitReadBack.
    virtual FileBytes getFileData(const DeepScanFile& hit, int deviceFd);
    // Previews; empty when the type has none.
    virtual PreviewPtr getPreview(const DeepScanFile& hit, int deviceFd) = 0;
    virtual PreviewBytes getPreviewThumbnail(const DeepScanFile& hit, int deviceFd) = 0;
};

using DeepScanDriverFactory = std::unique_ptr<DeepScanDriver> (*)();

template <class D>
std::unique_ptr<DeepScanDriver> deepScanDriver()
{
    return std::make_unique<D>();
}
