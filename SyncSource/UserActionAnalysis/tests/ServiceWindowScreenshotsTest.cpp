// Every maker's window drawn offscreen in the light and the dark appearance, saved as PNG (into
// VELMOR_SCREENSHOT_DIR when set) to be looked at, and checked to be drawn at all and on the
// background of its appearance.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <set>

#include "ServiceWindowFixture.h"
#include "SyncSource/UserActionAnalysis/NSDownloadPackageView.h"
#include "SyncSource/UserActionAnalysis/NSGuideView.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerCheckUpdateApp.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerNewFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowsAbout.h"
#include "SyncSource/UserActionAnalysis/ProgressControls.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"

namespace {

class Screenshots : public ServiceWindowTest {
protected:
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        const char* out = std::getenv("VELMOR_SCREENSHOT_DIR");
        folder = out ? QString::fromUtf8(out) : temp.path();
        QGuiApplication::setApplicationDisplayName("Velmor Data Recovery");
    }
    void TearDown() override
    {
        QGuiApplication::setApplicationDisplayName(QString());
        ServiceWindowTest::TearDown();
    }

    // Draws the window in both appearances; prepare runs after each switch.
    void shoot(
        QWidget* window, const QString& name, const std::function<void()>& prepare = [] {})
    {
        for (bool dark : {false, true}) {
            SCOPED_TRACE(name.toStdString() + (dark ? " dark" : " light"));
            window->setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
            prepare();
            QCoreApplication::processEvents();
            const QImage shot = window->grab().toImage();
            const QString file = folder + "/" + name + (dark ? "-dark.png" : "-light.png");
            ASSERT_TRUE(shot.save(file));
            std::set<QRgb> colours;
            for (int y = 0; y < shot.height(); y += 5)
                for (int x = 0; x < shot.width(); x += 5)
                    colours.insert(shot.pixel(x, y));
            EXPECT_GT(colours.size(), 12u) << file.toStdString();
            EXPECT_EQ(QColor(shot.pixel(3, 3)).lightness() < 128, dark) << file.toStdString();
        }
    }

    QTemporaryDir temp;
    QString folder;
};

} // namespace

TEST_F(Screenshots, FeedbackForms)
{
    UserActionAnalysis reports;
    NSWindowControllerFeedback feedback(*settings, reports);
    feedback.Show();
    feedback.Content()->setPlainText("The deep scan found my photos, but the thumbnails stay grey.");
    shoot(&feedback, "feedback");

    settings->setLanguage(1);
    NSWindowControllerNewFeedback chinese(*settings);
    chinese.Show();
    chinese.ContentTextField()->setPlainText("深度扫描后照片的缩略图一直是灰色的。");
    testsupport::TempDir photos;
    const QColor colours[] = {QColor(230, 120, 40), QColor(40, 160, 120)};
    QStringList files;
    for (int i = 0; i < 2; ++i) {
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(colours[i]);
        files << QString::fromStdString(photos.file(std::to_string(i) + ".png"));
        ASSERT_TRUE(photo.save(files.back()));
    }
    chinese.AddPhotoFiles(files);
    shoot(&chinese, "feedback-cn");
}

TEST_F(Screenshots, UpdateCheck)
{
    NSWindowControllerCheckUpdateApp window(*settings);
    server.answer(
        200,
        R"({"version": "2.0.0", "info": "Deep scans find more camera raw pictures.\nFaster thumbnails.", "download": "https://www.velmor.example/get"})");
    window.Show();
    ASSERT_TRUE(waitUntil([&] { return window.UpdateAppButton()->isVisibleTo(&window); }));
    shoot(&window, "update-news");
    server.answer(200, R"({"version": "1.0.0"})");
    window.Show();
    shoot(&window, "update-checking");
    ASSERT_TRUE(waitUntil([&] { return window.NewVersionTitleScrollView()->isVisibleTo(&window); }));
    shoot(&window, "update-latest");
}

TEST_F(Screenshots, CompanionDownload)
{
    testsupport::TempDir downloads;
    NSDownloadPackageView window(*settings);
    window.setDownloadsFolder(QString::fromStdString(downloads.path()));
    window.DownloadPackage(nullptr);
    shoot(&window, "companion");
    server.stayQuiet();
    window.RunButtonEvent();
    window.Progress()->setDoubleValue(45); // as when part of the package is in
    shoot(&window, "companion-downloading");
}

TEST_F(Screenshots, AboutAndGuide)
{
    NSWindowsAbout about(*settings);
    about.Show();
    shoot(&about, "about");
    NSGuideView guide(*settings);
    guide.show();
    shoot(&guide, "guide");
}
