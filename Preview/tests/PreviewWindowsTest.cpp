#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "App/core/StringHelpers.h"
#include "file_support/common/FileSupportManager.h"
#include "Preview/LoadingSpinner.h"
#include "Preview/NSHexWindow.h"
#include "Preview/NSPerView.h"
#include "Preview/NSPerViewWindow.h"
#include "Preview/NSPreViewDocument.h"
#include "Preview/NSPreViewImage.h"
#include "Preview/NSWindowPlaySound.h"
#include "Preview/NSWindowPlayVideo.h"
#include "Preview/PictureView.h"
#include "Preview/SoundPlayView.h"
#include "Preview/XSMediaPlayer.h"
#include "PreviewFixtures.h"

using namespace previewtest;

namespace {

struct Windows : ::testing::Test {
    void SetUp() override
    {
        setUpApplication();
        pageWidget = std::make_unique<QWidget>();
    }
    std::shared_ptr<RecoverFileDeletel> reader = std::make_shared<RecoverFileDeletel>();
    std::shared_ptr<FileSupportManager> support = std::make_shared<FileSupportManager>();
    std::unique_ptr<QWidget> pageWidget;
    QWidget& page() { return *pageWidget; }

    template <class W>
    std::unique_ptr<W> open(const NSFileDataPtr& entry)
    {
        auto w = std::make_unique<W>();
        w->ShowFilePreview(entry, reader, support, nullptr, &page());
        return w;
    }
};

NSFileDataPtr neither(const std::string& name)
{
    auto e = std::make_shared<NSFileData>();
    e->FileName = name;
    return e;
}

TEST_F(Windows, HexViewRowsTitleAndCells)
{
    NSHexWindow& hex = NSHexWindow::shareInstance();
    const struct {
        size_t size;
        int rows;
    } cases[] = {{0, 0}, {20, 2}, {1920, 120}, {1921, 120}};
    for (const auto& c : cases) {
        std::vector<uint8_t> data(c.size, 0);
        for (size_t i = 0; i < c.size; ++i)
            data[i] = uint8_t(i);
        hex.ShowData("a.exe", data, c.size, &page());
        EXPECT_TRUE(hex.isVisible());
        EXPECT_EQ(hex.TableView()->model()->rowCount(), c.rows) << c.size;
        EXPECT_EQ(hex.windowTitle().toStdString(), "a.exe     (" + byte(c.size) + ")") << c.size;
    }
    std::vector<uint8_t> twenty(20, 'A');
    twenty[16] = 200;
    hex.ShowData("b.bin", twenty, 10000000, &page());
    EXPECT_EQ(hex.windowTitle().toStdString(), "b.bin     (10.00 MB)") << "the whole file's size";
    QAbstractItemModel* m = hex.TableView()->model();
    EXPECT_EQ(m->index(1, 0).data().toString(), "00000016");
    EXPECT_EQ(m->index(0, 1).data().toString(), "41 41 41 41  41 41 41 41  41 41 41 41  41 41 41 41  ");
    EXPECT_EQ(m->index(0, 2).data().toString(), "AAAAAAAAAAAAAAAA");
    EXPECT_EQ(m->index(1, 1).data().toString(), "C8 41 41 41  ");
    EXPECT_EQ(m->index(1, 2).data().toString(), "") << "a byte above 127";
    EXPECT_EQ(hex.cellText("other", 0), "");
    hex.close(); // its own close button keeps the one window
    EXPECT_FALSE(hex.isVisible());
}

TEST_F(Windows, PictureWindowShowsPicturesOrSaysItCannot)
{
    SampleDisk disk({"photo.jpg", "photo.psd", "document.pdf", "notes.txt"});
    const struct {
        const char* sample;
        const char* name;
        QSize picture;
    } cases[] = {
        {"photo.jpg", "photo.jpg", {360, 240}},
        {"photo.psd", "photo.psd", {180, 120}},
        {"document.pdf", "document.pdf", {848, 1200}}, // an A4 page
        {"notes.txt", "notes.jpg", {}}, // a picture's name, but no picture
    };
    for (const auto& c : cases) {
        auto w = open<NSPreViewImage>(disk.entry(c.sample, c.name));
        EXPECT_EQ(w->Text()->text(), "Loading...") << c.name;
        EXPECT_TRUE(w->windowTitle().startsWith(c.name));
        w->LoadingData();
        EXPECT_EQ(w->PreViewImage()->picture().isNull() ? QSize() : w->PreViewImage()->picture().size(), c.picture)
            << c.name;
        EXPECT_EQ(w->Text()->text(), c.picture.isEmpty() ? messageText("FileIsNoExists") : bundleName()) << c.name;
    }
    auto none = open<NSPreViewImage>(neither("x.png"));
    none->LoadingData();
    EXPECT_EQ(none->Text()->text(), messageText("FileIsNoExists"));
}

TEST_F(Windows, PictureWindowTakesTheAppearanceItOpensIn)
{
    page().setPalette(appearance(false));
    auto dark = std::make_unique<NSPreViewImage>(&page());
    dark->ShowFilePreview(neither("x.png"), reader, support, nullptr, &page());
    EXPECT_EQ(dark->palette().color(QPalette::Window), QColor(33, 34, 35));
    EXPECT_EQ(dark->Text()->palette().color(QPalette::WindowText), QColor(Qt::white));
    page().setPalette(appearance(true));
    auto light = std::make_unique<NSPreViewImage>(&page());
    light->ShowFilePreview(neither("x.png"), reader, support, nullptr, &page());
    EXPECT_EQ(light->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(light->Text()->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(Windows, DocumentWindowShowsUtf8TextsAndListings)
{
    SampleDisk disk({"notes.txt", "latin1.txt", "archive.zip"});
    auto text = open<NSPreViewDocument>(disk.entry("notes.txt"));
    text->LoadingData();
    EXPECT_EQ(text->DocumentText()->toPlainText(), QString::fromUtf8(sampleBytes("notes.txt")));
    EXPECT_TRUE(text->Text()->isHidden());

    auto latin1 = open<NSPreViewDocument>(disk.entry("latin1.txt"));
    latin1->LoadingData();
    EXPECT_EQ(latin1->Text()->text(), messageText("FileIsNoExists"));
    EXPECT_TRUE(latin1->DocumentText()->toPlainText().isEmpty());

    auto zip = open<NSPreViewDocument>(disk.entry("archive.zip"));
    zip->LoadingData();
    const QString listing = zip->DocumentText()->toPlainText();
    EXPECT_TRUE(listing.contains("readme.txt")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("docs"));
    // The hexadecimal view gets the listing, not the archive's own bytes.
    zip->HexBTEvent();
    NSHexWindow& hex = NSHexWindow::shareInstance();
    EXPECT_TRUE(hex.isVisible());
    EXPECT_FALSE(zip->isVisible());
    EXPECT_NE(hex.ArrHex().front().substr(0, 8), "504B0304") << "not the archive's signature";
    hex.closeWindow();
}

TEST_F(Windows, VideoWindowCopiesThePlayerFindsNoVideo)
{
    FakeMediaScope fakes;
    SampleDisk disk({"clip.mp4", "tone.wav"});
    auto w = open<NSWindowPlayVideo>(disk.entry("tone.wav", "tone.mp4"));
    EXPECT_TRUE(w->LoadAnimation()->isAnimating());
    const QSize before = w->size();
    w->LoadingData();
    EXPECT_FALSE(w->LoadAnimation()->isVisible());
    const std::string copy = w->scratch().strFilePath();
    ASSERT_TRUE(fileMode0600InsideRoot(copy)) << copy;
    EXPECT_EQ(copy.substr(copy.rfind('/')), "/.tone.mp4");
    ASSERT_TRUE(FakeMedia::last);
    EXPECT_EQ(FakeMedia::last->openedPath.toStdString(), copy);
    FakeMedia::last->load(800, false);
    EXPECT_EQ(w->LoadingText()->text(), messageText("FileIsNoExists"));
    EXPECT_EQ(w->size(), before);
    EXPECT_EQ(w->HexBT()->x(), w->width() - w->HexBT()->width() - 2);
    EXPECT_TRUE(w->deleteTimerActive());
    w->Clear();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copy))) << "closing deletes the copy at once";
}

TEST_F(Windows, VideoWindowPlaysAFileOnDiskAsItIs)
{
    FakeMediaScope fakes;
    testsupport::TempDir tmp;
    const QString path = sampleFile(tmp, "clip.mp4");
    const struct {
        const char* what;
        bool video, fails;
    } cases[] = {{"a video", true, false}, {"no video track", false, false}, {"unplayable", false, true}};
    for (const auto& c : cases) {
        NSWindowPlayVideo w;
        const int hexX = w.HexBT()->x();
        const QSize before = w.size();
        w.ShowFilePreview(path, &page());
        EXPECT_TRUE(w.isVisible()) << c.what;
        ASSERT_TRUE(FakeMedia::last) << c.what;
        EXPECT_EQ(FakeMedia::last->openedPath, path) << "the file itself, no copy";
        EXPECT_TRUE(w.scratch().strFilePath().empty()) << c.what;
        EXPECT_FALSE(w.deleteTimerActive()) << c.what;
        c.fails ? FakeMedia::last->fail() : FakeMedia::last->load(2000, c.video);
        if (c.video) {
            EXPECT_EQ(w.size(), QSize(800, 670));
            ASSERT_TRUE(w.playView());
            EXPECT_EQ(w.playView()->TimeTextField()->text(), "00:00/00:02");
        } else {
            EXPECT_EQ(w.size(), before) << c.what;
            EXPECT_FALSE(w.playView()) << c.what;
            EXPECT_EQ(w.LoadingText()->text(), messageText("FileIsNoExists")) << c.what;
        }
        EXPECT_EQ(w.HexBT()->x(), hexX) << "the Hex button stays: " << c.what;
        w.Clear();
        w.closeWindow();
        EXPECT_TRUE(QFile::exists(path)) << "the caller's file stays: " << c.what;
    }
}

TEST_F(Windows, VideoPlayerAvailableDurationIsTheEndOfTheFirstLoadedStretch)
{
    XSMediaPlayer player(QRect(0, 0, 800, 650));
    EXPECT_EQ(player.availableDuration(), 0.0) << "no player";
    auto media = std::make_unique<FakeMedia>();
    FakeMedia* m = media.get();
    player.setVideoAsset(std::move(media));
    EXPECT_EQ(player.availableDuration(), 0.0) << "nothing loaded";
    m->ranges = QMediaTimeRange(2500, 7250);
    m->ranges.addInterval(9000, 12000);
    EXPECT_DOUBLE_EQ(player.availableDuration(), 7.25);
    m->ranges = QMediaTimeRange(0, 4000);
    EXPECT_DOUBLE_EQ(player.availableDuration(), 4.0);
}

TEST_F(Windows, VideoPlayerStates)
{
    FakeMediaScope fakes;
    SampleDisk disk({"clip.mp4"});
    auto w = open<NSWindowPlayVideo>(disk.entry("clip.mp4"));
    w->LoadingData();
    FakeMedia* media = FakeMedia::last;
    ASSERT_TRUE(media);
    media->load(3600 * 1000, true);
    EXPECT_EQ(w->size(), QSize(800, 670)) << "the window grows once the video track is known";
    XSMediaPlayer* player = w->playView();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->size(), QSize(800, 650));
    EXPECT_EQ(player->TimeTextField()->text(), "00:00/01:00:00");
    EXPECT_TRUE(player->playButton()->isEnabled()) << "a loaded item keeps up";
    EXPECT_EQ(player->playState(), 2);

