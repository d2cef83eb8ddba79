#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include "AppInterfaceHooks.h"
#include "PictureDecoder.h"
#include "QtTestApp.h"
#include "testsupport/TestImages.h"

namespace {

QByteArray sample(const QString& name)
{
    QFile f(QString::fromStdString(testsupport::testdataDir()) + "/preview/" + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage decode(const QByteArray& bytes, int maxEdge = 0)
{
    return decodePictureBytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), maxEdge);
}

// The photo is an orange and navy plasma with a white disc in its middle.
bool whiteMiddle(const QImage& image)
{
    return qGray(image.pixel(image.width() / 2, image.height() / 2)) > 230;
}

TEST(PictureDecoder, EveryKindOfPictureTheWindowsShow)
{
    qtTestApp();
    const struct {
        const char* name;
        QSize size;
    } cases[] = {
        {"photo.jpg", {360, 240}},
        {"photo.tif", {180, 120}},  // through the TIFF plugin
        {"photo.psd", {180, 120}},  // the composite image
        {"camera.dng", {120, 80}},  // a raw mosaic developed by libraw
    };
    for (const auto& c : cases) {
        const QImage image = decode(sample(c.name));
        ASSERT_FALSE(image.isNull()) << c.name;
        EXPECT_EQ(image.size(), c.size) << c.name;
        EXPECT_TRUE(whiteMiddle(image)) << c.name;
    }
}

TEST(PictureDecoder, PdfAndIllustratorFilesShowTheirFirstPage)
{
    qtTestApp();
    const QImage page = decode(sample("document.pdf"));
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(std::max(page.width(), page.height()), 1200);
    EXPECT_LT(page.width(), page.height()) << "a letter page stands upright";
    // The blue band of the first page, on white paper.
    EXPECT_EQ(qGray(page.pixel(5, 5)), 255);
    const QColor band = page.pixelColor(page.width() / 2, page.height() * 40 / 100);
    EXPECT_GT(band.blue(), band.red() + 60);

    const QImage drawing = decode(sample("drawing.ai"), 92);
    ASSERT_FALSE(drawing.isNull());
    EXPECT_EQ(drawing.size(), QSize(92, 69));
    EXPECT_GT(drawing.pixelColor(10, 34).green(), 120);
}

TEST(PictureDecoder, IconsAndNothingElse)
{
    qtTestApp();
    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(Qt::red);
    QByteArray icns;
    QBuffer out(&icns);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(QImageWriter(&out, "icns").write(square)) << "the image-format plugins are installed";
    const QImage icon = decode(icns);
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.pixelColor(32, 32), QColor(Qt::red));

    EXPECT_TRUE(decode(QByteArray("8BPS not really")).isNull());
    EXPECT_TRUE(decode(QByteArray("%PDF-1.4 broken")).isNull());
    EXPECT_TRUE(decode(QByteArray("II*\0 no directories", 20)).isNull());
    EXPECT_TRUE(decode(QByteArray()).isNull());
}

TEST(PictureDecoder, TheEnginesHookScalesAndEncodes)
{
    qtTestApp();
    AppInterfaceHooks hooks;
    const QByteArray psd = sample("photo.psd");
    platform::EncodedPicture picture;
    ASSERT_TRUE(hooks.decodePicture(reinterpret_cast<const uint8_t*>(psd.constData()), size_t(psd.size()), 92, picture));
    EXPECT_EQ(picture.width, 180);
    EXPECT_EQ(picture.height, 120);
    const QImage thumbnail = QImage::fromData(picture.png.data(), int(picture.png.size()), "PNG");
    EXPECT_EQ(thumbnail.size(), QSize(92, 61));
}

} // namespace
