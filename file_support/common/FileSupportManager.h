// Decides from a file's extension alone whether and how a found file can be previewed, and turns
// its bytes into a preview: a picture (decoded by the interface and handed back as PNG bytes), the
// text itself, or the listing of an archive or disc image. Listings and embedded pictures come
// from the file-type handlers, made for each call. No state: every caller makes its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"
#include "ScanLib/PreviewObject.h"

class FileSupportManager {
public:
    static constexpr int kThumbnailEdge = 92;
    static constexpr int kNefDisplayScale = 3;

    // Extensions with their leading dot. Pictures, texts, packages and isPreview compare in any
    // case; video, audio and isNoPreView exactly.
    static bool isPreviewImage(const std::string& ext);
    static bool isPreviewText(const std::string& ext);
    static bool isPreviewPackge(const std::string& ext);
    static bool isPreviewVideo(const std::string& ext);
    static bool isPreviewAudio(const std::string& ext);
    static bool isNoPreView(const std::string& ext);
    static bool isPreview(const std::string& ext);

    // The preview of a whole file's bytes; nullptr for none, or when a picture cannot be decoded.
    PreviewPtr getPreviewData(const std::vector<uint8_t>& data, const std::string& ext);
    // The same as encoded bytes, pictures scaled down to fit 92 x 92.
    PreviewBytes getPreviewThumbnailData(const std::vector<uint8_t>& data, const std::string& ext);
    // True when a reader on the device gives the preview without the whole file being read.
    static bool hasDeepPreview(const std::string& ext);
    // From a reader viewing the file's first byte on the device.
    PreviewPtr getPreviewDeepData(CDiskMappingPointer& reader, uint64_t length, const std::string& ext);

    // The per-format producers; maxEdge scales pictures down (0: as they are).
    PreviewPtr getBmpPreviewImage(const std::vector<uint8_t>& data, int maxEdge = 0);
    PreviewPtr getTextPrviewImage(const std::vector<uint8_t>& data);
    PreviewPtr getCabPreviewData(const std::vector<uint8_t>& data);
    PreviewPtr getRarPreviewData(const std::vector<uint8_t>& data);
    PreviewPtr getZipPreviewData(const std::vector<uint8_t>& data, const std::string& suff);
    PreviewPtr getMp3PreviewData(const std::vector<uint8_t>& data, int maxEdge = 0);
    PreviewPtr getCADPreviewData(const std::vector<uint8_t>& data, int maxEdge = 0);
    PreviewPtr getISOPreviewData(const std::vector<uint8_t>& data);
    PreviewPtr getCabPreviewDeepData(CDiskMappingPointer& reader, uint64_t length);
    PreviewPtr getRarPreviewDeepData(CDiskMappingPointer& reader, uint64_t length);
    PreviewPtr getZipPreviewDeepData(CDiskMappingPointer& reader, uint64_t length);
    PreviewPtr getSketchPreviewData(CDiskMappingPointer& reader, uint64_t length);
    PreviewPtr getISOPreviewDeepData(CDiskMappingPointer& reader, uint64_t length);
    PreviewPtr getCADPreviewDeepData(CDiskMappingPointer& reader, uint64_t length);

private:
    PreviewPtr preview(const std::vector<uint8_t>& data, const std::string& ext, int maxEdge);
};
