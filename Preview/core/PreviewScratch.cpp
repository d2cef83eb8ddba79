#include "Preview/core/PreviewScratch.h"

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DiskLib/DiskRecordRules.h"
#include "DiskLib/NSVirtualDiskManage.h"
#include "platform/RawDevice.h"

namespace {

std::optional<std::string> uniqueFolder(const std::string& parent)
{
    std::string path = parent + "/XXXXXX";
    if (!::mkdtemp(path.data()))
        return std::nullopt;
    return path;
}

bool isFolder(const std::string& path)
{
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<std::string> PreviewScratch::CreateFile()
{
    if (!isFolder(m_root))
        return std::nullopt;
    const std::optional<std::string> first = uniqueFolder(m_root);
    if (!first)
        return std::nullopt;
    // A folder of an earlier copy of this window goes first, so each window keeps one.
    DeleteFileEvent();
    m_deletePath = *first;
    return uniqueFolder(*first);
}

bool PreviewScratch::writeFile(const std::string& folder, const std::string& name, const uint8_t* data, size_t size)
{
    const std::string safe = safeFileName(name);
    m_filePath = folder + "/." + (safe.empty() ? std::string("preview") : safe);
    std::string temporary = folder + "/.write-XXXXXX";
    platform::FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid())
        return false;
    bool ok = ::fchmod(fd.get(), 0600) == 0 && (size == 0 || platform::pwriteFull(fd.get(), data, size, 0));
    fd.reset();
    ok = ok && ::rename(temporary.c_str(), m_filePath.c_str()) == 0;
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

void PreviewScratch::DeleteFileEvent()
{
    if (!m_filePath.empty() && (::unlink(m_filePath.c_str()) == 0 || errno == ENOENT))
        m_filePath.clear();
    if (!m_deletePath.empty() && removeTreeNoFollow(m_deletePath))
        m_deletePath.clear();
}
