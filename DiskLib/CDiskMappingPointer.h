// A windowed, sector-aligned reader over a read-only descriptor: the deep scan sweeps a medium
// with it window by window, and the file-type handlers look at the bytes of one hit through it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

class CDiskMappingPointer {
public:
    // The largest window; window size 0 at construction selects it.
    static constexpr int64_t kMaxWindowSize = 65536000;

    // Reads the first window at startOffset rounded down to sectorSize (plus extraOffset when it
    // is positive). The descriptor is not owned: the caller closes it after this object goes.
    CDiskMappingPointer(int fd, int64_t startOffset, int64_t windowSize, uint32_t sectorSize, int64_t endOffset,
                        int64_t extraOffset);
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
    // Large windows are mapped in huge pages where the system allows (far fewer page faults
    // while the first windows are read); small ones come from the heap.
    struct FreeDeleter {
        size_t bytes = 0;
        void operator()(unsigned char* p) const;
    };

    // Reads one window at offset into m_Buffer, zero-filling past the bytes actually read.
    void readWindow(int64_t offset);
    int64_t alignDown(int64_t v) const;

    std::unique_ptr<unsigned char, FreeDeleter> m_Allocation;
};