    player->PlayButtonEvent();
    EXPECT_TRUE(media->playing);
    EXPECT_EQ(player->playState(), 1);
    media->moveTo(61500);
    EXPECT_EQ(player->videoSlider()->value(), 61);
    EXPECT_EQ(player->TimeTextField()->text(), "01:01/01:00:00");
    player->PlayButtonEvent();
    EXPECT_FALSE(media->playing);
    EXPECT_EQ(player->playState(), 3);
    // Moving the slider while paused plays from the new whole second.
    player->videoSlider()->setValue(90);
    EXPECT_EQ(media->positionMs, 90000);
    EXPECT_TRUE(media->playing);
    EXPECT_EQ(player->playState(), 1);
    // At the end: back to the start, offering play again.
    media->end();
    EXPECT_EQ(media->positionMs, 0);
    EXPECT_EQ(player->videoSlider()->value(), 0);
    EXPECT_EQ(player->playState(), 2);
    const int plays = media->plays;
    media->end();
    EXPECT_EQ(media->plays, plays) << "the video does not restart";
    // The 25 s timer leaves the copy while the player may open it again.
    const std::string copy = w->scratch().strFilePath();
    EXPECT_TRUE(QFile::exists(QString::fromStdString(copy)));
    // A failing item hides the player and says so.
    media->fail();
    EXPECT_TRUE(player->playButton()->isHidden());
    EXPECT_TRUE(player->isHidden());
    EXPECT_EQ(w->LoadingText()->text(), messageText("FileIsNoExists"));
    w->HexBTEvent();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
    EXPECT_FALSE(w->playView());
    NSHexWindow::shareInstance().closeWindow();
}

