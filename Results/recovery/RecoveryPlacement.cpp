#include "Results/recovery/RecoveryPlacement.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "App/core/StringHelpers.h"
#include "ScanLib/SafeNames.h"

namespace {
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
}

platform::FileDescriptor openOrMakeFolderAt(int parentFd, const std::string& name)
{
    if (::mkdirat(parentFd, name.c_str(), 0777) != 0 && errno != EEXIST)
        return platform::FileDescriptor();
    return platform::FileDescriptor(::openat(parentFd, name.c_str(), kFolderFlags | O_NOFOLLOW));
}

bool RecoveryTargetFolder::open(const std::string& target)
{
    m_path = target;
    while (m_path.size() > 1 && m_path.back() == '/')
        m_path.pop_back();
    m_fd.reset(::open(m_path.c_str(), kFolderFlags));
    return m_fd.valid();
}

std::string RecoveryTargetFolder::typeFolderName(const std::string& fileName)
{
    return safeNameComponent(SuffixN(VerifyFileType(Suffix(fileName))));
}

PlaceResult RecoveryTargetFolder::place(const NSFileData& entry, bool createFolders, RecoveryPlace& out,
                                        std::string& failedFolder) const
{
    std::string name = entry.FileName;
    std::string path = m_path;
    platform::FileDescriptor folder(::dup(m_fd.get()));
    if (!folder.valid())
        return PlaceResult::PathFolderFailed;
    if (createFolders) {
        if (entry._DeepScanFile) {
            const std::string type = typeFolderName(entry.FileName);
            path += "/" + type;
            folder = openOrMakeFolderAt(m_fd.get(), type);
            if (!folder.valid()) {
                failedFolder = path;
                return PlaceResult::TypeFolderFailed;
            }
        } else if (entry._DeletedFile) {
            for (const std::string& part : safeFolderParts(entry._DeletedFile->Path)) {
                const std::string free = folderNameAt(folder.get(), part);
                path += "/" + (free.empty() ? part : free);
                platform::FileDescriptor next = free.empty() ? platform::FileDescriptor()
                                                             : openOrMakeFolderAt(folder.get(), free);
                if (!next.valid()) {
                    failedFolder = path;
                    return PlaceResult::PathFolderFailed;
                }
                folder = std::move(next);
            }
            name = entry._DeletedFile->FileName;
        } else {
            return PlaceResult::NoRecord;
        }
    } else if (!entry._DeepScanFile && !entry._DeletedFile) {
        return PlaceResult::NoRecord;
    }
    out.name = freeNameAt(folder.get(), safeNameComponent(name));
    if (out.name.empty())
        return PlaceResult::NoFreeName;
    out.path = path + "/" + out.name;
    out.folder = std::move(folder);
    return PlaceResult::Placed;
}
