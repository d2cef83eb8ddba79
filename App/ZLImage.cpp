#include "ZLImage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <QWidget>
#include <cmath>

#include <cstdio>

namespace {

QImage canvas(int width, int height)
{
    QImage out(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    return out;
}

QByteArray encode(const QImage& image, const char* format, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha: flatten onto white so transparent areas do not turn black.
    QImage source = image;
    if (qstrcmp(format, "JPEG") == 0 && image.hasAlphaChannel()) {
        source = QImage(image.size(), QImage::Format_RGB32);
        source.fill(Qt::white);
        QPainter p(&source);
        p.drawImage(0, 0, image);
    }
    if (!source.save(&buffer, format, quality))
        return {};
    return data;
}

} // namespace

int ZLImage::qualityForRate(double rate)
{
    if (!std::isfinite(rate))
        return 100; // a factor without meaning (0 / 0) keeps the picture as good as it is
    return static_cast<int>(std::lround(std::clamp(rate, 0.0, 1.0) * 100.0));
}

QImage ZLImage::resizeImage1(const QImage& image, const QSizeF& size)
{
    if (image.isNull() || size.width() <= 0 || size.height() <= 0)
        return {};
    const double sw = image.width(), sh = image.height();
    const double rx = size.width() / sw, ry = size.height() / sh;
    const double s = std::max(rx, ry);
    const double partW = size.width() / s, partH = size.height() / s;
    // The smaller ratio's axis is cut and centred; the other spans the whole source.
    QRectF part(0, 0, partW, partH);
    if (rx < ry)
        part.moveLeft((sw - partW) / 2);
    else if (ry < rx)
        part.moveTop((sh - partH) / 2);
    QImage out = canvas(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())));
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, size.width(), size.height()), image, part);
    return out;
}

QByteArray ZLImage::compressedImageDataWithImg(const QImage& image, double rate)
{
    if (image.isNull())
        return {};
    return encode(image, "JPEG", qualityForRate(rate));
}

QImage ZLImage::resizeImage(const QImage& image, const QSizeF& size)
{
    if (image.isNull() || size.width() <= 0 || size.height() <= 0)
        return {};
    return image.scaled(static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height())),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage ZLImage::resizeImage2(const QImage& image, const QSizeF& size)
{
    if (image.isNull() || size.width() <= 0 || size.height() <= 0)
        return {};
    if (QSizeF(image.size()) == size)
        return image.copy();
    const double rx = size.width() / image.width(), ry = size.height() / image.height();
    const double s = std::max(rx, ry);
    const int w = static_cast<int>(std::ceil(image.width() * s));
    const int h = static_cast<int>(std::ceil(image.height() * s));
    // Origins from the lower left: (0, (H - h) / 2) when rx is larger, ((W - w) / 2, 0) when ry
    // is. From the upper left the first moves the drawing down by (h - H) / 2.
    QPointF origin(0, 0);
    if (rx > ry)
        origin.setY((h - size.height()) / 2);
    else if (ry > rx)
        origin.setX((size.width() - w) / 2);
    QImage out = canvas(w, h);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(origin, QSizeF(w, h)), image);
    return out;
}

QByteArray ZLImage::compressImgData(const QByteArray& data, int64_t aimKB)
{
    if (data.isEmpty())
        return {};
    QImage image;
    if (!image.loadFromData(data))
        return {};
    const double factor = static_cast<float>(static_cast<double>(aimKB) * 1000.0 / static_cast<double>(data.size()));
    const QByteArray out = encode(image, "JPEG", qualityForRate(factor));
    std::printf("数据最终大小：%g， 压缩比率：%g\n", out.size() / 1000.0,
                static_cast<double>(out.size()) / static_cast<double>(data.size()));
    return out;
}

bool ZLImage::saveImage(const QImage& image, const QString& fileName)
{
    if (image.isNull())
        return false;
    const bool jpeg = QFileInfo(fileName).suffix() == QLatin1String("jpg");
    const QByteArray data = jpeg ? encode(image, "JPEG", 85) : encode(image, "PNG", -1);
    if (data.isEmpty())
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        return false;
    return file.commit();
}

QImage ZLImage::jointedImageWithImages(const QList<QImage>& images)
{
    int width = 0, height = 0;
    for (const auto& image : images) {
        width += image.width();
        height = std::max(height, image.height());
    }
    if (width == 0 || height == 0)
        return {};
    QImage out = canvas(width, height);
    QPainter p(&out);
    int x = 0;
    for (const auto& image : images) {
        p.drawImage(x, 0, getCGImageRefFromNSImage(image));
        x += image.width();
    }
    return out;
}

QImage ZLImage::getCGImageRefFromNSImage(const QImage& image)
{
    if (image.isNull())
        return {};
    QImage out;
    out.loadFromData(encode(image, "PNG", -1), "PNG");
    return out;
}

QImage ZLImage::getNSImageWithCGImageRef(const QImage& pixels)
{
    QImage out = pixels.copy();
    out.setDevicePixelRatio(1);
    return out;
}

QImage ZLImage::getCIImageWithNSImage(const QImage& image)
{
    return image.mirrored(false, true);
}

QImage ZLImage::imageFromView(QWidget* view)
{
    return view ? view->grab().toImage() : QImage();
}

QImage ZLImage::imageWithNSView(QWidget* view)
{
    const QImage shot = imageFromView(view);
    QImage out;
    out.loadFromData(encode(shot, "PNG", -1), "PNG");
    return out;
}
