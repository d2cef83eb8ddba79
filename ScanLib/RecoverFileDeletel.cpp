#include "ScanLib/RecoverFileDeletel.h"

#include <cerrno>

#include "ScanLib/RecoveryOutput.h"

RecoverFileDeletel::RecoverFileDeletel() : RecoverFileDeletel(ScannerRegistry::builtIn()) {}

RecoverFileDeletel::RecoverFileDeletel(std::shared_ptr<const ScannerRegistry> registry)
    : m_registry(registry ? std::move(registry) : ScannerRegistry::builtIn())
{
    for (const ScannerEntry& e : m_registry->entries())
        m_writers.push_back(e.writer ? e.writer() : nullptr);
}

RecoverFileDelegate* RecoverFileDeletel::writerFor(const DiskItem& disk) const
{
    const int row = m_registry->find(disk.VolumeKind, disk.VolumeType);
    return row < 0 ? nullptr : m_writers[static_cast<size_t>(row)].get();
}

FileBytes RecoverFileDeletel::getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                      uint64_t fileSize, bool partitionFormated) const
{
    if (!file || !disk)
        return std::nullopt;
    RecoverFileDelegate* w = writerFor(*disk);
    return w ? w->getData0(file, disk, scanType, fileSize, partitionFormated) : std::nullopt;
}

bool RecoverFileDeletel::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                      bool partitionFormated, const std::string& recvoeryPath)
{
    if (!file || !disk)
        return false;
    RecoverFileDelegate* w = writerFor(*disk);
    if (!w)
        return false;
    w->dataSource = m_dataSource;
    return w->RecvoeryFile(file, disk, scanType, partitionFormated, recvoeryPath);
}

bool RecoverFileDeletel::RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType,
                                      bool partitionFormated, int folderFd, const std::string& name, int* error)
{
    RecoveryOutput::Target target(folderFd);
    bool ok = RecvoeryFile(file, disk, scanType, partitionFormated, name);
    // A writer that made no file through the shared output wrote nothing inside the folder.
    if (ok && !target.created())
        ok = false;
    if (error)
        *error = ok ? 0 : target.error();
    return ok;
}
