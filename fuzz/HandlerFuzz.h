// Runs one file-type handler over fuzz input laid out as a small medium (in memory), with the hit
// at its first byte and a reader window small enough that analyses cross windows; and its
// previews, from the medium and from the bytes in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/common/CFileSupport.h"
#include "platform/RawDevice.h"
#include "FuzzImages.h"

namespace fuzzsupport {

constexpr int64_t kWindow = 64 * 1024;

// A medium holding the input; the descriptor is reused across inputs.
inline int medium(const uint8_t* data, size_t size)
{
    static int fd = memfd_create("fuzz-medium", 0);
    if (fd < 0 || ftruncate(fd, 0) != 0 || !platform::pwriteFull(fd, data, size, 0))
        std::abort();
    return fd;
}

// Analyses the input as a hit of handler at offset hit, through a reader of the given kind;
// answers the accepted size, or -1.
inline int64_t analyseWith(CFileSupport& handler, int fd, const uint8_t* data, size_t size,
                           CDiskMappingPointer::Reading reading, int64_t window, int64_t hit)
{
    CDiskMappingPointer reader(fd, 0, window, 512, 0, 0, reading);
    if (!reader.MoveTo(hit))
        return -1;
    SUPERREC_FILEINFO info{};
    info.cbSize = 80;
    const platform::ByteView head(data, size);
    (void)handler.CheckHeader(head);
    (void)handler.GetSizeFromHeader(head);
    if (!handler.AnalyseFile(reader, info))
        return -1;
    if (info.szExtName[20] != 0)
        std::abort(); // the extension must stay terminated
    if (!(info.uFlags & SUPERREC_FILEINFO::FlagValid) || !info.bValid)
        return -1;
    if ((info.uFlags & SUPERREC_FILEINFO::FlagSize) && info.llFileSize < 0)
        std::abort();
    return info.llFileSize;
}

// The same through a window reader and an on-demand reader, which must agree.
inline int64_t analyse(CFileSupport& handler, const uint8_t* data, size_t size, int64_t window = kWindow,
                       int64_t hit = 0)
{
    const int fd = medium(data, size);
    const int64_t whole = analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::Window, window, hit);
    if (analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::OnDemand, window, hit) != whole)
        std::abort();
    return whole;
}

// Both previews of the input: from the medium through a reader at its first byte, and from the
// bytes in memory.
inline void previews(CFileSupport& handler, const uint8_t* data, size_t size, const char* ext = nullptr)
{
    if (ext)
        std::strncpy(handler.m_szExtName, ext, sizeof handler.m_szExtName - 1);
    const int fd = medium(data, size);
    CDiskMappingPointer reader(fd, 0, kWindow, 512, 0, 0);
    std::vector<uint8_t> out;
    (void)handler.GetPreviewFromDisk(reader, size, out);
    (void)handler.GetPreviewFromBuffer(platform::ByteView(data, size), out);
}

// Seeds for a handler's target: the samples of the deep-scan test image of its formats, at most
// 256 KiB of each.
inline int offerSamples(std::initializer_list<const char*> exts)
{
    return fuzzimages::Seeds::offer([exts](fuzzimages::Seeds& seeds) {
        const std::vector<uint8_t>& image = fuzzimages::committed("deepscan_types");
        for (const char* ext : exts)
            for (const fuzzimages::Range& f : fuzzimages::deepscanFiles(ext, "deepscan_types"))
                seeds.add(image, {f.offset, std::min<uint64_t>(f.length, 256 << 10)});
    });
}

} // namespace fuzzsupport
