// What the FAT32 and FAT16 readers share: the read-only descriptor, the parsed boot sector, and
// the bounds that keep chains and sweeps inside the device whatever the boot sector claims.
#pragma once

#include <cstdint>
#include <string>

#include "FATLib/FATBootSector.h"
#include "platform/ByteView.h"

class CFATVolumeBase {
public:
    virtual ~CFATVolumeBase();
    CFATVolumeBase(const CFATVolumeBase&) = delete;
    CFATVolumeBase& operator=(const CFATVolumeBase&) = delete;

    virtual uint64_t GetBaseOffset() const { return 0; }

    bool IsOpened() const { return m_bOpened; }
    bool ReadCluster(uint32_t cluster, void* buffer, uint32_t count);
    // count whole clusters from first on, in one read; only clusters of the data area.
    bool ReadClusters(uint32_t first, uint64_t count, void* buffer);
    uint32_t GetClusterSize() const { return m_ClusterSize; }
    uint32_t GetClusterBound() const { return m_bOpened ? m_Geometry.ClusterBound : 0; }
    const FATBootGeometry& GetGeometry() const { return m_Geometry; }
    // The highest cluster whose data lies wholly on the volume and on the device; 0 while not open.
    uint32_t GetLastCluster() const { return m_bOpened ? m_LastCluster : 0; }
    // True when size bytes from cluster start on fit into the data area: no file is larger than
    // what lies between its first cluster and the end of the volume.
    bool HoldsFile(uint64_t start, uint64_t size) const;

    // Long name of the short entry at index of buffer (entries before it are its long-name
    // entries), or empty.
    std::wstring GetLongFileName(platform::ByteView buffer, size_t index) const;
    std::string GetShortName(platform::ByteView entry) const;
    std::string GetTimeString(uint16_t date, uint16_t time) const;

protected:
    CFATVolumeBase() = default;
    using BootParser = bool (*)(platform::ByteView, FATBootGeometry&);
    // Opens "/dev/"+bsdName read-only and takes its boot sector through parse; logName heads the
    // diagnostic line.
    bool openDevice(const std::string& bsdName, BootParser parse, const char* logName);
    // bytes of the first FAT starting at byte offset within it.
    bool readFAT(uint64_t offset, void* buffer, size_t bytes);
    bool readVolume(uint64_t offset, void* buffer, size_t bytes);
    bool isDataCluster(uint32_t c) const { return c >= 2 && c <= m_Geometry.MaxCluster; }

    std::string m_DevicePath;
    bool m_bOpened = false;
    int m_hVolume = -1;
    uint32_t m_ClusterSize = 4096;
    FATBootGeometry m_Geometry;
    uint64_t m_ChainBound = 0; // most clusters a chain can hold: a longer one has a cycle
    uint32_t m_LastCluster = 0;
};
