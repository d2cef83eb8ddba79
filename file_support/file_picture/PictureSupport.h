// The picture handlers of the deep scan: JPEG, PNG, GIF, Windows bitmap, Windows icon and
// Photoshop. They recognise, check and size a picture that starts at a cluster; none produces a
// preview (pictures are decoded by the interface).
#pragma once

#include "file_support/common/CFileSupport.h"
#include "file_support/common/ClusterPrefixFilter.h"

// What the six share: no preview, no immediate analysis, and QueryFlagB true.
class CPictureSupport : public CFileSupport {
public:
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return true; }
    bool AnalyseAtOnce() override { return false; }
    bool HasHeaderSize() override { return false; }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
};

class CFileJpgSupport : public CPictureSupport {
public:
    static constexpr int64_t kMinSize = 2049;
    static constexpr int64_t kStretch = 7864320;   // the end scan moves its view in these steps
    static constexpr int64_t kScanCap = 31457280;  // the end scan stops here at the latest
    static constexpr int64_t kHeaderCap = 78643200;

    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_JPG"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    // True without any output: callers treat it as no preview.
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>& out) override
    {
        out.clear();
        return true;
    }
};

class CFilePngSupport : public CPictureSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_PNG"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFileGifSupport : public CPictureSupport {
public:
    bool HasSignature() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_GIF"); }
    bool CheckHeader(platform::ByteView header) override;
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    // What CheckHeader looks for first, for the sweep's filter.
    static void HeaderBytes(CFileSupport&, ClusterPrefixFilter& out) { out.add(0, "GIF8", 4); }
};

class CFileBmpSupport : public CPictureSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_BMP"); }
    bool HasHeaderSize() override { return true; }
    // The file size of a header that passes the test, else 512.
    int64_t GetSizeFromHeader(platform::ByteView header) override;
    // Always true with the extension; valid only when the header test passes. It never sizes:
    // the size is the header's, stored when the hit was queued.
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
    static bool headerPasses(platform::ByteView header);
};

class CFileICOSupport : public CPictureSupport {
public:
    static constexpr int64_t kMaxSize = 1048576;

    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_ICON"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};

class CFilePsdSupport : public CPictureSupport {
public:
    bool HasSignature() override { return true; }
    bool GetSignature(SignatureData& out) override;
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_PSD"); }
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};
