// Decodes the pictures of found files for previews and thumbnails: Photoshop documents by their
// composite image, the first page of PDF and Illustrator files through QtPdf, everything QImage
// and its format plugins read (TIFF, ICNS, WebP, ...), and camera raw files through libraw. Safe
// on any thread.
#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>

// A null image when the bytes are no picture of these kinds. A PDF page is drawn to fit
// maxEdge x maxEdge, or 1200 x 1200 for maxEdge 0; other pictures keep their size.
QImage decodePictureBytes(const uint8_t* data, size_t size, int maxEdge = 0);

// The picture a camera raw file embeds (a JPEG or a bitmap) through libraw; null when it has none.
QImage embeddedRawPicture(const uint8_t* data, size_t size);
