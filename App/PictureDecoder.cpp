#include "PictureDecoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <cstring>
#include <limits>
#include <libraw/libraw.h>
#include <memory>

#include "file_support/file_picture/PsdComposite.h"

namespace {

constexpr int kPdfPreviewEdge = 1200;

bool startsWith(const uint8_t* data, size_t size, const char* magic)
{
    const size_t n = std::strlen(magic);
    return size >= n && std::memcmp(data, magic, n) == 0;
}

QImage psdPicture(const uint8_t* data, size_t size)
{
    PsdComposite composite;
    if (!decodePsdComposite(platform::ByteView(data, size), composite))
        return {};
    QImage image(reinterpret_cast<const uchar*>(composite.rgba.data()), int(composite.width), int(composite.height),
                 int(composite.width) * 4, QImage::Format_RGBA8888);
    return image.copy(); // the pixels go with the composite
}

QImage pdfPage(const uint8_t* data, size_t size, int maxEdge)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return {};
    const QSizeF points = document.pagePointSize(0);
    if (points.width() <= 0 || points.height() <= 0)
        return {};
    const int edge = maxEdge > 0 ? maxEdge : kPdfPreviewEdge;
    const QSize pixels = points.scaled(edge, edge, Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
    QImage page = document.render(0, pixels);
    if (page.isNull())
        return {};
    // Pages without a background of their own are drawn on white, as on paper.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.drawImage(0, 0, page);
    }
    return paper;
}

QImage qtPicture(const uint8_t* data, size_t size);

// A picture libraw made: JPEG bytes, or 8-bit RGB rows that fill the data it says it holds.
QImage processedPicture(const libraw_processed_image_t& p)
{
    if (p.type == LIBRAW_IMAGE_JPEG)
        return qtPicture(p.data, p.data_size);
    const qsizetype rowBytes = qsizetype(p.width) * 3;
    if (p.type != LIBRAW_IMAGE_BITMAP || p.colors != 3 || p.bits != 8 || qsizetype(p.data_size) < rowBytes * p.height)
        return {};
    return QImage(p.data, p.width, p.height, rowBytes, QImage::Format_RGB888).copy();
}

QImage qtPicture(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// The raw file's developed mosaic.
QImage developedRawPicture(const uint8_t* data, size_t size)
{
    auto raw = std::make_unique<LibRaw>();
    // libraw only reads the buffer, though its interface takes it writable.
    if (raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS ||
        raw->dcraw_process() != LIBRAW_SUCCESS)
        return {};
    QImage image;
    int error = 0;
    if (libraw_processed_image_t* developed = raw->dcraw_make_mem_image(&error)) {
        image = processedPicture(*developed);
        LibRaw::dcraw_clear_mem(developed);
    }
    return image;
}

} // namespace

QImage embeddedRawPicture(const uint8_t* data, size_t size)
{
    auto raw = std::make_unique<LibRaw>();
    if (!data || raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS ||
        raw->unpack_thumb() != LIBRAW_SUCCESS)
        return {};
    QImage image;
    int error = 0;
    if (libraw_processed_image_t* thumb = raw->dcraw_make_mem_thumb(&error)) {
        image = processedPicture(*thumb);
        LibRaw::dcraw_clear_mem(thumb);
    }
    return image;
}

QImage decodePictureBytes(const uint8_t* data, size_t size, int maxEdge)
{
    if (!data || size == 0 || size > size_t(std::numeric_limits<int>::max()))
        return {};
    if (startsWith(data, size, "8BPS"))
        return psdPicture(data, size);
    if (startsWith(data, size, "%PDF-"))
        return pdfPage(data, size, maxEdge);
    QImage image = qtPicture(data, size);
    // Camera raw files are TIFF trees: their embedded picture, else their developed mosaic.
    if (image.isNull() && (startsWith(data, size, "II*") || startsWith(data, size, "MM")))
        image = embeddedRawPicture(data, size);
    if (image.isNull() && (startsWith(data, size, "II*") || startsWith(data, size, "MM")))
        image = developedRawPicture(data, size);
    return image;
}
