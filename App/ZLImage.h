// Picture conversions of the interface on QImage: thumbnails by aspect fill, JPEG encoding at a
// quality, stretching and fitting, saving, joining side by side and snapshots of widgets.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class QWidget;

class ZLImage {
public:
    // A picture of exactly size, filled without distortion: the largest centred part of the
    // source with the target's proportions, scaled to the whole target.
    static QImage resizeImage1(const QImage& image, const QSizeF& size);
    // JPEG at quality rate (0 to 1; values outside are taken as the nearest end); empty for a
    // null picture.
    static QByteArray compressedImageDataWithImg(const QImage& image, double rate);
    // A picture of size with the whole source stretched into it.
    static QImage resizeImage(const QImage& image, const QSizeF& size);
    // The source scaled by the larger ratio of size to it, in a picture of the scaled size. The
    // scaled source is placed at an origin that centres it on size along the longer axis, the
    // origin counted from the lower left as the other platform does: the part beyond the picture
    // is cut and the band it leaves stays transparent.
    static QImage resizeImage2(const QImage& image, const QSizeF& size);
    // Encoded picture data re-encoded once as JPEG at aimKB * 1000 / its length; empty for
    // empty or undecodable data.
    static QByteArray compressImgData(const QByteArray& data, int64_t aimKB);
    // JPEG (quality 0.85) when the extension is exactly "jpg", else PNG; written atomically.
    static bool saveImage(const QImage& image, const QString& fileName);
    // The pictures side by side, left to right, top-aligned; width the sum, height the largest.
    static QImage jointedImageWithImages(const QList<QImage>& images);
    // The three picture kinds of the other platform are all QImage here. The pixel image of a
    // picture (through its lossless encoding; none for a null picture), the picture of a pixel
    // image at one point per pixel, and the picture flipped top to bottom, which the other
    // platform's filter does exactly for pictures 128 points high.
    static QImage getCGImageRefFromNSImage(const QImage& image);
    static QImage getNSImageWithCGImageRef(const QImage& pixels);
    static QImage getCIImageWithNSImage(const QImage& image);
    // The widget as it is drawn now.
    static QImage imageFromView(QWidget* view);
    // The same, passed through PNG as the original did.
    static QImage imageWithNSView(QWidget* view);

    // Quality 0-100 of the encoder for a rate 0-1.
    static int qualityForRate(double rate);
};
