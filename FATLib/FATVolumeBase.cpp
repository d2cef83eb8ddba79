#include "FATLib/FATVolumeBase.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "FATLib/FATDirEntry.h"
#include "platform/RawDevice.h"

CFATVolumeBase::~CFATVolumeBase()
{
    if (m_hVolume >= 0)
        ::close(m_hVolume);
}

bool CFATVolumeBase::openDevice(const std::string& bsdName, BootParser parse, const char* logName)
{
    if (m_hVolume >= 0)
        return false;
    m_DevicePath = platform::devicePath(bsdName);
    m_hVolume = platform::openDeviceReadOnly(bsdName);
    if (m_hVolume < 0)
        return false;
    std::printf("%s::OpenVolume BPB size=%d\n", logName, 512);
    uint8_t boot[512];
    FATBootGeometry g;
    if (platform::preadFull(m_hVolume, boot, sizeof boot, static_cast<int64_t>(GetBaseOffset())) != sizeof boot ||
        !parse(platform::ByteView(boot, sizeof boot), g)) {
        ::close(m_hVolume);
        m_hVolume = -1;
        return false;
    }
    m_Geometry = g;
    m_ClusterSize = g.ClusterSize;
    m_ChainBound = g.MaxCluster >= 2 ? g.MaxCluster - 1 : 0;
    m_LastCluster = g.MaxCluster >= 2 ? g.MaxCluster : 0;
    // No chain holds more clusters than the device has room for, however large the boot sector
    // says the volume is.
    platform::Geometry device;
    if (platform::deviceGeometry(m_hVolume, device) && device.byteSize > 0) {
        const uint64_t dataBytes = device.byteSize > g.DataOffset ? device.byteSize - g.DataOffset : 0;
        const uint64_t onDevice = (dataBytes + g.ClusterSize - 1) / g.ClusterSize;
        m_ChainBound = std::min(m_ChainBound, onDevice);
        // Sweeps and retries end where the device does.
        m_Geometry.ClusterBound = static_cast<uint32_t>(std::min<uint64_t>(m_Geometry.ClusterBound, onDevice + 2));
        const uint64_t whole = dataBytes / g.ClusterSize;
        m_LastCluster = whole == 0 ? 0 : static_cast<uint32_t>(std::min<uint64_t>(m_LastCluster, whole + 1));
    }
    m_bOpened = true;
    return true;
}

bool CFATVolumeBase::HoldsFile(uint64_t start, uint64_t size) const
{
    if (size == 0)
        return true;
    const uint32_t last = GetLastCluster();
    if (start < 2 || start > last)
        return false;
    return (size + m_ClusterSize - 1) / m_ClusterSize <= last - start + 1;
}

bool CFATVolumeBase::ReadCluster(uint32_t cluster, void* buffer, uint32_t count)
{
    if (cluster < 2 || !buffer || count == 0 || !m_bOpened)
        return false;
    return readVolume(uint64_t(cluster - 2) * m_ClusterSize + m_Geometry.DataOffset, buffer, count);
}

bool CFATVolumeBase::ReadClusters(uint32_t first, uint64_t count, void* buffer)
{
    if (first < 2 || !buffer || count == 0 || !m_bOpened || first > GetLastCluster() ||
        count > uint64_t(GetLastCluster()) - first + 1)
        return false;
    return readVolume(uint64_t(first - 2) * m_ClusterSize + m_Geometry.DataOffset, buffer,
                      static_cast<size_t>(count * m_ClusterSize));
}

bool CFATVolumeBase::readFAT(uint64_t offset, void* buffer, size_t bytes)
{
    return m_bOpened && readVolume(m_Geometry.FATOffset + offset, buffer, bytes);
}

bool CFATVolumeBase::readVolume(uint64_t offset, void* buffer, size_t bytes)
{
    return platform::preadFull(m_hVolume, buffer, bytes, static_cast<int64_t>(offset + GetBaseOffset())) ==
           static_cast<ssize_t>(bytes);
}

std::wstring CFATVolumeBase::GetLongFileName(platform::ByteView buffer, size_t index) const
{
    return fat::LongNameBefore(buffer, index);
}

std::string CFATVolumeBase::GetShortName(platform::ByteView entry) const
{
    return fat::DirEntry(entry).shortName();
}

std::string CFATVolumeBase::GetTimeString(uint16_t date, uint16_t time) const
{
    return fat::TimeString(date, time);
}
