// Documents, databases, mail and programs: PDF and Illustrator documents, AutoCAD drawings,
// SQLite databases, Outlook personal folders and Outlook Express mail folders, and Windows
// programs. The drawing handler also hands out the drawing's preview bitmap.
#pragma once

#include "file_support/common/CFileSupport.h"

// What the five share: no header size, no immediate analysis, no preview unless said.
class CDocumentSupport : public CFileSupport {
public:
    bool HasHeaderSize() override { return false; }
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return false; }
    bool AnalyseAtOnce() override { return false; }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
};

class CFilePDFSupport : public CDocumentSupport {
public:
    static constexpr int64_t kStretch = 7864320; // the end search moves its view in these steps
    static constexpr int kStretches = 136;
    static constexpr int64_t kLeastSize = 4097;

    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_PDF"); }
    // True whenever byte 6 is printable; only the validity flag tells a document found.
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileCADSupport : public CDocumentSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_CAD"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    // The drawing's preview as a bitmap file.
    bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) override;
};

class CFileSqlSupport : public CDocumentSupport {
public:
    static constexpr int64_t kWalkedBeforeEnd = 100000000;

    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_SQLite"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileOutlookSupport : public CDocumentSupport {
public:
    bool HasSignature() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_OUTLOOK"); }
    bool CheckHeader(platform::ByteView header) override;
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileExeSupport : public CDocumentSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_PE"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};
