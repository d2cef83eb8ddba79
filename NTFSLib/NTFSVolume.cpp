#include "NTFSLib/NTFSVolume.h"

#include <cstdio>
#include <unistd.h>

#include "DiskLib/TextConversions.h"
#include "NTFSLib/FileRecord.h"
#include "platform/RawDevice.h"

namespace {
constexpr size_t kBootSectorSize = 512;
constexpr uint32_t kMaxClusterSize = 2u << 20;
constexpr uint32_t kMinRecordSize = 512;
constexpr uint32_t kMaxRecordSize = 65536;

bool isPowerOfTwo(uint64_t v)
{
    return v && (v & (v - 1)) == 0;
}

// Clusters per record or index block: n clusters, or 2^-n bytes for a negative n.
uint64_t sizeFromClusters(int8_t value, uint32_t clusterSize)
{
    if (value > 0)
        return uint64_t(value) * clusterSize;
    const unsigned shift = static_cast<unsigned>(-int(value));
    return shift < 32 ? uint64_t(1) << shift : 0;
}
} // namespace

bool ParseNTFSBootSector(platform::ByteView boot, NTFSBootGeometry& out)
{
    out = NTFSBootGeometry();
    if (!boot.has(0, kBootSectorSize) || !boot.equals(3, "NTFS    ", 8))
        return false;
    const uint16_t sectorSize = boot.le16(11);
    if (!isPowerOfTwo(sectorSize) || sectorSize < 256 || sectorSize > 4096)
        return false;
    // Values above 0x80 give the count as a power of two, for clusters of 128 KiB and more.
    const uint8_t spcByte = boot.u8(13);
    uint64_t sectorsPerCluster = spcByte;
    if (spcByte > 0x80) {
        const unsigned shift = 256 - spcByte;
        sectorsPerCluster = shift < 32 ? uint64_t(1) << shift : 0;
    }
    if (!isPowerOfTwo(sectorsPerCluster) || sectorsPerCluster * sectorSize > kMaxClusterSize)
        return false;
    const uint32_t clusterSize = static_cast<uint32_t>(sectorsPerCluster * sectorSize);
    const uint64_t recordSize = sizeFromClusters(static_cast<int8_t>(boot.u8(64)), clusterSize);
    const uint64_t indexSize = sizeFromClusters(static_cast<int8_t>(boot.u8(68)), clusterSize);
    for (uint64_t size : {recordSize, indexSize})
        if (!isPowerOfTwo(size) || size < kMinRecordSize || size > kMaxRecordSize)
            return false;
    const uint64_t totalClusters = boot.le64(40) / sectorsPerCluster;
    const uint64_t mftCluster = boot.le64(48);
    if (totalClusters == 0 || totalClusters > uint64_t(INT64_MAX) / clusterSize || mftCluster >= totalClusters)
        return false;
    out.SectorSize = sectorSize;
    out.ClusterSize = clusterSize;
    out.FileRecordSize = static_cast<uint32_t>(recordSize);
    out.IndexBlockSize = static_cast<uint32_t>(indexSize);
    out.MFTCluster = mftCluster;
    out.TotalClusters = totalClusters;
    return true;
}

CNTFSVolume::CNTFSVolume(const std::string& bsdName, const std::wstring& rootPath) : m_RootPath(rootPath)
{
    if (!OpenVolume(bsdName))
        return;
    CFileRecord volumeRecord(this);
    volumeRecord.SetAttrMask(MASK_VOLUME_INFO);
    if (volumeRecord.LoadRecord(MFT_IDX_VOLUME)) {
        volumeRecord.ParseAttrs();
        if (const auto* info = static_cast<const CAttr_VolInfo*>(volumeRecord.getAttr(ATTR_TYPE_VOLUME_INFORMATION)))
            m_NTFSVersion = static_cast<uint16_t>(info->GetMajorVersion() << 8 | info->GetMinorVersion());
    }
    if (m_NTFSVersion < 0x300)
        return;
    m_bVersion3 = true;
    m_MFTRecord = std::make_unique<CFileRecord>(this);
    m_MFTRecord->SetAttrMask(MASK_DATA);
    if (m_MFTRecord->LoadRecord(MFT_IDX_MFT)) {
        // A damaged parse may leave a partial list; only a whole parse gives a trustworthy table.
        if (m_MFTRecord->ParseAttrs())
            m_MFTData = m_MFTRecord->FindDataAttribute();
        if (!m_MFTData || !m_MFTData->IsNonResident() || !m_MFTData->HasValidRuns())
            m_MFTData = nullptr;
        if (!m_MFTData)
            m_MFTRecord.reset();
    }
}

