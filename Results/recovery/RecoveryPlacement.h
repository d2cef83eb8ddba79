// Where a recovered file goes: the chosen folder held open, the folders below it made one level
// at a time without following links, and a safe, free name in the last one. Nothing taken from
// the medium or a scan record can put a file outside the chosen folder.
#pragma once

#include <string>

#include "platform/RawDevice.h"
#include "ScanLib/FoundFiles.h"

struct RecoveryPlace {
    platform::FileDescriptor folder; // where the file is created
    std::string name;                // free, safe name inside folder
    std::string path;                // the same as a path below the target, for logs and tests
};

enum class PlaceResult {
    Placed,
    TypeFolderFailed, // a deep-scan hit's type folder could not be made
    PathFolderFailed, // a folder of a deleted file's path could not be made
    NoRecord,         // the entry holds neither record
    NoFreeName,       // every numbered name is taken
};

class RecoveryTargetFolder {
public:
    // Opens the chosen folder (following a link the user chose); false when it is no folder.
    bool open(const std::string& target);
    bool isOpen() const { return m_fd.valid(); }
    int fd() const { return m_fd.get(); }
    const std::string& path() const { return m_path; }

    // The place of one entry. With createFolders, deleted files keep their former folders and
    // deep-scan hits go into one folder per type; without, everything lands in the target.
    // failedFolder receives the folder that could not be made.
    PlaceResult place(const NSFileData& entry, bool createFolders, RecoveryPlace& out, std::string& failedFolder) const;

    // The type folder of a deep-scan hit's name: "jpg" for F0000001.jpg, "unknown" for unlisted
    // extensions.
    static std::string typeFolderName(const std::string& fileName);

private:
    platform::FileDescriptor m_fd;
    std::string m_path;
};

// Opens (making it when missing) the folder name inside parent, never through a link; invalid
// descriptor on failure.
platform::FileDescriptor openOrMakeFolderAt(int parentFd, const std::string& name);
