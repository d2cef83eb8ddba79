#include "ScanLib/RecoveryOutput.h"

#include <cerrno>

#include <fcntl.h>

namespace {
constexpr int kCreateFlags = O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
thread_local RecoveryOutput::Target* t_target = nullptr;
} // namespace

RecoveryOutput::Target::Target(int folderFd) : m_folderFd(folderFd), m_previous(t_target)
{
    t_target = this;
}

RecoveryOutput::Target::~Target()
{
    t_target = m_previous;
}

RecoveryOutput::RecoveryOutput(RecoverFileDataSource* dataSource, uint64_t total, std::string name)
    : m_dataSource(dataSource), m_total(total), m_name(std::move(name))
{
}

void RecoveryOutput::noteFailure(int error)
{
    if (t_target && t_target->m_error == 0)
        t_target->m_error = error != 0 ? error : EIO;
}

bool RecoveryOutput::create(const std::string& path)
{
    if (t_target) {
        t_target->m_created = true;
        if (path.empty() || path.find('/') != std::string::npos) {
            noteFailure(EINVAL);
            return false;
        }
        return createAt(t_target->m_folderFd, path);
    }
    m_fd.reset(::open(path.c_str(), kCreateFlags, 0666));
    if (!m_fd.valid())
        noteFailure(errno);
    return m_fd.valid();
}

bool RecoveryOutput::createAt(int folderFd, const std::string& name)
{
    m_fd.reset(::openat(folderFd, name.c_str(), kCreateFlags, 0666));
    if (!m_fd.valid())
        noteFailure(errno);
    return m_fd.valid();
}

bool RecoveryOutput::writePiece(const void* data, size_t len)
{
    if (!m_fd.valid())
        return false;
    const uint64_t left = m_total - m_written;
    if (len > left)
        len = static_cast<size_t>(left);
    if (len == 0)
        return true;
    errno = 0;
    if (!platform::pwriteFull(m_fd.get(), data, len, static_cast<int64_t>(m_written))) {
        noteFailure(errno);
        return false;
    }
    m_written += len;
    if (m_dataSource)
        m_dataSource->RecoverProgress(m_total, m_written, m_name);
    return true;
}
