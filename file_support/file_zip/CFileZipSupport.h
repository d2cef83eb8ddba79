// ZIP archives and the many formats that are ZIP containers (office documents, e-books,
// application archives, design and mind-map files): sized by walking their records, named by the
// names of their entries, and listed by their top-level entries for previews.
#pragma once

#include "file_support/common/CFileSupport.h"

class ReaderCursor;

class CFileZipSupport : public CFileSupport {
public:
    static constexpr size_t kListingBytes = 512;

    bool HasHeaderSize() override { return false; }
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return false; }
    bool AnalyseAtOnce() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_ZIP"); }
    // The size walk over the bytes given: its total when it ends at an end record, else 512.
    int64_t GetSizeFromHeader(platform::ByteView header) override;
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    // The top-level entry names, one a line, unless m_szExtName names an office document.
    bool GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out) override;
    bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) override;

private:
    bool listing(ReaderCursor& cur, bool inMemory, std::vector<uint8_t>& out);
};
