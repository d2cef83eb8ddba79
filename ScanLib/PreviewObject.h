// What a found file's preview is: a picture encoded for the interface to show (PNG bytes), or text
// data (a text file's own bytes, or the UTF-8 listing of an archive or disc image). Thumbnails
// travel as the encoded bytes alone, the form the result entries cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct PreviewObject {
    enum class Kind { Picture, Text };
    Kind kind = Kind::Text;
    std::vector<uint8_t> bytes;
    // A picture's size in pixels, and how many times that it is shown at (3 for ".nef" pictures,
    // whose decoded picture is the small one the camera embeds).
    int width = 0;
    int height = 0;
    int displayScale = 1;
};

using PreviewPtr = std::shared_ptr<const PreviewObject>;
// Encoded thumbnail bytes (a picture, or the text of a text thumbnail).
using PreviewBytes = std::shared_ptr<const std::vector<uint8_t>>;
