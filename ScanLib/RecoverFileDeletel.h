// The single entry for reading back and writing out a file found by a deleted-file or formatted
// scan: it picks the writer of the disk's file system and forwards the call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DiskLib/DiskItem.h"

#include "ScanLib/FoundFiles.h"
#include "ScanLib/ScanDelegates.h"
#include "ScanLib/ScannerRegistry.h"

class RecoverFileDeletel {
public:
    // One writer per row of the registry, made here and kept for the object's lifetime.
    RecoverFileDeletel();
    explicit RecoverFileDeletel(std::shared_ptr<const ScannerRegistry> registry);

    // Assigned, not owned; receives the progress of RecvoeryFile.
    void setDataSource(RecoverFileDataSource* dataSource) { m_dataSource = dataSource; }
    RecoverFileDataSource* dataSource() const { return m_dataSource; }

    // The file's bytes (fileSize 0: all of them, else at most that many), or nullopt when no
    // writer serves the disk or the read fails. Sends no progress; safe on several threads at once.
    FileBytes getData(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, uint64_t fileSize,
                      bool partitionFormated) const;

    // Writes the file to recvoeryPath through the disk's writer; false when no writer serves the
    // disk or the writer fails.
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      const std::string& recvoeryPath);
    // The same into an open folder: the file is created as name inside folderFd without following
    // a link. *error (when given) receives the errno of the failed create or write, 0 otherwise.
    bool RecvoeryFile(const DeletedFilePtr& file, const DiskItemPtr& disk, uint64_t scanType, bool partitionFormated,
                      int folderFd, const std::string& name, int* error = nullptr);

private:
    RecoverFileDelegate* writerFor(const DiskItem& disk) const;

    std::shared_ptr<const ScannerRegistry> m_registry;
    std::vector<std::unique_ptr<RecoverFileDelegate>> m_writers; // by registry row; may hold nullptr
    RecoverFileDataSource* m_dataSource = nullptr;
};
