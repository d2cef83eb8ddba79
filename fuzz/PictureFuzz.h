// Runs one file-type handler over fuzz input laid out as a small medium (in memory), with the hit
// at its first byte and a reader window small enough that analyses cross windows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "DiskLib/CDiskMappingPointer.h"
#include "file_support/common/CFileSupport.h"
#include "platform/RawDevice.h"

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

// Analyses the input as a hit of handler through a reader of the given kind; answers the
// accepted size, or -1.
inline int64_t analyseWith(CFileSupport& handler, int fd, const uint8_t* data, size_t size,
                           CDiskMappingPointer::Reading reading)
{
    CDiskMappingPointer reader(fd, 0, kWindow, 512, 0, 0, reading);
    if (!reader.MoveTo(0))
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
inline int64_t analyse(CFileSupport& handler, const uint8_t* data, size_t size)
{
    const int fd = medium(data, size);
    const int64_t whole = analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::Window);
    if (analyseWith(handler, fd, data, size, CDiskMappingPointer::Reading::OnDemand) != whole)
        std::abort();
    return whole;
}

} // namespace fuzzsupport
