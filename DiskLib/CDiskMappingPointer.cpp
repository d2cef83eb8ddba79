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
constexpr size_t kPage = 4096;

using Reading = CDiskMappingPointer::Reading;

// Large windows, and every on-demand buffer, are mapped: the pages cost nothing until they are
// touched, and an on-demand buffer can give its pages back. Sweep windows ask for huge pages
// (far fewer page faults); on-demand ones do not, as they touch only what is asked for.
bool mapped(size_t bytes, Reading reading) { return reading == Reading::OnDemand || bytes >= kMappedFrom; }

unsigned char* zeroedAllocation(size_t n, Reading reading)
{
    if (mapped(n, reading)) {
        void* m = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED)
            throw std::bad_alloc();
        if (reading == Reading::Window)
            ::madvise(m, n, MADV_HUGEPAGE); // advice only: without it the pages are small
        return static_cast<unsigned char*>(m);
    }
    void* p = std::calloc(n, 1);
    if (!p)
        throw std::bad_alloc();
    return static_cast<unsigned char*>(p);
}

// A sweep alternates between two halves; an on-demand reader never sweeps and needs one window.
size_t allocationBytes(int64_t window, Reading reading)
{
    return static_cast<size_t>(reading == Reading::OnDemand ? window : 2 * window);
}

void logReadFailure(const char* prefix, ssize_t got, int err, int64_t offset)
{
    std::fprintf(stderr, "%s: %s (offset %lld)\n", prefix, got < 0 ? std::strerror(err) : "no bytes read",
                 static_cast<long long>(offset));
}

} // namespace

void CDiskMappingPointer::FreeDeleter::operator()(unsigned char* p) const
{
    if (mappedPages)
        ::munmap(p, bytes);
    else
        std::free(p);
}

