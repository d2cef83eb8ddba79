// Sound and video: MP3 (with an ID3v2 tag, and Monkey's Audio behind one), AMR narrow-band
// speech, Ogg, RIFF (WAVE, AVI, WebP and others), ISO base media and QuickTime files, and Flash
// movies. The MP3 handler also hands out the embedded cover picture for previews.
#pragma once

#include "file_support/common/CFileSupport.h"

// What the six share: no header size, no immediate analysis, no preview unless said.
class CMediaSupport : public CFileSupport {
public:
    bool HasHeaderSize() override { return false; }
    bool QueryFlagA() override { return false; }
    bool AnalyseAtOnce() override { return false; }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
};

class CFileMP3Support : public CMediaSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_MP3"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    // The JPEG bytes of the tag's first picture frame.
    bool GetPreviewFromDisk(CDiskMappingPointer& reader, uint64_t fileSize, std::vector<uint8_t>& out) override;
    bool GetPreviewFromBuffer(platform::ByteView file, std::vector<uint8_t>& out) override;
};

class CFileAmrSupport : public CMediaSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_AMR"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>& out) override
    {
        out.clear();
        return true;
    }
};

class CFileOGGSupport : public CMediaSupport {
public:
    static constexpr int64_t kLeastWindow = 41943040;

    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagB() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_OGG"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileRiffSupport : public CMediaSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    bool QueryFlagB() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_RIFF"); }
    // The chunk's own length, named by its form type.
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileMovSupport : public CMediaSupport {
public:
    static constexpr int64_t kLargestMovie = 16777216; // a larger "moov" box ends the walk

    // A signature is offered but none given: the header test finds these files.
    bool HasSignature() override { return true; }
    bool QueryFlagB() override { return true; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_MOV"); }
    bool CheckHeader(platform::ByteView header) override;
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileSwfSupport : public CMediaSupport {
public:
    bool HasSignature() override { return false; }
    bool QueryFlagB() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_SWF6"); }
    bool CheckHeader(platform::ByteView header) override;
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};
