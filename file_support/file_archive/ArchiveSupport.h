// Archives and disc images: RAR (the 1.5 to 4 format), 7z, cabinet files, gzip and ISO 9660 disc
// images. The RAR, cabinet and ISO handlers also list a file's entries for previews.
#pragma once

#include "file_support/common/CFileSupport.h"

class ReaderCursor;

// What the five share: a tree signature, no header test, no immediate analysis.
class CArchiveSupport : public CFileSupport {
public:
    bool HasSignature() override { return true; }
    bool AnalyseAtOnce() override { return false; }
    bool HasHeaderSize() override { return false; }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
};

class CFileRarSupport : public CArchiveSupport {
public:
    static constexpr size_t kListingBytes = 4096;

    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return true; }
    bool QueryFlagB() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_RAR"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    bool GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out) override;
    bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) override;
};

class CFile7zSupport : public CArchiveSupport {
public:
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_7Z"); }
    bool HasHeaderSize() override { return true; }
    // 32 + the next header's offset and size, or 512 for a version it does not know.
    int64_t GetSizeFromHeader(platform::ByteView header) override;
    // Valid with the extension only: the size is the header's, stored when the hit was queued.
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>& out) override
    {
        out.clear();
        return true;
    }
};

class CFileCabSupport : public CArchiveSupport {
public:
    static constexpr size_t kListingBytes = 4096;

    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return true; }
    bool QueryFlagB() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_CAB"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    bool GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out) override;
    bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) override;
};

class CFileGZipSupport : public CArchiveSupport {
public:
    // Inflated bytes (thrown away) after which the end is no longer looked for.
    static constexpr int64_t kInflateCap = int64_t(1) << 30;

    explicit CFileGZipSupport(int64_t inflateCap = kInflateCap) : m_inflateCap(inflateCap) {}

    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_GZIP"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>& out) override
    {
        out.clear();
        return true;
    }

private:
    int64_t m_inflateCap;
};

class CFileISOSupport : public CArchiveSupport {
public:
    static constexpr int64_t kLeadIn = 32768; // the primary volume descriptor's place in the image
    static constexpr size_t kDiskListingBytes = 2048;
    static constexpr size_t kMemoryListingBytes = 4096;

    bool GetSignature(SignatureData& out) override;
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_ISO"); }
    // The hit is the primary volume descriptor; the image starts 32,768 bytes before it.
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    // The root directory's names; the reader views the image's first byte.
    bool GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out) override;
    bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) override;
};
