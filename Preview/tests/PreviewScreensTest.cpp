// Every preview window with real sample files, drawn in the light and the dark appearance into
// PNG files ($VELMOR_SCREENSHOT_DIR, else a temporary folder) to be looked at.
#include <QLabel>
#include <QMediaFormat>
#include <QPushButton>
#include <QTest>
#include <set>

#include "file_support/common/FileSupportManager.h"
#include "Preview/NSHexWindow.h"
#include "Preview/NSPerView.h"
#include "Preview/NSPerViewWindow.h"
#include "Preview/NSPreViewDocument.h"
#include "Preview/NSPreViewImage.h"
#include "Preview/NSWindowPlaySound.h"
#include "Preview/NSWindowPlayVideo.h"
#include "Preview/SoundPlayView.h"
#include "Preview/XSMediaPlayer.h"
#include "PreviewFixtures.h"

using namespace previewtest;

namespace {

struct Screens : ::testing::TestWithParam<bool> {
    void SetUp() override
    {
        setUpApplication();
        page = std::make_unique<QWidget>();
        page->setPalette(appearance(light()));
    }
    bool light() const { return GetParam(); }
    std::shared_ptr<RecoverFileDeletel> reader = std::make_shared<RecoverFileDeletel>();
    std::shared_ptr<FileSupportManager> support = std::make_shared<FileSupportManager>();
    std::unique_ptr<QWidget> page;

    void shoot(QWidget& window, const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        const QString file = screenshotFolder() + "/preview-" + name + (light() ? "-light" : "-dark") + ".png";
        ASSERT_TRUE(shot.save(file)) << file.toStdString();
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); y += 5)
            for (int x = 0; x < shot.width(); x += 5)
                colours.insert(shot.pixel(x, y));
        EXPECT_GT(colours.size(), 3u) << file.toStdString() << " looks blank";
    }

    template <class W>
    std::unique_ptr<W> open(const NSFileDataPtr& entry)
    {
        auto w = std::make_unique<W>();
        w->ShowFilePreview(entry, reader, support, nullptr, page.get());
        w->LoadingData();
        return w;
    }
};

bool hasMediaBackend() { return !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty(); }

TEST_P(Screens, FileWindows)
{
    SampleDisk disk({"photo.jpg", "document.pdf", "camera.dng", "notes.txt", "archive.zip", "clip.mp4", "cover.mp3",
                     "tone.wav"});
    shoot(*open<NSPreViewImage>(disk.entry("photo.jpg")), "picture-jpg");
    shoot(*open<NSPreViewImage>(disk.entry("document.pdf")), "picture-pdf");
    auto loading = std::make_unique<NSPreViewImage>();
    loading->ShowFilePreview(disk.entry("photo.jpg"), reader, support, nullptr, page.get());
    shoot(*loading, "picture-loading");
    shoot(*open<NSPreViewImage>(disk.entry("notes.txt", "broken.png")), "picture-failed");
    shoot(*open<NSPreViewDocument>(disk.entry("notes.txt")), "document-text");
    shoot(*open<NSPreViewDocument>(disk.entry("archive.zip")), "document-zip");

    auto video = std::make_unique<NSWindowPlayVideo>();
    video->ShowFilePreview(disk.entry("clip.mp4"), reader, support, nullptr, page.get());
    shoot(*video, "video-loading");
    if (hasMediaBackend()) {
        video->LoadingData();
        ASSERT_TRUE(QTest::qWaitFor([&] { return video->playView() != nullptr; }, 10000));
        video->playView()->PlayButtonEvent();
        (void)QTest::qWaitFor([&] { return video->playView()->videoView()->frame().isNull() == false; }, 10000);
        QTest::qWait(300);
        video->playView()->PlayButtonEvent();
        shoot(*video, "video-playing");
    }
    auto failed = open<NSWindowPlayVideo>(disk.entry("notes.txt", "notes.mp4"));
    if (hasMediaBackend())
        (void)QTest::qWaitFor([&] { return failed->LoadingText()->text() != uiText("Loading"); }, 10000);
    shoot(*failed, "video-failed");

    auto sound = open<NSWindowPlaySound>(disk.entry("cover.mp3"));
    if (hasMediaBackend())
        (void)QTest::qWaitFor([&] { return sound->playView()->player()->isLoaded(); }, 10000);
    shoot(*sound, "sound-cover");
    auto tone = open<NSWindowPlaySound>(disk.entry("tone.wav"));
    if (hasMediaBackend())
        (void)QTest::qWaitFor([&] { return tone->playView()->player()->isLoaded(); }, 10000);
    shoot(*tone, "sound-logo");
}

TEST_P(Screens, QuickLookAndHexadecimal)
{
    const struct {
        const char* sample;
        const char* name;
        const char* shot;
    } cases[] = {{"photo.jpg", "photo.jpeg", "quicklook-picture"},
                 {"document.pdf", "report.xps", "quicklook-pdf"},
                 {"notes.txt", "notes.csv", "quicklook-text"},
                 {"archive.zip", "letter.docx", "quicklook-facts"}};
    for (const auto& c : cases) {
        NSPerViewWindow w;
        const QByteArray bytes = sampleBytes(c.sample);
        w.PreviewData(c.name, std::vector<uint8_t>(bytes.begin(), bytes.end()), uint64_t(bytes.size()), page.get());
        QTest::qWait(300); // PDF pages are drawn on a thread of their own
        shoot(w, c.shot);
        w.Clear();
    }
    const QByteArray clip = sampleBytes("clip.mp4");
    NSHexWindow::shareInstance().ShowData("F0000012.mkv", std::vector<uint8_t>(clip.begin(), clip.end()),
                                          uint64_t(clip.size()), page.get());
    shoot(NSHexWindow::shareInstance(), "hex");
    NSHexWindow::shareInstance().closeWindow();
}

INSTANTIATE_TEST_SUITE_P(Appearances, Screens, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Light" : "Dark"; });

} // namespace
