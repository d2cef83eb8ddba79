#include "DiskLib/CDiskMappingPointer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "platform/RawDevice.h"

namespace {

constexpr size_t kMappedFrom = size_t(8) << 20;

unsigned char* zeroedAllocation(int64_t bytes)
{
    const auto n = static_cast<size_t>(bytes);
    if (n >= kMappedFrom) {
        void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        ::madvise(m, n, MADV_HUGEPAGE); // advice only: without it the pages are small
        return static_cast<unsigned char*>(m);
    }
    void* p = std::calloc(n, 1);
    if (!p)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(p);
}

void logReadFailure(const char* prefix, ssize_t got, int err, int64_t offset)
{
    std::fprintf(stderr, "%s: %s (offset %lld)\n", prefix, got < 0 ? std::strerror(err) : "no bytes read",
                 static_cast<long long>(offset));
}

} // namespace

void CDiskMappingPointer::FreeDeleter::operator()(unsigned char* p) const
{
    if (bytes >= kMappedFrom)
        ::munmap(p, bytes);
    else
        std::free(p);
}

CDiskMappingPointer::CDiskMappingPointer(int fd, int64_t startOffset, int64_t windowSize, uint32_t sectorSize,
                                         int64_t endOffset, int64_t extraOffset)
    : m_EndLimit(0),
      m_WindowSize(windowSize > 0 ? windowSize : kMaxWindowSize),
      m_StartOffset(startOffset),
      // A sector size of 0 would divide by zero in every alignment.
      m_SectorSize(sectorSize ? sectorSize : 512),
      m_Error(0),
      m_Buffer(nullptr),
      m_Position(0),
      m_Mark(0),
      m_Fd(fd),
      m_DiskSize(0),
      m_WindowStart(0),
      m_HalfToggle(true),
      m_SavedWindowStart(0),
      m_SavedPosition(0),
      m_SavedMark(0),
      m_DoubleBufferBase(nullptr),
      m_Allocation(zeroedAllocation(2 * m_WindowSize), FreeDeleter{static_cast<size_t>(2 * m_WindowSize)})
{
    m_Buffer = m_Allocation.get();
    m_DoubleBufferBase = m_Allocation.get();
    m_EndLimit = alignDown(endOffset);
    const int64_t alignedStart = alignDown(startOffset);
    m_WindowStart = alignedStart + (extraOffset > 0 ? extraOffset : 0);
    m_Position = startOffset - alignedStart;

    platform::Geometry geometry;
    if (platform::deviceGeometry(fd, geometry))
        m_DiskSize = static_cast<int64_t>(geometry.byteSize);

    const ssize_t got = platform::preadFull(fd, m_Buffer, static_cast<size_t>(m_WindowSize), m_WindowStart);
    if (got <= 0) {
        // One retry with the largest window's read, filling both halves as far as it reaches.
        const int64_t retryLen = std::min(2 * m_WindowSize, kMaxWindowSize);
        const ssize_t again = platform::preadFull(fd, m_Buffer, static_cast<size_t>(retryLen), m_WindowStart);
        if (again < 0) {
            logReadFailure("【日志】[read] 磁盘数据读取失败！", again, errno, m_WindowStart);
            m_Error = -1;
            std::memset(m_Buffer, 0, static_cast<size_t>(2 * m_WindowSize));
        } else {
            std::memset(m_Buffer + again, 0, static_cast<size_t>(2 * m_WindowSize - again));
        }
    } else if (got < m_WindowSize) {
        std::memset(m_Buffer + got, 0, static_cast<size_t>(m_WindowSize - got));
    }

    m_SavedWindowStart = m_WindowStart;
    m_SavedPosition = m_Position;
    m_SavedMark = 0;
}

CDiskMappingPointer::CDiskMappingPointer(const CDiskMappingPointer& other)
    : m_EndLimit(other.m_EndLimit),
      m_WindowSize(other.m_WindowSize),
      m_StartOffset(other.m_StartOffset),
      m_SectorSize(other.m_SectorSize),
      m_Error(other.m_Error),
      m_Buffer(nullptr),
      m_Position(other.m_Position),
      m_Mark(other.m_Mark),
      m_Fd(other.m_Fd),
      m_DiskSize(other.m_DiskSize),
      m_WindowStart(other.m_WindowStart),
      m_HalfToggle(other.m_HalfToggle),
      m_SavedWindowStart(other.m_SavedWindowStart),
      m_SavedPosition(other.m_SavedPosition),
      m_SavedMark(other.m_SavedMark),
      m_DoubleBufferBase(nullptr),
      m_Allocation(zeroedAllocation(2 * m_WindowSize), FreeDeleter{static_cast<size_t>(2 * m_WindowSize)})
{
    m_Buffer = m_Allocation.get();
    m_DoubleBufferBase = m_Allocation.get();
    std::memcpy(m_Buffer, other.m_Buffer, static_cast<size_t>(m_WindowSize));
}

CDiskMappingPointer::~CDiskMappingPointer() = default;

int64_t CDiskMappingPointer::alignDown(int64_t v) const
{
    const int64_t s = m_SectorSize;
    int64_t q = v / s;
    if (v % s != 0 && v < 0)
        --q;
    return q * s;
}

void CDiskMappingPointer::readWindow(int64_t offset)
{
    ssize_t got = platform::preadFull(m_Fd, m_Buffer, static_cast<size_t>(m_WindowSize), offset);
    if (got <= 0)
        logReadFailure("open", got, errno, offset);
    // Bytes past the end of the medium or a failed read read as zeros, never as the last window's.
    const int64_t kept = got > 0 ? got : 0;
    if (kept < m_WindowSize)
        std::memset(m_Buffer + kept, 0, static_cast<size_t>(m_WindowSize - kept));
}

bool CDiskMappingPointer::MoveTo(int64_t t)
{
    if (t > m_DiskSize) {
        m_Position = t - m_WindowStart;
        return false;
    }
    const int64_t a = alignDown(t);
    const int64_t half = m_WindowSize / 2;
    if (m_WindowStart <= a && a <= m_WindowStart + half - m_SectorSize && m_Position < half) {
        m_Position = t - m_WindowStart;
    } else {
        m_WindowStart = a;
        m_Position = t - a;
        readWindow(a);
    }
    m_Mark = m_Position;
    return true;
}

bool CDiskMappingPointer::SeekFromSaved(int64_t d)
{
    if (m_SavedPosition + d < m_WindowSize / 2 && m_WindowStart == m_SavedWindowStart)
        return false;
    return MoveTo(m_SavedWindowStart + m_SavedPosition + d);
}

int64_t CDiskMappingPointer::RestoreSaved()
{
    if (m_WindowStart != m_SavedWindowStart)
        readWindow(m_SavedWindowStart);
    m_WindowStart = m_SavedWindowStart;
    m_Position = m_SavedPosition;
    m_Mark = m_SavedMark;
    return m_WindowStart;
}

int64_t CDiskMappingPointer::Available() const
{
    return std::max<int64_t>(0, m_Mark + m_WindowSize / 2 - m_Position);
}

int64_t CDiskMappingPointer::SavedAvailable() const
{
    return std::max<int64_t>(0, m_SavedMark + m_WindowSize / 2 - m_SavedPosition);
}

void CDiskMappingPointer::NextWindow()
{
    m_Buffer = m_Allocation.get() + (m_HalfToggle ? m_WindowSize : 0);
    m_WindowStart += m_WindowSize;
    readWindow(m_WindowStart);
    m_HalfToggle = !m_HalfToggle;
}
