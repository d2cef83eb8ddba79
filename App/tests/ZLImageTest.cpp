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