TEST_F(Windows, VideoPlayButtonWaitsUntilTheItemKeepsUp)
{
    FakeMediaScope fakes;
    XSMediaPlayer player(QRect(0, 0, 800, 650));
    auto media = std::make_unique<FakeMedia>();
    FakeMedia* m = media.get();
    player.setVideoAsset(std::move(media));
    EXPECT_FALSE(player.playButton()->isEnabled());
    m->load(59 * 60 * 1000 + 59000, true);
    EXPECT_EQ(player.TimeTextField()->text(), "00:00/59:59");
    EXPECT_FALSE(player.playButton()->isEnabled());
    m->keepUp();
    EXPECT_TRUE(player.playButton()->isEnabled());
    EXPECT_TRUE(player.videoSlider()->isEnabled());
    EXPECT_EQ(player.videoSlider()->maximum(), 3599);

    // A video held in memory plays through the same states.
    player.playWithData(QByteArray("movie bytes"));
    ASSERT_TRUE(FakeMedia::last);
    EXPECT_EQ(FakeMedia::last->openedData, QByteArray("movie bytes"));
    EXPECT_EQ(FakeMedia::last->nameHint, "1.mp4");
    EXPECT_EQ(player.playState(), 2);
}

TEST_F(Windows, SoundPlayerStates)
{
    FakeMediaScope fakes;
    SampleDisk disk({"tone.wav", "cover.mp3"});
    auto w = open<NSWindowPlaySound>(disk.entry("tone.wav"));
    w->LoadingData();
    SoundPlayView* view = w->playView();
    ASSERT_TRUE(view);
    FakeMedia* media = FakeMedia::last;
    ASSERT_TRUE(media);
    EXPECT_EQ(media->openedData, sampleBytes("tone.wav")) << "played from memory";
    media->load(3725400, false);
    EXPECT_EQ(view->TimerEndText()->text(), "01:02:05");
    EXPECT_TRUE(view->isPlay());

    view->playEvent();
    view->playEvent();
    view->playEvent();
    EXPECT_FALSE(view->isPlay());
    EXPECT_TRUE(view->timerRunning()) << "one timer at a time";
    media->positionMs = 1000;
    view->playProgress();
    EXPECT_EQ(view->TimerBeginText()->text(), "00:00:01");
    // Paused, a slider move changes the position without playing.
    view->playEvent();
    view->videoSlider()->setValue(200);
    EXPECT_EQ(media->positionMs, 20000);
    EXPECT_FALSE(media->playing);
    view->playEvent();
    media->positionMs = 3725000; // within half a second of the end
    view->playProgress();
    EXPECT_TRUE(view->isPlay());
    EXPECT_FALSE(view->timerRunning());
    EXPECT_EQ(media->positionMs, 0);
    EXPECT_EQ(view->TimerBeginText()->text(), "00:00:00");

    media->fail();
    EXPECT_EQ(w->LoadingText()->text(), messageText("FileIsNoExists"));
    EXPECT_TRUE(view->isHidden());

    // An MP3 with an embedded cover shows it instead of the logo.
    auto withCover = open<NSWindowPlaySound>(disk.entry("cover.mp3"));
    withCover->LoadingData();
    ASSERT_TRUE(withCover->playView());
    EXPECT_EQ(withCover->playView()->imageView()->pixmap().size(), QSize(140, 93)) << "120 x 80, to the 140 that show";
    auto none = open<NSWindowPlaySound>(neither("x.wav"));
    none->LoadingData();
    EXPECT_FALSE(none->playView());
    EXPECT_EQ(none->LoadingText()->text(), messageText("FileIsNoExists"));
}

