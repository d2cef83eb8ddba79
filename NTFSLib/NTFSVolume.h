// A read-only NTFS volume: the boot sector's geometry, the NTFS version, and the $MFT's own
// record, through whose data runs every file record is found.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteView.h"

class CAttrBase;
class CFileRecord;

// What the boot sector says, checked: sizes are powers of two in the ranges NTFS uses.
struct NTFSBootGeometry {
    uint16_t SectorSize = 0;
    uint32_t ClusterSize = 0;
    uint32_t FileRecordSize = 0;
    uint32_t IndexBlockSize = 0;
    uint64_t MFTCluster = 0;
    uint64_t TotalClusters = 0;
};

// Parses the first 512 bytes of the partition; false for a foreign or impossible boot sector.
bool ParseNTFSBootSector(platform::ByteView boot, NTFSBootGeometry& out);

class CNTFSVolume {
public:
    // Opens "/dev/" + bsdName (or the image the platform layer points it at) and reads the version.
    CNTFSVolume(const std::string& bsdName, const std::wstring& rootPath);
    virtual ~CNTFSVolume();
    CNTFSVolume(const CNTFSVolume&) = delete;
    CNTFSVolume& operator=(const CNTFSVolume&) = delete;

    // Byte offset added to every device read; the device is the partition itself.
    virtual uint64_t GetBaseOffset() const { return 0; }

    bool OpenVolume(const std::string& bsdName);
    // NTFS 3.0 or later, the only volumes the scans and the writer work on.
    bool IsVersion3() const { return m_bVersion3; }
    uint16_t GetVersion() const { return m_NTFSVersion; }

    // Records the $MFT's runs cover; 0 without its data attribute.
    uint64_t GetRecordCount() const;
    // The raw bytes of record n where a contiguous table would put it; empty unless all arrived.
    std::vector<uint8_t> ReadRecordRaw(uint64_t n) const;
    bool ReadBytes(uint64_t offset, void* buffer, size_t length, size_t* actual = nullptr) const;
    // The record of the folder that a path below the root path names, or -1.
    int64_t FindPathRecord(const std::wstring& path) const;

    uint16_t GetSectorSize() const { return m_Geometry.SectorSize; }
    uint32_t GetClusterSize() const { return m_Geometry.ClusterSize; }
    uint32_t GetFileRecordSize() const { return m_Geometry.FileRecordSize; }
    uint32_t GetIndexBlockSize() const { return m_Geometry.IndexBlockSize; }
    uint64_t GetMFTOffset() const { return m_MFTAddr; }
    uint64_t GetTotalClusters() const { return m_Geometry.TotalClusters; }
    int GetDescriptor() const { return m_hVolume; }
    const CAttrBase* GetMFTData() const { return m_MFTData; }
    const std::string& GetDevicePath() const { return m_DevicePath; }

private:
    std::string m_DevicePath;
    std::wstring m_RootPath;
    NTFSBootGeometry m_Geometry;
    uint64_t m_MFTAddr = 0;
    int m_hVolume = -1;
    bool m_bVersion3 = false;
    uint16_t m_NTFSVersion = 0;
    std::unique_ptr<CFileRecord> m_MFTRecord;
    const CAttrBase* m_MFTData = nullptr;
};
