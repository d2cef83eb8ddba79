#include "ScanLib/DeepHitReadBack.h"

#include <new>
#include <vector>

#include "platform/InterfaceHooks.h"
#include "ScanLib/RecoveryOutput.h"

DeepHitReadBack::DeepHitReadBack(uint64_t pieceBytes) : m_pieceBytes(pieceBytes ? pieceBytes : kPieceBytes) {}

bool DeepHitReadBack::open(const std::string& bsdName, const DeepScanFile& hit)
{
    m_owned.reset(platform::openDeviceReadOnly(bsdName));
    if (m_owned.valid() && use(m_owned.get(), hit))
        return true;
    m_owned.reset();
    return false;
}

bool DeepHitReadBack::use(int deviceFd, const DeepScanFile& hit)
{
    m_fd = -1;
    platform::Geometry geometry;
    if (deviceFd < 0 || !platform::deviceGeometry(deviceFd, geometry))
        return false;
    // Base, Offset and FileSize may come from an imported record: check each sum for overflow.
    const uint64_t start = hit.Base + hit.Offset;
    if (start < hit.Base || start > geometry.byteSize || hit.FileSize > geometry.byteSize - start)
        return false;
    m_fd = deviceFd;
    m_start = start;
    m_size = hit.FileSize;
    m_readFailed = false;
    return true;
}

void DeepHitReadBack::showWrongDiskAlert()
{
    platform::AlertText alert;
    alert.informative = platform::hooks().languageText("Message", "WrongDisk");
    alert.buttons = {"OK"};
    platform::hooks().runModalAlert(alert);
}

bool DeepHitReadBack::readPiece(uint64_t at, uint8_t* buf, size_t len)
{
    const ssize_t n = platform::preadFull(m_fd, buf, len, static_cast<int64_t>(m_start + at));
    if (n < 0 || static_cast<size_t>(n) != len) {
        m_readFailed = true;
        return false;
    }
    return true;
}

FileBytes DeepHitReadBack::read()
{
    if (m_fd < 0)
        return std::nullopt;
    try {
        std::vector<uint8_t> data;
        data.reserve(static_cast<size_t>(std::min(m_size, m_pieceBytes)));
        for (uint64_t done = 0; done < m_size;) {
            const size_t len = static_cast<size_t>(std::min(m_pieceBytes, m_size - done));
            data.resize(static_cast<size_t>(done) + len);
            if (!readPiece(done, data.data() + done, len))
                return std::nullopt;
            done += len;
        }
        return data;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool DeepHitReadBack::save(const std::string& name, const std::string& path, RecoverFileDataSource* dataSource)
{
    if (m_fd < 0)
        return false;
    // The output reports nothing itself: this write reports whole pieces only.
    RecoveryOutput out(nullptr, m_size, name);
    if (!out.create(path))
        return false;
    if (dataSource)
        dataSource->RecoverProgress(m_size, 0, name);
    std::vector<uint8_t> buf;
    try {
        buf.resize(static_cast<size_t>(std::min(m_size, m_pieceBytes)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    while (out.written() < m_size) {
        const uint64_t left = m_size - out.written();
        const size_t len = static_cast<size_t>(std::min(m_pieceBytes, left));
        if (!readPiece(out.written(), buf.data(), len) || !out.writePiece(buf.data(), len))
            return false;
        if (len == m_pieceBytes && dataSource)
            dataSource->RecoverProgress(m_size, out.written(), name);
    }
    if (dataSource)
        dataSource->RecoverProgress(m_size, m_size, name);
    return true;
}