TEST_F(Windows, SoundPlayerOpensAFileOnDisk)
{
    FakeMediaScope fakes;
    testsupport::TempDir tmp;
    const QString tone = sampleFile(tmp, "tone.wav");
    QFile(QString::fromStdString(tmp.file("empty.wav"))).open(QIODevice::WriteOnly);
    QDir().mkdir(QString::fromStdString(tmp.file("folder.wav")));
    const struct {
        QUrl file;
        bool opens;
    } cases[] = {
        {QUrl::fromLocalFile(tone), true},
        {QUrl::fromLocalFile(QString::fromStdString(tmp.file("missing.wav"))), false},
        {QUrl::fromLocalFile(QString::fromStdString(tmp.file("empty.wav"))), false},
        {QUrl::fromLocalFile(QString::fromStdString(tmp.file("folder.wav"))), false},
        {QUrl(QStringLiteral("https://example.com/tone.wav")), false},
    };
    for (const auto& c : cases) {
        SoundPlayView view;
        FakeMedia::last = nullptr;
        EXPECT_EQ(view.LoadSoundFile(c.file, QImage()), c.opens) << c.file.toString().toStdString();
        EXPECT_EQ(view.player() != nullptr, c.opens) << c.file.toString().toStdString();
    }
    SoundPlayView view;
    QImage cover(120, 80, QImage::Format_RGB32);
    cover.fill(Qt::red);
    ASSERT_TRUE(view.LoadSoundFile(QUrl::fromLocalFile(tone), cover));
    ASSERT_TRUE(FakeMedia::last);
    EXPECT_EQ(FakeMedia::last->openedPath, tone);
    EXPECT_EQ(view.imageView()->pixmap().size(), QSize(140, 93)) << "the picture in place of the logo";
    FakeMedia::last->load(3725400, false);
    EXPECT_EQ(view.TimerEndText()->text(), "01:02:05");
    view.playEvent();
    EXPECT_TRUE(FakeMedia::last->playing);
    EXPECT_FALSE(view.isPlay());
    view.StopEvent();
    EXPECT_TRUE(view.isPlay());
    EXPECT_FALSE(view.timerRunning());
}

