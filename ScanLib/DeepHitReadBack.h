// Reads one deep-scan hit back from its device: into memory for previews, or into a new file for
// recovery, in pieces of 32 MiB with progress at 0, after every full piece and at the whole size.
#pragma once

#include <cstdint>
#include <string>

#include "platform/RawDevice.h"
#include "ScanLib/FoundFiles.h"
#include "ScanLib/ScanDelegates.h"

class DeepHitReadBack {
public:
    static constexpr uint64_t kPieceBytes = 33554432;

    explicit DeepHitReadBack(uint64_t pieceBytes = kPieceBytes);

    // Opens bsdName read-only and checks that the hit (Base + Offset, FileSize bytes) lies inside
    // the device; false, and nothing open, otherwise.
    bool open(const std::string& bsdName, const DeepScanFile& hit);
    // The same check on a descriptor the caller opened and keeps.
    bool use(int deviceFd, const DeepScanFile& hit);
    int deviceFd() const { return m_fd; }

    // The hit's bytes; nullopt when a read fails or comes up short (readFailed() then tells).
    FileBytes read();

    // Creates path exclusively (an existing file stays untouched) and writes the hit into it. False
    // when the output cannot be created or a read or write fails; what was written stays.
    bool save(const std::string& name, const std::string& path, RecoverFileDataSource* dataSource);

    bool readFailed() const { return m_readFailed; }

    // The alert of a read that failed on an open device; shown on the interface thread.
    static void showWrongDiskAlert();

private:
    bool readPiece(uint64_t at, uint8_t* buf, size_t len);

    uint64_t m_pieceBytes;
    platform::FileDescriptor m_owned;
    int m_fd = -1;
    uint64_t m_start = 0;
    uint64_t m_size = 0;
    bool m_readFailed = false;
};
