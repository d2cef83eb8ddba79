#include "ScanLib/RecoveryOutput.h"

#include <fcntl.h>

namespace {
constexpr int kCreateFlags = O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
}

RecoveryOutput::RecoveryOutput(RecoverFileDataSource* dataSource, uint64_t total, std::string name)
    : m_dataSource(dataSource), m_total(total), m_name(std::move(name))
{
}

bool RecoveryOutput::create(const std::string& path)
{
    m_fd.reset(::open(path.c_str(), kCreateFlags, 0666));
    return m_fd.valid();
}

bool RecoveryOutput::createAt(int folderFd, const std::string& name)
{
    m_fd.reset(::openat(folderFd, name.c_str(), kCreateFlags, 0666));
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
    if (!platform::pwriteFull(m_fd.get(), data, len, static_cast<int64_t>(m_written)))
        return false;
    m_written += len;
    if (m_dataSource)
        m_dataSource->RecoverProgress(m_total, m_written, m_name);
    return true;
}