struct RecordingOpenWith : OpenWithDialogs {
    bool answer = true;
    std::vector<QString> asked, refused, opened;
    bool askOpen(QWidget*, const QString& name) override
    {
        asked.push_back(name);
        return answer;
    }
    void tellRefused(QWidget*, const QString& name) override { refused.push_back(name); }
    bool open(const QString& path) override
    {
        opened.push_back(path);
        return true;
    }
};

std::vector<uint8_t> bytesOf(const QByteArray& b) { return std::vector<uint8_t>(b.begin(), b.end()); }

TEST_F(Windows, QuickLookShowsPicturesPdfTextOrTheFacts)
{
    const struct {
        const char* sample;
        const char* name;
        NSPerView::Shown shown;
    } cases[] = {
        {"photo.jpg", "photo.jpeg", NSPerView::Shown::Picture},
        {"photo.tif", "scan.tga", NSPerView::Shown::Picture},
        {"document.pdf", "report.xps", NSPerView::Shown::Pdf},
        {"notes.txt", "notes.csv", NSPerView::Shown::Text},
        {"archive.zip", "letter.docx", NSPerView::Shown::Facts},
    };
    for (const auto& c : cases) {
        NSPerViewWindow w;
        const QByteArray bytes = sampleBytes(c.sample);
        w.PreviewData(c.name, bytesOf(bytes), uint64_t(bytes.size()), &page());
        EXPECT_EQ(w.PerView()->shown(), c.shown) << c.name;
        const std::string copy = w.scratch().strFilePath();
        EXPECT_TRUE(fileMode0600InsideRoot(copy)) << copy;
        EXPECT_TRUE(w.deleteTimerActive());
        EXPECT_TRUE(w.Text()->isHidden());
        EXPECT_TRUE(w.button()->isVisible());
        w.Clear();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(copy)));
    }
    NSPerViewWindow facts;
    facts.PreviewData("letter.docx", bytesOf(sampleBytes("archive.zip")), 357, &page());
    EXPECT_TRUE(facts.PerView()->factsText()->text().contains("letter.docx"));
    EXPECT_TRUE(facts.PerView()->factsText()->text().contains(QString::fromStdString(byte(357))));
    EXPECT_TRUE(facts.PerView()->factsText()->text().contains("wordprocessingml"));
}