CNTFSVolume::~CNTFSVolume()
{
    m_MFTData = nullptr;
    m_MFTRecord.reset();
    if (m_hVolume >= 0)
        ::close(m_hVolume);
}

bool CNTFSVolume::OpenVolume(const std::string& bsdName)
{
    if (m_hVolume >= 0)
        return false;
    m_DevicePath = platform::devicePath(bsdName);
    m_hVolume = platform::openDeviceReadOnly(bsdName);
    if (m_hVolume < 0)
        return false;
    uint8_t boot[kBootSectorSize];
    const ssize_t got = platform::preadFull(m_hVolume, boot, sizeof boot, 0);
    NTFSBootGeometry geometry;
    if (got != static_cast<ssize_t>(sizeof boot) || !ParseNTFSBootSector(platform::ByteView(boot, sizeof boot), geometry)) {
        ::close(m_hVolume);
        m_hVolume = -1;
        return false;
    }
    // Runs are bounded by the medium too when it is smaller than the boot sector claims.
    platform::Geometry device;
    if (platform::deviceGeometry(m_hVolume, device) && device.byteSize > 0)
        geometry.TotalClusters = std::min<uint64_t>(geometry.TotalClusters, device.byteSize / geometry.ClusterSize);
    m_Geometry = geometry;
    m_MFTAddr = geometry.MFTCluster * geometry.ClusterSize;
    return true;
}

uint64_t CNTFSVolume::GetRecordCount() const
{
    if (!m_MFTData || m_Geometry.FileRecordSize == 0)
        return 0;
    const auto* mft = static_cast<const CAttrNonResident*>(m_MFTData);
    const uint64_t bytes = std::min(mft->QueryDataLength(), mft->CoveredBytes());
    return bytes / m_Geometry.FileRecordSize;
}

std::vector<uint8_t> CNTFSVolume::ReadRecordRaw(uint64_t n) const
{
    const uint32_t size = m_Geometry.FileRecordSize;
    if (m_hVolume < 0 || size == 0 || n >= (uint64_t(INT64_MAX) - m_MFTAddr) / size)
        return {};
    std::vector<uint8_t> record(size);
    size_t got = 0;
    if (!ReadBytes(m_MFTAddr + n * size + GetBaseOffset(), record.data(), size, &got) || got != size)
        return {};
    return record;
}

bool CNTFSVolume::ReadBytes(uint64_t offset, void* buffer, size_t length, size_t* actual) const
{
    if (m_hVolume < 0 || offset > uint64_t(INT64_MAX))
        return false;
    const ssize_t got = platform::preadFull(m_hVolume, buffer, length, static_cast<int64_t>(offset));
    if (got <= 0)
        return false;
    if (actual)
        *actual = static_cast<size_t>(got);
    return true;
}

int64_t CNTFSVolume::FindPathRecord(const std::wstring& path) const
{
    if (path.size() < m_RootPath.size())
        return -1;
    std::wstring rest = path.substr(m_RootPath.size(), kMaxPathComponent);
    if (rest.empty())
        return MFT_IDX_ROOT;
    CFileRecord record(this);
    record.SetAttrMask(MASK_INDEX);
    if (!record.LoadRecord(MFT_IDX_ROOT)) {
        std::printf("[Brelvast] Cannot read root directory of volume %s\n", WStringToNSString(path).c_str());
        return -1;
    }
    if (!record.ParseAttrs()) {
        std::printf("[Brelvast] Cannot parse attributes\n");
        return -1;
    }
    int64_t result = -1;
    const wchar_t* cursor = rest.c_str();
    wchar_t component[kMaxPathComponent + 1];
    while (*cursor) {
        if (NextPathComponent(cursor, component) == 0)
            break;
        const std::string text = WStringToNSString(component);
        CIndexEntry entry;
        if (!record.LookupIndexName(component, entry)) {
            std::printf("[Brelvast] Cannot find directory %s\n", text.c_str());
            return -1;
        }
        if (!entry.HasKey() || !entry.IsDirectory()) {
            std::printf("[Brelvast] %s is not a directory\n", text.c_str());
            return -1;
        }
        const uint64_t number = entry.GetFileReference() & kFileReferenceMask;
        if (!record.LoadRecord(number)) {
            std::printf("[Brelvast]Cannot read directory %s\n", text.c_str());
            return -1;
        }
        if (!record.ParseAttrs()) {
            std::printf("[Brelvast]Cannot parse attributes\n");
            return -1;
        }
        result = static_cast<int64_t>(number);
    }
    return result;
}
