// A windowed, sector-aligned reader over a read-only descriptor: the deep scan sweeps a medium
// with it window by window, and the file-type handlers look at the bytes of one hit through it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class CDiskMappingPointer {
public:
    // The largest window; window size 0 at construction selects it.
    static constexpr int64_t kMaxWindowSize = 65536000;
    // What an on-demand reader reads at a time, and what it keeps of its buffer's pages when a
    // load moves it elsewhere (the rest goes back to the system, so a reader that once followed a
    // large file does not hold its pages for the rest of a scan).
    static constexpr int64_t kDemandGranule = 131072;
    static constexpr int64_t kDemandKeptBytes = int64_t(8) << 20;

    // How a reader gets its bytes. Window reads the whole window at every load, as a sweep does.
    // OnDemand reads nothing at a load: the bytes of the window are read when they are asked for
    // (Fill, which viewedBytes and ReaderCursor call), a granule at a time, so a handler that
    // looks at a few kilobytes of a hit reads a few kilobytes; it loads at every MoveTo. After
    // every move both guarantee the same bytes (Available from the viewed one).
    enum class Reading { Window, OnDemand };

    // Reads the first window at startOffset rounded down to sectorSize (plus extraOffset when it
    // is positive); an on-demand reader reads nothing yet. The descriptor is not owned: the
    // caller closes it after this object goes.
    CDiskMappingPointer(int fd, int64_t startOffset, int64_t windowSize, uint32_t sectorSize, int64_t endOffset,
                        int64_t extraOffset, Reading reading = Reading::Window);
    // A copy of the current window on the same descriptor, without a device read.
    CDiskMappingPointer(const CDiskMappingPointer& other);
    CDiskMappingPointer& operator=(const CDiskMappingPointer&) = delete;
    virtual ~CDiskMappingPointer();

    // Views absolute offset t. False, without a read, when t lies past the disk size. Inside the
    // first half of the loaded window only the position moves; otherwise the window is reloaded
    // at t rounded down to the sector size. Afterwards Available() >= half a window.
    bool MoveTo(int64_t t);
    // Moves to saved window start + saved position + d. False, doing nothing, when that is still
    // in the first half of the saved window and the window has not moved since saving.
    bool SeekFromSaved(int64_t d);
    // Brings back the saved window start, position and mark (reading the saved window again when
    // the window moved); answers the window start.
    int64_t RestoreSaved();
    // Bytes viewable from the position (never below 0), and the same for the saved triple.
    int64_t Available() const;
    int64_t SavedAvailable() const;
    // Advances a sweep by one window into the other half of the allocation; position and mark
    // stay, so the sweep views the same in-window offset of each window.
    void NextWindow();
    // Makes the window's bytes m_Buffer[pos, pos + len) present and answers how many bytes from
    // pos are present: at least len unless the buffer ends first (a window reader has read them
    // all at its load). Const because it only brings in what the window holds anyway.
    int64_t Fill(int64_t pos, int64_t len) const;

    // Callers use these fields directly: they read m_Buffer + m_Position (Available() bytes),
    // m_WindowStart, m_WindowSize, m_DiskSize, m_EndLimit and m_Error, and before a look-ahead
    // copy (m_WindowStart, m_Position, m_Mark) into the m_Saved* triple. The rest is internal.
    int64_t m_EndLimit;    // last offset a sweep may reach, sector-aligned; 0 for no limit
    int64_t m_WindowSize;  // bytes per window
    int64_t m_StartOffset; // unaligned start given at construction; progress counts from it
    uint32_t m_SectorSize; // alignment of every window start
    int32_t m_Error;       // -1 when the first window could not be read
    unsigned char* m_Buffer; // the current window inside an allocation of 2 x m_WindowSize
    int64_t m_Position;    // viewed byte: absolute offset m_WindowStart + m_Position
    int64_t m_Mark;        // position after the last move; half a window is viewable from it
    int m_Fd;              // read-only, not owned
    int64_t m_DiskSize;    // bytes on the device or image file; 0 when it does not answer
    int64_t m_WindowStart; // absolute offset of m_Buffer[0]
    bool m_HalfToggle;     // the half the next NextWindow reads into: true for the second
    int64_t m_SavedWindowStart;
    int64_t m_SavedPosition;
    int64_t m_SavedMark;
    unsigned char* m_DoubleBufferBase; // start of the allocation; set here, never by callers

private:
    // Buffers are mapped pages (large sweep windows and every on-demand buffer) or heap memory.
    struct FreeDeleter {
        size_t bytes = 0;
        bool mappedPages = false;
        void operator()(unsigned char* p) const;
    };

    // Loads the window at m_WindowStart: reads it whole into m_Buffer, zero-filling past the bytes
    // actually read; an on-demand reader only forgets what it held.
    void readWindow();
    // Reads len bytes of the window from m_Buffer + at, zeros where the medium gives none.
    void readSpan(int64_t at, int64_t len) const;
    void forgetDemanded();
    bool demanded(int64_t granule) const { return (m_Present[size_t(granule >> 6)] >> (granule & 63)) & 1; }
    int64_t bufferBytes() const;
    int64_t alignDown(int64_t v) const;

    Reading m_Reading;
    int64_t m_Granule; // the demand granule, a whole number of sectors
    std::unique_ptr<unsigned char, FreeDeleter> m_Allocation;
    // On-demand readers: one bit per granule of the buffer that holds the window's bytes, and the
    // end of the furthest granule read since the pages were last given back.
    mutable std::vector<uint64_t> m_Present;
    mutable int64_t m_TouchedEnd = 0;
};
