// Camera raw pictures built on the TIFF container (Canon CR2, Nikon NEF, Pentax PEF, Kodak DCR,
// Sony SR2 and ARW, Adobe DNG): named from the file's tags and sized as the end of the farthest
// piece of data that any of its image file directories points to.
#pragma once

#include "file_support/common/CFileSupport.h"

class CFileCameraSupport : public CFileSupport {
public:
    static constexpr int64_t kMinSize = 513;
    static constexpr int64_t kMaxSize = 104857599;

    bool HasHeaderSize() override { return false; }
    bool HasSignature() override { return false; }
    bool QueryFlagA() override { return false; }
    bool QueryFlagB() override { return false; }
    bool AnalyseAtOnce() override { return false; }
    void GetTypeName(char name[21]) override { copyName(name, "FILE_TYPE_CAMERA"); }
    int64_t GetSizeFromHeader(platform::ByteView) override { return 0; }
    bool GetPreviewFromDisk(CDiskMappingPointer&, uint64_t, std::vector<uint8_t>&) override { return false; }
    // "II*" and a zero byte, or "MM", a zero byte and "*".
    bool CheckHeader(platform::ByteView header) override;
    bool AnalyseFile(CDiskMappingPointer& reader, SUPERREC_FILEINFO& info) override;
};
