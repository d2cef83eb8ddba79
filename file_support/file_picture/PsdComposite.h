// The composite (merged) image of a Photoshop document, the picture its last section holds after
// the header, colour table, resources and layers: raw or PackBits planes of 1, 8, 16 or 32 bits
// in bitmap, grey, indexed, RGB, CMYK, Lab, duotone or multichannel mode, turned into 8-bit RGBA.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ByteView.h"

struct PsdComposite {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, rows top down, opaque
};

// Largest composite decoded: 8192 x 8192 pixels, 256 MiB of RGBA.
inline constexpr uint64_t kPsdMaxPixels = 64ull * 1024 * 1024;

// False when the bytes hold no composite this decoder reads: a bad header, a section that runs
// past the end, ZIP-compressed planes, too few planes or too large a picture. Nothing is
// allocated for the pixels before the planes are known to fit in the bytes.
bool decodePsdComposite(platform::ByteView data, PsdComposite& out);
