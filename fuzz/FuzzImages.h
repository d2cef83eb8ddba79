// What the fuzz targets take from the committed images of testdata/images: the images themselves,
// the byte ranges that hold each file system's metadata, volumes whose metadata an input replaces,
// and the seeds that a target writes when VELMOR_FUZZ_SEEDS names a folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "platform/ByteView.h"
#include "platform/RawDevice.h"

namespace fuzzimages {

struct Range {
    uint64_t offset = 0;
    uint64_t length = 0;
};

// testdata/images/<name>.img.gz unpacked ($VELMOR_TESTDATA overrides the source tree's
// testdata); empty when it is not there.
inline const std::vector<uint8_t>& committed(const std::string& name)
{
    static std::map<std::string, std::vector<uint8_t>> cache;
    auto found = cache.find(name);
    if (found != cache.end())
        return found->second;
    std::vector<uint8_t>& out = cache[name];
    const char* dir = std::getenv("VELMOR_TESTDATA");
    const std::string path = std::string(dir ? dir : VELMOR_TESTDATA_DIR) + "/images/" + name + ".img.gz";
    if (gzFile in = gzopen(path.c_str(), "rb")) {
        std::vector<uint8_t> piece(1 << 20);
        int n;
        while ((n = gzread(in, piece.data(), static_cast<unsigned>(piece.size()))) > 0)
            out.insert(out.end(), piece.begin(), piece.begin() + n);
        gzclose(in);
    }
    return out;
}

// The pieces of image that ranges name, one after the other.
inline std::vector<uint8_t> gather(const std::vector<uint8_t>& image, const std::vector<Range>& ranges)
{
    std::vector<uint8_t> out;
    for (const Range& r : ranges)
        if (r.offset < image.size())
            out.insert(out.end(), image.begin() + long(r.offset),
                       image.begin() + long(std::min<uint64_t>(image.size(), r.offset + r.length)));
    return out;
}

// Up to the last non-zero byte of [offset, offset + length), in whole sectors.
inline Range usedPart(const std::vector<uint8_t>& image, uint64_t offset, uint64_t length)
{
    uint64_t end = std::min<uint64_t>(image.size(), offset + length);
    while (end > offset && image[end - 1] == 0)
        --end;
    return {offset, std::min<uint64_t>(length, (end - offset + 511) / 512 * 512)};
}

// FAT32 and FAT16: the folders (clusters that begin with "." and ".."; the FAT32 root cluster;
// the FAT16 fixed root directory).
inline std::vector<Range> fatFolders(const std::vector<uint8_t>& image, bool fat16)
{
    const platform::ByteView v(image.data(), image.size());
    const uint64_t bps = v.le16(11), spc = v.u8(13), reserved = v.le16(14), fats = v.u8(16);
    const uint64_t cluster = bps * spc;
    if (cluster == 0)
        return {};
    const uint64_t fatSize = (fat16 ? v.le16(22) : v.le32(36)) * bps;
    const uint64_t rootDir = reserved * bps + fats * fatSize;
    const uint64_t rootBytes = fat16 ? (uint64_t(v.le16(17)) * 32 + bps - 1) / bps * bps : 0;
    const uint64_t data = rootDir + rootBytes;
    std::vector<Range> out;
    if (fat16)
        out.push_back({rootDir, rootBytes});
    else
        out.push_back({data + (uint64_t(v.le32(44)) - 2) * cluster, cluster});
    for (uint64_t o = data; o + cluster <= image.size(); o += cluster)
        if (image[o] == '.' && image[o + 32] == '.' && image[o + 11] == 0x10)
            out.push_back({o, cluster});
    return out;
}

// The boot sector, the used part of the first FAT and the folders.
inline std::vector<Range> fatMetadata(const std::vector<uint8_t>& image, bool fat16)
{
    const platform::ByteView v(image.data(), image.size());
    const uint64_t bps = v.le16(11), reserved = v.le16(14);
    const uint64_t fatSize = (fat16 ? v.le16(22) : v.le32(36)) * bps;
    std::vector<Range> out = {{0, 512}, usedPart(image, reserved * bps, fatSize)};
    for (const Range& r : fatFolders(image, fat16))
        out.push_back(r);
    return out;
}

// NTFS: the file records of the table (contiguous on the committed images).
inline std::vector<Range> ntfsRecords(const std::vector<uint8_t>& image)
{
    const platform::ByteView v(image.data(), image.size());
    const uint64_t cluster = uint64_t(v.le16(11)) * v.u8(13);
    const uint64_t table = v.le64(48) * cluster;
    std::vector<Range> out;
    for (uint64_t o = table; o + 1024 <= image.size() && v.equals(o, "FILE", 4); o += 1024)
        out.push_back({o, 1024});
    return out;
}

// The boot sector and the table's records.
inline std::vector<Range> ntfsMetadata(const std::vector<uint8_t>& image)
{
    std::vector<Range> out = {{0, 512}};
    const std::vector<Range> records = ntfsRecords(image);
    if (!records.empty())
        out.push_back({records.front().offset, records.back().offset + 1024 - records.front().offset});
    return out;
}

// exFAT: the boot sector, the used part of the FAT, the first cluster of the allocation bitmap,
// the root folder and every cluster that begins with a file entry set.
inline std::vector<Range> exfatMetadata(const std::vector<uint8_t>& image)
{
    const platform::ByteView v(image.data(), image.size());
    const uint64_t sector = uint64_t(1) << std::min<uint8_t>(v.u8(108), 12);
    const uint64_t cluster = sector << std::min<uint8_t>(v.u8(109), 12);
    const uint64_t heap = uint64_t(v.le32(88)) * sector;
    const auto at = [&](uint64_t c) { return heap + (c - 2) * cluster; };
    std::vector<Range> out = {{0, 512}, usedPart(image, uint64_t(v.le32(80)) * sector, uint64_t(v.le32(84)) * sector)};
    const uint64_t root = at(v.le32(96));
    out.push_back({root, cluster});
    for (uint64_t e = root; e + 32 <= root + cluster; e += 32)
        if (v.u8(e) == 0x81)
            out.push_back({at(v.le32(e + 20)), cluster});
    for (uint64_t o = heap; o + cluster <= image.size(); o += cluster)
        if (o != root && (v.u8(o) == 0x85 || v.u8(o) == 0x05) && (v.u8(o + 32) & 0x7F) == 0x40)
            out.push_back({o, cluster});
    return out;
}

// NTFS: the INDX blocks of folder indexes (4096 bytes, on cluster boundaries).
inline std::vector<Range> ntfsIndexBlocks(const std::vector<uint8_t>& image)
{
    std::vector<Range> out;
    for (uint64_t o = 0; o + 4096 <= image.size(); o += 4096)
        if (std::equal(image.begin() + long(o), image.begin() + long(o) + 4, "INDX"))
            out.push_back({o, 4096});
    return out;
}

// Each attribute of a file record as stored (type, the attribute's bytes), up to the end mark.
inline void forEachAttribute(const std::vector<uint8_t>& image, const Range& record,
                             const std::function<void(uint32_t, platform::ByteView)>& visit)
{
    const platform::ByteView r = platform::ByteView(image.data(), image.size()).sub(record.offset, record.length);
    for (uint64_t at = r.le16(20); r.has(at, 8) && r.le32(at) != 0xFFFFFFFF;) {
        const uint32_t length = r.le32(at + 4);
        if (length < 16 || !r.has(at, length))
            break;
        visit(r.le32(at), r.sub(at, length));
        at += length;
    }
}

// The files of a deep-scan image (its manifest, "deepscan" unless named) whose manifest name
// ("/34304.gif") has extension ext ("" for all), each as its offset and size.
inline std::vector<Range> deepscanFiles(const std::string& ext, const std::string& manifest = "deepscan")
{
    const char* dir = std::getenv("VELMOR_TESTDATA");
    const std::string path = std::string(dir ? dir : VELMOR_TESTDATA_DIR) + "/images/" + manifest + ".manifest";
    std::vector<Range> out;
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return out;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        char state[16], crc[16], flags[64], name[256];
        unsigned long long size = 0, offset = 0;
        long long mtime = 0;
        if (std::sscanf(line, "%15s %llu %15s %lld %63s /%llu.%255s", state, &size, crc, &mtime, flags, &offset, name) ==
                7 &&
            (ext.empty() || ext == name))
            out.push_back({offset, size});
    }
    std::fclose(f);
    return out;
}

