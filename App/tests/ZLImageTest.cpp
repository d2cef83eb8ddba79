#include <gtest/gtest.h>

#include <cmath>

#include <QFile>
#include <QPainter>

#include "QtTestApp.h"
#include "ZLImage.h"
#include "testsupport/TestImages.h"

namespace {

// White in the rectangle, black elsewhere.
QImage withWhite(int w, int h, const QRect& white)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter(&image).fillRect(white, Qt::white);
    return image;
}

bool allWhite(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                return false;
    return true;
}

} // namespace

TEST(ZLImage, AspectFillDrawsTheCentredPart)
{
    // The middle 200 x 200 of 400 x 200, and the part (0, 150, 200, 100) of 200 x 400.
    const QImage wide = ZLImage::resizeImage1(withWhite(400, 200, QRect(100, 0, 200, 200)), QSizeF(100, 100));
    EXPECT_EQ(wide.size(), QSize(100, 100));
    EXPECT_TRUE(allWhite(wide));
    const QImage tall = ZLImage::resizeImage1(withWhite(200, 400, QRect(0, 150, 200, 100)), QSizeF(100, 50));
    EXPECT_EQ(tall.size(), QSize(100, 50));
    EXPECT_TRUE(allWhite(tall));
    const QImage same = ZLImage::resizeImage1(withWhite(200, 100, QRect(0, 0, 200, 100)), QSizeF(50, 25));
    EXPECT_TRUE(allWhite(same));
}

TEST(ZLImage, CoverAndStretch)
{
    const QImage source = withWhite(200, 100, QRect(0, 0, 200, 100));
    EXPECT_EQ(ZLImage::resizeImage2(source, QSizeF(50, 50)).size(), QSize(100, 50));
    EXPECT_EQ(ZLImage::resizeImage2(source, QSizeF(200, 100)).size(), QSize(200, 100));
    EXPECT_EQ(ZLImage::resizeImage(source, QSizeF(30, 70)).size(), QSize(30, 70));
    EXPECT_TRUE(ZLImage::resizeImage1(QImage(), QSizeF(10, 10)).isNull());
}

TEST(ZLImage, CoverKeepsItsOriginFromTheLowerLeft)
{
    // 400 x 200 onto 100 x 100: ry is larger, the picture is 200 x 100 and the source goes to
    // x = (100 - 200) / 2: its left 50 columns are cut and the right 50 stay transparent.
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::black);
    QPainter(&wide).fillRect(QRect(100, 0, 100, 200), Qt::white);
    const QImage across = ZLImage::resizeImage2(wide, QSizeF(100, 100));
    ASSERT_EQ(across.size(), QSize(200, 100));
    EXPECT_GT(qGray(across.pixel(10, 50)), 200);  // source column 120
    EXPECT_LT(qGray(across.pixel(60, 50)), 60);   // source column 220
    EXPECT_EQ(qAlpha(across.pixel(160, 50)), 0);
    // 200 x 400 onto 100 x 100: rx is larger, the picture is 100 x 200 and the source moves down
    // by (200 - 100) / 2 from the top: the top 50 rows stay transparent, the bottom 50 are cut.
    QImage tall(200, 400, QImage::Format_RGB32);
    tall.fill(Qt::black);
    QPainter(&tall).fillRect(QRect(0, 0, 200, 100), Qt::white);
    const QImage down = ZLImage::resizeImage2(tall, QSizeF(100, 100));
    ASSERT_EQ(down.size(), QSize(100, 200));
    EXPECT_EQ(qAlpha(down.pixel(50, 20)), 0);
    EXPECT_GT(qGray(down.pixel(50, 70)), 200);    // source row 40
    EXPECT_LT(qGray(down.pixel(50, 150)), 60);    // source row 200
}

TEST(ZLImage, PictureKindConversions)
{
    QImage source(10, 128, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    QPainter(&source).fillRect(QRect(0, 0, 10, 8), Qt::red);
    const QImage pixels = ZLImage::getCGImageRefFromNSImage(source);
    ASSERT_EQ(pixels.size(), source.size());
    EXPECT_EQ(pixels.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(qAlpha(pixels.pixel(3, 100)), 0);
    EXPECT_TRUE(ZLImage::getCGImageRefFromNSImage(QImage()).isNull());
    QImage dense = source;
    dense.setDevicePixelRatio(2);
    EXPECT_EQ(ZLImage::getNSImageWithCGImageRef(dense).deviceIndependentSize(), QSizeF(10, 128));
    const QImage flipped = ZLImage::getCIImageWithNSImage(source);
    EXPECT_EQ(flipped.pixelColor(3, 124), QColor(Qt::red));
    EXPECT_EQ(qAlpha(flipped.pixel(3, 3)), 0);
}

TEST(ZLImage, JpegQualityFollowsTheRate)
{
    const std::pair<double, int> cases[] = {{0.25, 25}, {0.9, 90}, {1.0, 100}, {3.0, 100}, {-1.0, 0}, {NAN, 100}};
    for (auto [rate, quality] : cases)
        EXPECT_EQ(ZLImage::qualityForRate(rate), quality) << rate;
    const QImage source = withWhite(64, 64, QRect(10, 10, 20, 20));
    const QByteArray good = ZLImage::compressedImageDataWithImg(source, 0.9);
    const QByteArray poor = ZLImage::compressedImageDataWithImg(source, 0.1);
    ASSERT_TRUE(good.startsWith("\xFF\xD8"));
    EXPECT_LT(poor.size(), good.size());
    EXPECT_TRUE(ZLImage::compressedImageDataWithImg(QImage(), 0.5).isEmpty());
    EXPECT_TRUE(ZLImage::compressImgData(QByteArray(), 50).isEmpty());
    EXPECT_TRUE(ZLImage::compressImgData(good, 1).startsWith("\xFF\xD8"));
}

TEST(ZLImage, SaveUsesJpegOnlyForALowerCaseJpg)
{
    testsupport::TempDir dir;
    const QImage source = withWhite(8, 8, QRect(0, 0, 4, 4));
    const std::pair<const char*, const char*> cases[] = {{"a.jpg", "\xFF\xD8"}, {"b.JPG", "\x89PNG"}, {"c.png", "\x89PNG"}};
    for (auto [name, magic] : cases) {
        const QString path = QString::fromStdString(dir.file(name));
        ASSERT_TRUE(ZLImage::saveImage(source, path)) << name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(magic)) << name;
    }
    EXPECT_FALSE(ZLImage::saveImage(source, QString::fromStdString(dir.file("no/such/folder/x.png"))));
}

TEST(ZLImage, JoinedSideBySide)
{
    QImage a(10, 20, QImage::Format_RGB32), b(30, 5, QImage::Format_RGB32);
    a.fill(Qt::red);
    b.fill(Qt::blue);
    const QImage joined = ZLImage::jointedImageWithImages({a, b});
    EXPECT_EQ(joined.size(), QSize(40, 20));
    EXPECT_EQ(QColor(joined.pixel(9, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(joined.pixel(10, 0)), QColor(Qt::blue));
    EXPECT_EQ(qAlpha(joined.pixel(10, 10)), 0);
    EXPECT_TRUE(ZLImage::jointedImageWithImages({}).isNull());
}