CDiskMappingPointer::CDiskMappingPointer(int fd, int64_t startOffset, int64_t windowSize, uint32_t sectorSize,
                                         int64_t endOffset, int64_t extraOffset, Reading reading)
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
      m_Reading(reading),
      m_Granule((std::max<int64_t>(kDemandGranule, m_SectorSize) + m_SectorSize - 1) / m_SectorSize * m_SectorSize),
      m_Allocation(zeroedAllocation(allocationBytes(m_WindowSize, reading), reading),
                   FreeDeleter{allocationBytes(m_WindowSize, reading),
                               mapped(allocationBytes(m_WindowSize, reading), reading)})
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

    m_SavedWindowStart = m_WindowStart;
    m_SavedPosition = m_Position;
    m_SavedMark = 0;
    if (m_Reading == Reading::OnDemand) {
        m_Present.assign(static_cast<size_t>((m_WindowSize + m_Granule - 1) / m_Granule + 63) / 64, 0);
        return;
    }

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
      m_Reading(other.m_Reading),
      m_Granule(other.m_Granule),
      m_Allocation(zeroedAllocation(allocationBytes(m_WindowSize, m_Reading), m_Reading),
                   FreeDeleter{allocationBytes(m_WindowSize, m_Reading),
                               mapped(allocationBytes(m_WindowSize, m_Reading), m_Reading)}),
      m_Present(other.m_Present)
{
    m_Buffer = m_Allocation.get();
    m_DoubleBufferBase = m_Allocation.get();
    if (m_Reading == Reading::Window) {
        std::memcpy(m_Buffer, other.m_Buffer, static_cast<size_t>(m_WindowSize));
        return;
    }
    // Only what the source has read is copied; the rest is read when asked for, as there.
    for (int64_t g = 0; g * m_Granule < m_WindowSize; ++g) {
        if (!demanded(g))
            continue;
        const int64_t at = g * m_Granule;
        std::memcpy(m_Buffer + at, other.m_Buffer + at, static_cast<size_t>(std::min(m_Granule, m_WindowSize - at)));
        m_TouchedEnd = std::min(at + m_Granule, m_WindowSize);
    }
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

int64_t CDiskMappingPointer::bufferBytes() const
{
    return static_cast<int64_t>(m_Allocation.get_deleter().bytes) - (m_Buffer - m_Allocation.get());
}

void CDiskMappingPointer::readSpan(int64_t at, int64_t len) const
{
    const ssize_t got = platform::preadFull(m_Fd, m_Buffer + at, static_cast<size_t>(len), m_WindowStart + at);
    // Nothing to read past the end of the medium is no failure.
    if (got < 0 || (got == 0 && m_WindowStart + at < m_DiskSize))
        logReadFailure("open", got, errno, m_WindowStart + at);
    // Bytes past the end of the medium or a failed read read as zeros, never as earlier bytes.
    const int64_t kept = got > 0 ? got : 0;
    if (kept < len)
        std::memset(m_Buffer + at + kept, 0, static_cast<size_t>(len - kept));
}

void CDiskMappingPointer::forgetDemanded()
{
    std::fill(m_Present.begin(), m_Present.end(), 0);
    if (m_TouchedEnd > kDemandKeptBytes) {
        const auto from = static_cast<size_t>(kDemandKeptBytes) / kPage * kPage;
        ::madvise(m_Buffer + from, static_cast<size_t>(m_TouchedEnd) - from, MADV_DONTNEED);
        m_TouchedEnd = static_cast<int64_t>(from);
    }
}

void CDiskMappingPointer::readWindow()
{
    if (m_Reading == Reading::OnDemand)
        forgetDemanded();
    else
        readSpan(0, m_WindowSize);
}

int64_t CDiskMappingPointer::Fill(int64_t pos, int64_t len) const
{
    const int64_t size = bufferBytes();
    if (pos < 0 || pos >= size)
        return 0;
    if (m_Reading == Reading::Window)
        return size - pos;
    const int64_t end = std::min(size, pos + std::max<int64_t>(len, 0));
    const int64_t granules = (size + m_Granule - 1) / m_Granule;
    for (int64_t g = pos / m_Granule; g * m_Granule < end;) {
        if (demanded(g)) {
            ++g;
            continue;
        }
        int64_t run = g + 1;
        while (run * m_Granule < end && !demanded(run))
            ++run;
        const int64_t from = g * m_Granule, to = std::min(run * m_Granule, size);
        readSpan(from, to - from);
        for (; g < run; ++g)
            m_Present[size_t(g >> 6)] |= uint64_t(1) << (g & 63);
        m_TouchedEnd = std::max(m_TouchedEnd, to);
    }
    // The present run from pos, a word of granules at a time (bits past the last granule are 0).
    int64_t g = pos / m_Granule;
    while (g < granules) {
        const uint64_t absent = ~m_Present[size_t(g >> 6)] >> (g & 63);
        if (absent) {
            g += __builtin_ctzll(absent);
            break;
        }
        g = (g | 63) + 1;
    }
    return std::min(g * m_Granule, size) - pos;
}

bool CDiskMappingPointer::MoveTo(int64_t t)
{
    if (t > m_DiskSize) {
        m_Position = t - m_WindowStart;
        return false;
    }
    const int64_t a = alignDown(t);
    const int64_t half = m_WindowSize / 2;
    // An on-demand reader loads at every move, as a load costs it no read: its view then starts
    // at the front of its buffer, and its pages are those of the bytes just looked at.
    if (m_Reading == Reading::Window && m_WindowStart <= a && a <= m_WindowStart + half - m_SectorSize &&
        m_Position < half) {
        m_Position = t - m_WindowStart;
    } else {
        m_WindowStart = a;
        m_Position = t - a;
        readWindow();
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
    if (m_WindowStart != m_SavedWindowStart) {
        m_WindowStart = m_SavedWindowStart;
        readWindow();
    }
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
    // An on-demand reader keeps one buffer: it holds no bytes across loads.
    if (m_Reading == Reading::Window)
        m_Buffer = m_Allocation.get() + (m_HalfToggle ? m_WindowSize : 0);
    m_WindowStart += m_WindowSize;
    readWindow();
    m_HalfToggle = !m_HalfToggle;
}
