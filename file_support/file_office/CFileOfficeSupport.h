// Compound documents (the OLE2 structured storage of older office files and of many other
// programs): sized from their sector allocation table and named after the program that wrote
// them, from their directory's entry names, their summary information or text in their first
// bytes.
#pragma once

#include "file_support/common/CFileSupport.h"

class ReaderCursor;

class CFileOfficeSupport : public CFileSupport {
public:
    static constexpr int64_t kMaxFatBytes = 41943040;

    // Whether 512 bytes are the header of a compound document this handler reads.
    static bool HeaderValid(platform::ByteView header);
    // The size (from the sector allocation table) and the extension (a static text) of the
    // compound document at the cursor's first byte; false when it is not one or its tables
    // cannot be read there.
    static bool Examine(ReaderCursor& cur, int64_t& size, const char*& ext);

    bool HasHeaderSize() override { return false; }
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return false; }
    bool AnalyseAtOnce() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_OFFICE"); }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};
