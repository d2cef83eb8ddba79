// Decides from a file's extension whether and how a found file can be previewed, and turns its
// bytes into a preview: a picture (decoded by the interface and handed back as PNG bytes) or the
// text itself. The listings of archives and disc images join as their handlers are built.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DiskLib/CDiskMappingPointer.h"

// Encoded preview or thumbnail bytes (a picture, or the text of a text preview).
using PreviewBytes = std::shared_ptr<const std::vector<uint8_t>>;

class FileSupportManager {
public:
    static constexpr int kThumbnailEdge = 92;

    // Extensions with their leading dot, compared in any case.
    static bool isPreviewImage(const std::string& ext);
    static bool isPreviewText(const std::string& ext);

    PreviewBytes getPreviewData(const std::vector<uint8_t>& data, const std::string& ext);
    PreviewBytes getPreviewThumbnailData(const std::vector<uint8_t>& data, const std::string& ext);
    // True when a reader on the device gives the preview without the whole file being read.
    static bool hasDeepPreview(const std::string& ext);
    PreviewBytes getPreviewDeepData(CDiskMappingPointer& reader, uint64_t length, const std::string& ext);

private:
    PreviewBytes picture(const std::vector<uint8_t>& data, int maxEdge);
};