// A medium held in memory and reached under a device name.
class Medium {
public:
    Medium(const std::string& bsdName, const std::vector<uint8_t>& bytes) : m_fd(memfd_create(bsdName.c_str(), 0))
    {
        if (m_fd < 0 || !platform::pwriteFull(m_fd, bytes.data(), bytes.size(), 0))
            std::abort();
        platform::setDevicePathOverride(bsdName, "/proc/self/fd/" + std::to_string(m_fd));
    }
    void write(uint64_t offset, const uint8_t* data, size_t size) const
    {
        if (size && !platform::pwriteFull(m_fd, data, size, static_cast<int64_t>(offset)))
            std::abort();
    }

private:
    int m_fd;
};

// An image as the device of a scan, cut after its last range (with a margin), whose ranges an
// input replaces in order: input byte i lands on the i-th byte of the ranges, and what the input
// does not reach keeps the image's own bytes. Made from a committed image by name, or from bytes.
class OverlaidVolume {
public:
    using Ranges = std::function<std::vector<Range>(const std::vector<uint8_t>&)>;
    OverlaidVolume(const std::string& image, const std::string& bsdName, const Ranges& ranges)
        : OverlaidVolume(committed(image), bsdName, ranges)
    {
    }
    OverlaidVolume(std::vector<uint8_t> image, const std::string& bsdName, const Ranges& ranges)
        : m_image(std::move(image))
    {
        if (m_image.empty())
            std::abort(); // without its image the target would fuzz nothing
        m_ranges = ranges(m_image);
        uint64_t end = 0;
        for (const Range& r : m_ranges)
            end = std::max(end, r.offset + r.length);
        m_image.resize(std::min<uint64_t>(m_image.size(), ((end >> 20) + 2) << 20));
        m_pristine = gather(m_image, m_ranges);
        m_medium = std::make_unique<Medium>(bsdName, m_image);
    }

