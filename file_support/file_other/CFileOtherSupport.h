// The file-type handler through which the deep scan reaches the signature engine and its modules:
// its header test offers a cluster start to the engine's index, its analysis runs the accepted
// header check again with the record of the file the hit may lie in and walks the record's data
// check over the medium to size the file.
//
// Threads: CheckHeader only reads the index and the bytes (header checks see a cleared current
// record there), so a sweep may ask it from several threads at once. AnalyseFile carries the
// engine's current record from one hit to the next; it is serialised, and a threaded sweep
// analyses this handler's hits in ascending offset order (in its merge step) to get the results
// of a single-threaded sweep.
#pragma once

#include <cstdint>

#include "file_support/common/CFileSupport.h"
#include "file_support/common/ClusterPrefixFilter.h"
#include "file_support/common/filegen.h"

class CFileOtherSupport : public CFileSupport {
public:
    // What header checks are told is guaranteed, and what they may read after a cluster start.
    static constexpr uint32_t kHeaderBufferSize = 256;
    static constexpr size_t kReadable = 8192;
    // A data check sees twice this: the step's new bytes and the step before them.
    static constexpr uint64_t kWalkStep = 4096;
    // A walk ends when the bytes taken pass this.
    static constexpr uint64_t kWalkCap = 2147483646;

    // Rebuilds the engine (index, format_stat array, current record) from a format list; once per
    // deep scan.
    static void Init(const format_list_entry* list = format_list);
    // Forgets the last accepted header and the last reported file, as Init does, keeping the index.
    static void ForgetLastFile();
    // The driver's preparation hook for the handler table.
    static void prepare(CFileSupport&) { Init(); }
    // The bytes the engine's index looks up (the byte of each group at its offset, and at offset
    // 0 the first two bytes of a value that starts there), for the sweep's cluster filter.
    static void HeaderBytes(CFileSupport&, ClusterPrefixFilter& out);

    bool HasHeaderSize() override { return false; }
    bool HasSignature() override { return true; }
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return false; }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_COMMON"); }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
    bool CheckHeader(platform::ByteView header) override;
    bool AnalyseAtOnce() override { return true; }

    // The record of the last accepted header and the extent of its reported file (for tests).
    static const file_recovery& currentRecord();
    static void lastExtent(int64_t& start, int64_t& end);
};
