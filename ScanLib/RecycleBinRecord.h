// The Windows Recycle Bin on NTFS: a deleted "$R" file holds the data under a generated name and
// its "$I" twin holds the former path. During the NTFS deleted-file scan this pass remembers the
// former names from the "$I" records, holds the Recycle Bin files back, and renames them at the end.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ScanLib/FoundFiles.h"
#include "platform/ByteView.h"

class CAttrBase;

// The former path stored in a "$I" record: version 1 (exactly 544 bytes, up to 260 UTF-16 units
// from byte 24) or version 2 (a unit count at byte 24, the units from byte 28). False for any
// other size or layout.
bool ParseRecycleInfoRecord(platform::ByteView record, std::wstring& formerPath);

class RecycleParse {
public:
    // True when a folder of the "/"-separated path is "$RECYCLE.BIN", whatever its case.
    bool IsRecycleFile(const std::wstring& folderPath) const;
    // Reads a "$I" file's stream and remembers the file-name part of its former path under the
    // name of its "$R" twin.
    bool setName(const std::wstring& name, const CAttrBase* stream);
    void addFile(const DeletedFilePtr& file);
    // Held files whose "$R" name has a remembered former name get it, and the folder "回收站".
    void updateName();
    int getCount() const { return static_cast<int>(m_RecycleFiles.size()); }
    DeletedFilePtr getFile(int index) const;
    void clear();

private:
    std::vector<DeletedFilePtr> m_RecycleFiles;
    std::map<std::wstring, std::wstring> m_RecycleName;
};
