// The preview scratch folder ".DiskVelmor": made at start-up (mode 0700) in the runtime folder,
// a memory file system, so that previews never write onto the medium being recovered, or in the
// cache folder where there is no runtime folder of ours with room for the largest copy. Each
// process previews below a root of its own inside it, locked while the process lives; at exit
// that root and whatever dead processes left go, without following links or leaving the file
// system. The RAM disk of the original has no Linux counterpart.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RawDevice.h"

class NSVirtualDiskManage {
public:
    static NSVirtualDiskManage& shareInstance();

    // The folder under another parent folder (tests); shareInstance picks it with scratchParent.
    explicit NSVirtualDiskManage(std::string cachesFolder);
    ~NSVirtualDiskManage();
    NSVirtualDiskManage(const NSVirtualDiskManage&) = delete;
    NSVirtualDiskManage& operator=(const NSVirtualDiskManage&) = delete;

    // The size of the scratch area once made: the most a preview copies.
    static constexpr int32_t kVirtualDiskSize = 1000; // in units of 1,000,000 bytes
    // The runtime folder when it is a folder of this user's that no one else may enter and has
    // room for needBytes, else the cache folder.
    static std::string scratchParent(const std::string& runtimeFolder, const std::string& cachesFolder,
                                     uint64_t needBytes);

    // Makes the folder and its missing parents, or keeps the one an earlier run left.
    void CreatePreviewPath();
    std::string VirtualDiskPath() const { return m_path; }
    uint64_t VirtualDiskSizeByte() const { return static_cast<uint64_t>(nVirtualDiskSize) * 1000000u; }
    bool isDisk() const;
    // At exit: there is no RAM disk to eject, so this removes the folder.
    void DeleteVirtualDisk();
    void DeletePreviewPath();
    // This process's own folder inside the scratch folder, made by CreatePreviewPath; "" when
    // there is none. Previews make their unique folders below it.
    std::string processRoot() const { return m_processRoot; }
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
    void removeOwnAndLeftovers();

    std::string m_path;
    std::string m_processRoot;
    platform::FileDescriptor m_processRootLock; // held while the process lives
};

// Removes a folder tree: symbolic links are removed, never followed, and mount points of other
// file systems inside it are left alone. A path that is itself a link loses only the link.
bool removeTreeNoFollow(const std::string& path);
