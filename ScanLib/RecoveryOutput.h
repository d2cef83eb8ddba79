// The output side that every recovery writer shares: the file is created exclusively (an
// existing file is never touched), written piece by piece at the offset of the bytes written so
// far, progress is reported after each piece, and the descriptor is closed on every path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/RawDevice.h"
#include "ScanLib/ScanDelegates.h"

class RecoveryOutput {
public:
    // total and name are what progress reports carry (the file's size and its FileName).
    RecoveryOutput(RecoverFileDataSource* dataSource, uint64_t total, std::string name);

    // While a Target lives on a thread, every create() on that thread takes its path as one name
    // inside the target's folder (made with openat, a link in its place not followed), so a
    // caller that holds the output folder open can hand writers that take a path a safe place.
    // The target keeps the errno of the first failed create or write (ENOSPC: the disk is full).
    class Target {
    public:
        explicit Target(int folderFd);
        ~Target();
        Target(const Target&) = delete;
        Target& operator=(const Target&) = delete;
        int error() const { return m_error; }
        bool created() const { return m_created; }

    private:
        friend class RecoveryOutput;
        int m_folderFd;
        int m_error = 0;
        bool m_created = false;
        Target* m_previous;
    };

    // O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, mode 0666 before the umask.
    bool create(const std::string& path);
    // Creates name inside an open folder (openat), so a link in the name's place is not followed.
    bool createAt(int folderFd, const std::string& name);

    // Writes at most what is left of total; false when the write fails or comes up short.
    bool writePiece(const void* data, size_t len);

    uint64_t written() const { return m_written; }
    uint64_t total() const { return m_total; }
    bool complete() const { return m_written == m_total; }
    void close() { m_fd.reset(); }

private:
    static void noteFailure(int error);

    RecoverFileDataSource* m_dataSource;
    uint64_t m_total;
    std::string m_name;
    uint64_t m_written = 0;
    platform::FileDescriptor m_fd;
};
