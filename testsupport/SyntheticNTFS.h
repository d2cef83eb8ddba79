// A small NTFS 3.1 volume written record by record into a file, for tests that need records no
// formatting tool makes (damaged ones, cycles) and for the scan benchmark's large tables.
// Header-only so that the benchmarks can use it without the test libraries.
#pragma once

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace testsupport {

struct SyntheticRun {
    int64_t lcn = -1; // -1: sparse
    uint64_t clusters = 0;
};

// One file record before its update-sequence protection.
struct SyntheticRecord {
    uint64_t number = 16;
    uint16_t sequence = 1;
    bool inUse = false;
    bool directory = false;
    uint64_t parent = 5;
    uint16_t parentSequence = 5;
    std::wstring name = L"file.txt";
    uint8_t nameSpace = 1;
    int64_t mtime = 1577836800; // seconds since 1970
    uint32_t fileAttributes = 0;
    bool hasData = true;
    bool nonResident = false;
    std::vector<uint8_t> residentData;
    std::vector<SyntheticRun> runs;
    uint64_t dataSize = 0;
    uint64_t initializedSize = ~uint64_t(0); // all ones: the data size
    std::vector<uint8_t> rawRunList;         // used instead of runs when not empty
    // Filled by build(): where each attribute starts in the record.
    mutable std::vector<size_t> attributeOffsets;
};

class SyntheticNTFS {
public:
    static constexpr uint32_t kSector = 512;
    static constexpr uint32_t kCluster = 4096;
    static constexpr uint32_t kRecord = 1024;
    static constexpr uint64_t kMftCluster = 4;

    // A volume with room for records file records and dataClusters clusters of file data.
    SyntheticNTFS(const std::string& path, uint64_t records, uint64_t dataClusters)
    {
        m_MftClusters = (records * kRecord + kCluster - 1) / kCluster;
        m_BitmapLcn = kMftCluster + m_MftClusters;
        m_TotalClusters = m_BitmapLcn + 1 + dataClusters + 1;
        m_BitmapClusters = (m_TotalClusters / 8 + kCluster) / kCluster;
        m_TotalClusters += m_BitmapClusters;
        m_DataLcn = m_BitmapLcn + m_BitmapClusters;
        m_Fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (m_Fd < 0)
            return;
        if (::ftruncate(m_Fd, static_cast<off_t>(m_TotalClusters * kCluster)) != 0)
            return;
        writeBoot();
        markUsed(0, m_DataLcn);
        SyntheticRecord mft;
        mft.number = 0;
        mft.inUse = true;
        mft.parent = 5;
        mft.name = L"$MFT";
        mft.nonResident = true;
        mft.runs = {{int64_t(kMftCluster), m_MftClusters}};
        mft.dataSize = records * kRecord;
        put(mft);
        SyntheticRecord volume;
        volume.number = 3;
        volume.inUse = true;
        volume.name = L"$Volume";
        volume.hasData = false;
        put(volume, true);
        SyntheticRecord root;
        root.number = 5;
        root.inUse = true;
        root.directory = true;
        root.name = L".";
        root.hasData = false;
        put(root);
        SyntheticRecord bitmap;
        bitmap.number = 6;
        bitmap.inUse = true;
        bitmap.name = L"$Bitmap";
        bitmap.nonResident = true;
        bitmap.runs = {{int64_t(m_BitmapLcn), m_BitmapClusters}};
        bitmap.dataSize = (m_TotalClusters + 7) / 8;
        put(bitmap);
        m_Ok = true;
    }
    ~SyntheticNTFS()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    SyntheticNTFS(const SyntheticNTFS&) = delete;
    SyntheticNTFS& operator=(const SyntheticNTFS&) = delete;

    bool ok() const { return m_Ok; }
    uint64_t dataLcn() const { return m_DataLcn; }
    uint64_t totalClusters() const { return m_TotalClusters; }
    uint64_t recordOffset(uint64_t n) const { return kMftCluster * kCluster + n * kRecord; }

    // The record with its update-sequence protection applied.
    static std::vector<uint8_t> build(const SyntheticRecord& r, bool volumeInformation = false)
    {
        std::vector<uint8_t> rec(kRecord, 0);
        std::memcpy(rec.data(), "FILE", 4);
        put16(rec, 4, 48);
        put16(rec, 6, kRecord / kSector + 1);
        put16(rec, 16, r.sequence);
        put16(rec, 18, 1);
        put16(rec, 20, 56);
        put16(rec, 22, (r.inUse ? 1 : 0) | (r.directory ? 2 : 0));
        put32(rec, 28, kRecord);
        put32(rec, 44, static_cast<uint32_t>(r.number));
        size_t pos = 56;
        r.attributeOffsets.clear();
        auto resident = [&](uint32_t type, const std::vector<uint8_t>& value) {
            const size_t length = align8(24 + value.size());
            r.attributeOffsets.push_back(pos);
            put32(rec, pos, type);
            put32(rec, pos + 4, static_cast<uint32_t>(length));
            put16(rec, pos + 10, 24);
            put32(rec, pos + 16, static_cast<uint32_t>(value.size()));
            put16(rec, pos + 20, 24);
            if (!value.empty())
                std::memcpy(rec.data() + pos + 24, value.data(), value.size());
            pos += length;
        };
        const uint64_t ntTime = uint64_t(r.mtime) * 10000000ULL + 116444736000000000ULL;
        std::vector<uint8_t> info(72, 0);
        for (int i = 0; i < 4; ++i)
            put64(info, 8 * i, ntTime);
        put32(info, 32, r.fileAttributes);
        resident(0x10, info);
        std::vector<uint16_t> units;
        for (wchar_t c : r.name) {
            if (uint32_t(c) >= 0x10000) {
                units.push_back(static_cast<uint16_t>(0xD800 + ((uint32_t(c) - 0x10000) >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + ((uint32_t(c) - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<uint16_t>(c));
            }
        }
        std::vector<uint8_t> name(66 + 2 * units.size(), 0);
        put64(name, 0, (r.parent & 0xFFFFFFFFFFFFULL) | uint64_t(r.parentSequence) << 48);
        for (int i = 0; i < 4; ++i)
            put64(name, 8 + 8 * i, ntTime);
        put32(name, 56, r.directory ? 0x10000000 : 0);
        name[64] = static_cast<uint8_t>(units.size());
        name[65] = r.nameSpace;
        for (size_t i = 0; i < units.size(); ++i)
            put16(name, 66 + 2 * i, units[i]);
        resident(0x30, name);
        if (volumeInformation) {
            std::vector<uint8_t> vi(12, 0);
            vi[8] = 3;
            vi[9] = 1;
            resident(0x70, vi);
        }
        if (r.hasData && !r.nonResident)
            resident(0x80, r.residentData);
        if (r.hasData && r.nonResident) {
            std::vector<uint8_t> runs = r.rawRunList.empty() ? encodeRuns(r.runs) : r.rawRunList;
            uint64_t clusters = 0;
            for (const auto& run : r.runs)
                clusters += run.clusters;
            const size_t length = align8(64 + runs.size());
            r.attributeOffsets.push_back(pos);
            put32(rec, pos, 0x80);
            put32(rec, pos + 4, static_cast<uint32_t>(length));
            rec[pos + 8] = 1;
            put16(rec, pos + 10, 64);
            put64(rec, pos + 16, 0);
            put64(rec, pos + 24, clusters ? clusters - 1 : ~uint64_t(0));
            put16(rec, pos + 32, 64);
            put64(rec, pos + 40, clusters * kCluster);
            put64(rec, pos + 48, r.dataSize);
            put64(rec, pos + 56, r.initializedSize == ~uint64_t(0) ? r.dataSize : r.initializedSize);
            std::memcpy(rec.data() + pos + 64, runs.data(), runs.size());
            pos += length;
        }
        put32(rec, pos, 0xFFFFFFFF);
        pos += 8;
        put32(rec, 24, static_cast<uint32_t>(pos));
        protect(rec);
        return rec;
    }

    // Applies the update-sequence protection (number 1) to an unprotected record.
    static void protect(std::vector<uint8_t>& rec)
    {
        const uint16_t usn = 1;
        put16(rec, 48, usn);
        for (size_t i = 1; i <= rec.size() / kSector; ++i) {
            std::memcpy(rec.data() + 48 + 2 * i, rec.data() + i * kSector - 2, 2);
            put16(rec, i * kSector - 2, usn);
        }
    }

    bool put(const SyntheticRecord& r, bool volumeInformation = false)
    {
        return writeRaw(r.number, build(r, volumeInformation));
    }
    bool writeRaw(uint64_t n, const std::vector<uint8_t>& rec) const
    {
        return ::pwrite(m_Fd, rec.data(), rec.size(), static_cast<off_t>(recordOffset(n))) ==
               static_cast<ssize_t>(rec.size());
    }
    bool writeClusters(uint64_t lcn, const std::vector<uint8_t>& bytes) const
    {
        return ::pwrite(m_Fd, bytes.data(), bytes.size(), static_cast<off_t>(lcn * kCluster)) ==
               static_cast<ssize_t>(bytes.size());
    }
    void markUsed(uint64_t lcn, uint64_t count) const
    {
        for (uint64_t c = lcn; c < lcn + count; ++c) {
            const off_t at = static_cast<off_t>(m_BitmapLcn * kCluster + c / 8);
            uint8_t byte = 0;
            if (::pread(m_Fd, &byte, 1, at) != 1)
                return;
            byte |= uint8_t(1u << (c % 8));
            if (::pwrite(m_Fd, &byte, 1, at) != 1)
                return;
        }
    }

    static std::vector<uint8_t> encodeRuns(const std::vector<SyntheticRun>& runs)
    {
        std::vector<uint8_t> out;
        int64_t previous = 0;
        for (const auto& run : runs) {
            const unsigned countBytes = bytesFor(run.clusters, false);
            unsigned offsetBytes = 0;
            int64_t delta = 0;
            if (run.lcn >= 0) {
                delta = run.lcn - previous;
                offsetBytes = bytesFor(static_cast<uint64_t>(delta), true);
                previous = run.lcn;
            }
            out.push_back(static_cast<uint8_t>(offsetBytes << 4 | countBytes));
            for (unsigned i = 0; i < countBytes; ++i)
                out.push_back(static_cast<uint8_t>(run.clusters >> (8 * i)));
            for (unsigned i = 0; i < offsetBytes; ++i)
                out.push_back(static_cast<uint8_t>(uint64_t(delta) >> (8 * i)));
        }
        out.push_back(0);
        return out;
    }

private:
    static size_t align8(size_t v) { return (v + 7) & ~size_t(7); }
    static void put16(std::vector<uint8_t>& b, size_t o, uint16_t v) { for (int i = 0; i < 2; ++i) b[o + i] = uint8_t(v >> (8 * i)); }
    static void put32(std::vector<uint8_t>& b, size_t o, uint32_t v) { for (int i = 0; i < 4; ++i) b[o + i] = uint8_t(v >> (8 * i)); }
    static void put64(std::vector<uint8_t>& b, size_t o, uint64_t v) { for (int i = 0; i < 8; ++i) b[o + i] = uint8_t(v >> (8 * i)); }
    // Smallest little-endian width holding v (as a signed value when asked).
    static unsigned bytesFor(uint64_t v, bool isSigned)
    {
        for (unsigned n = 1; n < 8; ++n) {
            if (!isSigned && v >> (8 * n) == 0)
                return n;
            if (isSigned) {
                const int64_t s = static_cast<int64_t>(v);
                const int64_t lo = -(int64_t(1) << (8 * n - 1)), hi = (int64_t(1) << (8 * n - 1)) - 1;
                if (s >= lo && s <= hi)
                    return n;
            }
        }
        return 8;
    }

    void writeBoot() const
    {
        std::vector<uint8_t> boot(kSector, 0);
        boot[0] = 0xEB;
        boot[1] = 0x52;
        boot[2] = 0x90;
        std::memcpy(boot.data() + 3, "NTFS    ", 8);
        put16(boot, 11, kSector);
        boot[13] = kCluster / kSector;
        put64(boot, 40, m_TotalClusters * (kCluster / kSector) - 1);
        put64(boot, 48, kMftCluster);
        put64(boot, 56, kMftCluster);
        boot[64] = 0xF6; // 2^10-byte records
        boot[68] = 1;    // one-cluster index blocks
        boot[510] = 0x55;
        boot[511] = 0xAA;
        (void)::pwrite(m_Fd, boot.data(), boot.size(), 0);
    }

    int m_Fd = -1;
    bool m_Ok = false;
    uint64_t m_MftClusters = 0;
    uint64_t m_BitmapLcn = 0;
    uint64_t m_BitmapClusters = 0;
    uint64_t m_DataLcn = 0;
    uint64_t m_TotalClusters = 0;
};

} // namespace testsupport