TEST_F(Windows, QuickLookWithoutBytesAndForSounds)
{
    NSPerViewWindow w;
    w.PreviewData("lost.docx", {}, 0, &page());
    EXPECT_EQ(w.windowTitle().toStdString(), "lost.docx     (" + byte(0) + ")");
    EXPECT_EQ(w.PerView()->shown(), NSPerView::Shown::Nothing);
    EXPECT_FALSE(w.deleteTimerActive());
    EXPECT_TRUE(w.Text()->isHidden());
    w.PreviewData("VOICE.MP3", {1, 2, 3}, 3, &page());
    EXPECT_FALSE(w.button()->isVisible()) << "the extension is lower-cased first";
    // The hexadecimal view gets the bytes; the copy stays until its timer.
    w.HexBTEvent();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(NSHexWindow::shareInstance().ArrHex().size(), 1u);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(w.scratch().strFilePath())));
    NSHexWindow::shareInstance().closeWindow();
}

TEST_F(Windows, TheSharedQuickLookWindowClosesItselfAndItsCopy)
{
    NSPerViewWindow& shared = NSPerViewWindow::shareInstance();
    EXPECT_EQ(&shared, &NSPerViewWindow::shareInstance());
    const QByteArray bytes = sampleBytes("photo.jpg");
    shared.PreviewData("photo.jpeg", bytesOf(bytes), uint64_t(bytes.size()), &page());
    const std::string first = shared.scratch().strFilePath();
    EXPECT_EQ(shared.PerView()->shown(), NSPerView::Shown::Picture);
    ASSERT_TRUE(fileMode0600InsideRoot(first)) << first;
    // The next call replaces the copy.
    shared.PreviewData("notes.csv", bytesOf(sampleBytes("notes.txt")), 10, &page());
    const std::string second = shared.scratch().strFilePath();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(first)));
    EXPECT_EQ(shared.PerView()->shown(), NSPerView::Shown::Text);
    // Its own close button: the copy goes, the window stays for the next call.
    shared.close();
    EXPECT_FALSE(shared.isVisible());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(second)));
    EXPECT_FALSE(shared.deleteTimerActive());
    shared.PreviewData("photo.jpeg", bytesOf(bytes), uint64_t(bytes.size()), &page());
    EXPECT_TRUE(shared.isVisible());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(shared.scratch().strFilePath())));
    shared.close();
}

TEST_F(Windows, OpeningACopyElsewhereAsksFirstAndRefusesPrograms)
{
    NSPerViewWindow w;
    auto dialogs = std::make_unique<RecordingOpenWith>();
    RecordingOpenWith* d = dialogs.get();
    w.setOpenWithDialogs(std::move(dialogs));
    w.PreviewData("start.desktop", bytesOf("[Desktop Entry]\nType=Application\nExec=sh -c true\n"), 50, &page());
    w.openWithDefaultApplication();
    EXPECT_EQ(d->refused.size(), 1u);
    EXPECT_TRUE(d->asked.empty());
    EXPECT_TRUE(d->opened.empty());

    const QByteArray elf = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(200, '\0');
    w.PreviewData("holiday.jpeg", bytesOf(elf), 207, &page());
    w.openWithDefaultApplication();
    EXPECT_EQ(d->refused.size(), 2u) << "a program whatever its name";

    w.PreviewData("letter.docx", bytesOf(sampleBytes("archive.zip")), 357, &page());
    d->answer = false;
    w.openWithDefaultApplication();
    EXPECT_EQ(d->asked.size(), 1u);
    EXPECT_TRUE(d->opened.empty());
    d->answer = true;
    w.openWithDefaultApplication();
    ASSERT_EQ(d->opened.size(), 1u);
    EXPECT_EQ(d->opened[0].toStdString(), w.scratch().strFilePath());
    EXPECT_FALSE(w.deleteTimerActive()) << "a copy handed on stays until the window closes";
    w.Clear();
    EXPECT_FALSE(QFile::exists(d->opened[0]));
    // After the copy went, opening writes it again.
    w.openWithDefaultApplication();
    ASSERT_EQ(d->opened.size(), 2u);
    EXPECT_TRUE(QFile::exists(d->opened[1]));
}

} // namespace
