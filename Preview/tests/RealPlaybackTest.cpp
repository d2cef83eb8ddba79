// One real playback of each kind through Qt Multimedia: skipped only where the machine has no
// media backend at all (one that decodes nothing).
#include <QLabel>
#include <QMediaFormat>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QUrl>

#include "Preview/SoundPlayView.h"
#include "Preview/XSMediaPlayer.h"
#include "PreviewFixtures.h"

using namespace previewtest;

namespace {

// GStreamer's list of formats is incomplete (it plays MP4 without naming it), so only an empty
// list means that nothing plays.
bool hasMediaBackend() { return !QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty(); }

TEST(RealPlayback, AWavToneFromMemory)
{
    setUpApplication();
    if (!hasMediaBackend())
        GTEST_SKIP() << "no media backend here";
    SoundPlayView view;
    bool failed = false;
    QObject::connect(&view, &SoundPlayView::loadFailed, [&] { failed = true; });
    ASSERT_TRUE(view.LoadSoundData(sampleBytes("tone.wav"), QStringLiteral("sound.wav"), QImage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed || view.player()->isLoaded(); }, 10000));
    ASSERT_FALSE(failed);
    EXPECT_NEAR(view.player()->duration(), 800, 50);
    EXPECT_EQ(view.videoSlider()->maximum(), 8) << "tenths of a second";
    view.playEvent();
    // The tone ends within half a second of its 0.8 s and the view rewinds by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.player()->position() > 0 || view.isPlay(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isPlay(); }, 10000));
    EXPECT_EQ(view.TimerBeginText()->text(), "00:00:00");
}

TEST(RealPlayback, AWavToneFromAFile)
{
    setUpApplication();
    if (!hasMediaBackend())
        GTEST_SKIP() << "no media backend here";
    testsupport::TempDir tmp;
    SoundPlayView view;
    bool failed = false;
    QObject::connect(&view, &SoundPlayView::loadFailed, [&] { failed = true; });
    ASSERT_TRUE(view.LoadSoundFile(QUrl::fromLocalFile(sampleFile(tmp, "tone.wav")), QImage()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed || view.player()->isLoaded(); }, 10000));
    ASSERT_FALSE(failed);
    EXPECT_NEAR(view.player()->duration(), 800, 50);
    EXPECT_EQ(view.videoSlider()->maximum(), 8);
}

TEST(RealPlayback, AnMp4ClipFromAFile)
{
    setUpApplication();
    if (!hasMediaBackend())
        GTEST_SKIP() << "no media backend here";
    testsupport::TempDir tmp;
    const QString path = sampleFile(tmp, "clip.mp4");

    struct Failed : XSMediaPlayerDelegate {
        bool failed = false;
        void PlayerStatusFailed() override { failed = true; }
    } delegate;
    XSMediaPlayer player(QRect(0, 0, 800, 650));
    player.setDelegate(&delegate);
    std::unique_ptr<MediaBackend> backend = makeQtMediaBackend();
    MediaBackend* media = backend.get();
    media->openFile(path);
    player.setVideoAsset(std::move(backend));
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.failed || media->isLoaded(); }, 10000));
    ASSERT_FALSE(delegate.failed);
    EXPECT_TRUE(media->hasVideo());
    EXPECT_EQ(player.TimeTextField()->text(), "00:00/00:02");
    EXPECT_TRUE(player.playButton()->isEnabled());
    EXPECT_NEAR(player.availableDuration(), 2.0, 0.1) << "a file at hand is there whole";
    player.PlayButtonEvent();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !player.videoView()->frame().isNull(); }, 10000)) << "a frame is drawn";
    EXPECT_EQ(player.videoView()->frame().size(), QSize(160, 120));
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.playState() == 2; }, 10000)) << "the end rewinds";
    EXPECT_EQ(player.videoSlider()->value(), 0);
}

} // namespace