    // fix may mend the laid-out ranges (checksums) before they are written.
    void apply(const uint8_t* data, size_t size, const std::function<void(std::vector<uint8_t>&)>& fix = nullptr)
    {
        m_laid = m_pristine;
        std::copy(data, data + std::min(size, m_laid.size()), m_laid.begin());
        if (fix)
            fix(m_laid);
        size_t at = 0;
        for (const Range& r : m_ranges) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(r.length, m_laid.size() - at));
            m_medium->write(r.offset, m_laid.data() + at, n);
            at += n;
        }
    }
    // The ranges as the image has them: the seed.
    const std::vector<uint8_t>& pristine() const { return m_pristine; }
    const std::vector<uint8_t>& image() const { return m_image; }

private:
    std::vector<uint8_t> m_image;
    std::vector<Range> m_ranges;
    std::vector<uint8_t> m_pristine;
    std::vector<uint8_t> m_laid;
    std::unique_ptr<Medium> m_medium;
};

// The seeds of one target. Called from LLVMFuzzerInitialize: when VELMOR_FUZZ_SEEDS names a
// folder, make writes the seeds there through add, and the program ends.
class Seeds {
public:
    void add(const uint8_t* data, size_t size)
    {
        const std::string path = m_dir + "/seed-" + std::to_string(++m_count);
        if (FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
        }
    }
    void add(const std::vector<uint8_t>& bytes) { add(bytes.data(), bytes.size()); }
    void add(const std::vector<uint8_t>& image, const Range& r)
    {
        if (r.offset < image.size())
            add(image.data() + r.offset, static_cast<size_t>(std::min<uint64_t>(r.length, image.size() - r.offset)));
    }

    static int offer(const std::function<void(Seeds&)>& make)
    {
        const char* dir = std::getenv("VELMOR_FUZZ_SEEDS");
        if (!dir)
            return 0;
        Seeds seeds;
        seeds.m_dir = dir;
        make(seeds);
        std::printf("%zu seeds in %s\n", seeds.m_count, dir);
        std::exit(seeds.m_count ? 0 : 1);
    }

private:
    std::string m_dir;
    size_t m_count = 0;
};

} // namespace fuzzimages
