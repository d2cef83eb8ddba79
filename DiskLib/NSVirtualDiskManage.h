// The preview scratch folder ".DiskVelmor" in the user's cache folder: made at start-up (mode
// 0700), filled by the previews with files of mode 0600, removed at exit without following links
// or leaving its own file system. The RAM disk of the original has no Linux counterpart.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RawDevice.h"

class NSVirtualDiskManage {
public:
    static NSVirtualDiskManage& shareInstance();

    // The folder under another cache folder (tests); shareInstance uses the XDG cache folder.
    explicit NSVirtualDiskManage(std::string cachesFolder);

    // Makes the folder and its missing parents, or keeps the one an earlier run left.
    void CreatePreviewPath();
    std::string VirtualDiskPath() const { return m_path; }
    uint64_t VirtualDiskSizeByte() const { return static_cast<uint64_t>(nVirtualDiskSize) * 1000000u; }
    bool isDisk() const;
    // At exit: there is no RAM disk to eject, so this removes the folder.
    void DeleteVirtualDisk();
    void DeletePreviewPath();
    // Unmounting and ejecting belongs to the RAM-disk variant: always NO here.
    bool unmountAndEjectDisk(const std::string& path) { return false; }
    void RemoveVirtualDisk(const std::string& bsdName, const std::string& volumePath) {}

    // A new file in the folder, created exclusively with mode 0600; the name is made safe as
    // one file name. Invalid descriptor on failure; the path is set either way.
    platform::FileDescriptor createScratchFile(const std::string& name, std::string& pathOut) const;
    // A new subfolder of mode 0700; false when it cannot be made.
    bool createScratchFolder(const std::string& name, std::string& pathOut) const;

    bool isDiskPreViewPath = false;
    int32_t nVirtualDiskSize = 0;

private:
    std::string m_path;
};

// Removes a folder tree: symbolic links are removed, never followed, and mount points of other
// file systems inside it are left alone. A path that is itself a link loses only the link.
bool removeTreeNoFollow(const std::string& path);
