// The NTFS deleted-file scan (a sweep of the live master file table for records no longer in
// use) and the formatted-partition scan (a sweep of the old records that lie past a quick
// format's new, smaller table).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ByteView.h"

#include "ScanLib/BitmapDataManager.h"
#include "ScanLib/RecycleBinRecord.h"
#include "ScanLib/ScanDelegates.h"

class CAttrBase;
class CFileRecord;
class CMFTStretches;
class CNTFSVolume;

class ScanNTFS : public ScannerBase {
public:
    ScanNTFS();
    ~ScanNTFS() override;

    // The deleted-file scan; returns when it has ended (scanComplete sent unless the volume is
    // not NTFS 3.0 or later).
    void scan(const std::string& bsdName, const std::string& scanPath, const std::string& rootDir);
    // The formatted-partition scan.
    void formattedScan(const std::string& bsdName);
    // One old record of the formatted scan: true when it is an in-use file with a usable name.
    bool parseFileRecord(const CNTFSVolume& volume, uint64_t fileRecord, const uint8_t* fileRecordHeader);
    void setProgress(uint64_t done, uint64_t total, const std::string& currentDir);

private:
    // Folder names from the file's parent up to the root, each followed by "/"; the walk ends
    // at the root, at a record that is no usable folder, at a cycle, or on a stop.
    std::wstring walkFolders(const CNTFSVolume& volume, const CFileRecord& file, bool formatted,
                             uint64_t scanFolder, bool& below, bool& stopped);
    // The unnamed stream unless it continues in an extension record; null otherwise.
    static const CAttrBase* readableStream(const CFileRecord& record);
    // Record n of the old table, through the running scan's stretches (valid until the next read).
    platform::ByteView rawRecord(const CNTFSVolume& volume, uint64_t n);
    // What a folder walk needs of record n: whether it loads and parses, its name, whether it is a
    // folder, whether it is in use, its parent; kept for the rest of the scan.
    struct FolderFacts {
        bool usable = false;
        std::wstring name;
        bool directory = false;
        bool deleted = false;
        uint64_t parent = 0;
    };
    static constexpr size_t kFoldersKept = 65536;
    const FolderFacts& folderFacts(const CNTFSVolume& volume, uint64_t n, bool formatted);

    std::unique_ptr<RecycleParse> m_RecycleParse;
    CBitmapDataManager m_BitmapDataManager;
    uint64_t m_TableRecords = 0; // records of the current table (formatted scan)
    // The running scan's table, read in stretches of records; none outside a scan.
    CMFTStretches* m_records = nullptr;
    std::vector<uint8_t> m_rawRecord;
    std::unordered_map<uint64_t, FolderFacts> m_folders;
    std::unique_ptr<CFileRecord> m_parent; // the walks' one record object
};
