// The companion's window: finding the companion in its install folder, and the download of its
// package into "Rivoda-IOS" of the Downloads folder against a test server: a complete package,
// one without an announced length, error statuses, a short or oversized body, silence, a
// missing Downloads folder and an address that is no web address. A failed download leaves no
// file; a finished one is shown in its folder and never opened.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "ServiceWindowFixture.h"
#include "SyncSource/UserActionAnalysis/NSDownloadPackageView.h"
#include "SyncSource/UserActionAnalysis/ProgressControls.h"

namespace {

const char* const kCompanion = "Velmor Phone Recovery.app";

class RecordingDelegate : public NSDownloadPackageViewDelegate {
public:
    void NSDownloadPackageView_CloseEvent() override { ++closes; }
    int closes = 0;
};

std::string package(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
    return bytes;
}

class CompanionWindow : public ServiceWindowTest {
protected:
    CompanionWindow() { extraDefaults["CompanionFolder"] = installed.path(); }
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        downloadsFolder = QString::fromStdString(downloads.path());
        window = std::make_unique<NSDownloadPackageView>(*settings);
        window->setDownloadsFolder(downloadsFolder);
        window->download().setTimeout(timeoutFor(TestReply{}));
        window->setDelegate(&delegate);
    }
    void TearDown() override
    {
        window.reset();
        ServiceWindowTest::TearDown();
    }

    QString title() const { return window->RunButton()->text(); }
    QString packageFile() const { return downloadsFolder + "/Rivoda-IOS/Velmor Phone Recovery.dmg"; }
    QStringList downloadedFiles() const
    {
        return QDir(downloadsFolder + "/Rivoda-IOS").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    void download()
    {
        window->RunButtonEvent();
        ASSERT_TRUE(waitUntil([&] { return window->eDownloadState() != NSDownloadPackageView::Downloading; }));
    }

    testsupport::TempDir installed;
    testsupport::TempDir downloads;
    QString downloadsFolder;
    RecordingDelegate delegate;
    std::unique_ptr<NSDownloadPackageView> window;
};

} // namespace

TEST_F(CompanionWindow, AnInstalledCompanionIsStartedAndTheWindowCloses)
{
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(installed.file(kCompanion))));
    window->DownloadPackage(this->window.get());
    EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Installed);
    EXPECT_EQ(title(), "Open");
    EXPECT_FALSE(window->isCheck());
    EXPECT_EQ(window->strRunAppAddress().toStdString(), installed.file(kCompanion));
    window->Check(); // the first tick ends the look-out
    EXPECT_FALSE(window->TimerCheck().isActive());

    window->RunButtonEvent();
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(installed.file(kCompanion))));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(delegate.closes, 1);
    EXPECT_TRUE(server.received().empty());
}

TEST_F(CompanionWindow, ACompanionInstalledWhileTheWindowIsOpenIsFoundAtTheNextTick)
{
    // Hidden names never count, even when they are the last of the listing.
    QFile(QString::fromStdString(installed.file(".Velmor Phone Recovery.app"))).open(QIODevice::WriteOnly);
    QFile(QString::fromStdString(installed.file("zzz-other.app"))).open(QIODevice::WriteOnly);
    window->DownloadPackage(nullptr);
    EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Idle);
    EXPECT_EQ(title(), "Download");
    EXPECT_TRUE(window->TimerCheck().isActive());
    EXPECT_EQ(window->TimerCheck().interval(), 3000);
    window->Check();
    EXPECT_EQ(title(), "Download");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(installed.file(kCompanion))));
    window->Check();
    EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Installed);
    EXPECT_EQ(title(), "Open");
    window->Check();
    EXPECT_FALSE(window->TimerCheck().isActive());
}

TEST_F(CompanionWindow, AFinishedDownloadIsShownInItsFolderAndNeverOpened)
{
    const std::string bytes = package(300000);
    for (bool announced : {true, false}) {
        SCOPED_TRACE(announced);
        TestReply reply = replyOf(200, bytes);
        reply.announceLength = announced;
        server.answerWith([reply](const ReceivedRequest&) { return reply; });
        window->DownloadPackage(nullptr);
        window->RunButtonEvent();
        EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Downloading);
        EXPECT_EQ(title(), "Downloading...");
        EXPECT_TRUE(window->RunButton()->isHidden());
        EXPECT_FALSE(window->Progress()->isHidden());
        EXPECT_FALSE(window->ProgressBackground()->isHidden());
        EXPECT_TRUE(window->Progress()->isAnimating());
        window->RunButtonEvent(); // a click meanwhile does nothing
        ASSERT_TRUE(waitUntil([&] { return window->eDownloadState() != NSDownloadPackageView::Downloading; }));

        EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Downloaded);
        EXPECT_EQ(title(), "Install");
        EXPECT_FALSE(window->RunButton()->isHidden());
        EXPECT_TRUE(window->Progress()->isHidden());
        EXPECT_FALSE(window->Progress()->isAnimating());
        EXPECT_EQ(window->strOpenAddress(), packageFile());
        QFile file(packageFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.readAll().toStdString() == bytes);
        EXPECT_EQ(downloadedFiles(), QStringList{"Velmor Phone Recovery.dmg"});

        opened.urls.clear();
        window->RunButtonEvent();
        ASSERT_EQ(opened.urls.size(), 1u);
        EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(downloadsFolder + "/Rivoda-IOS"));
        EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Downloaded);
    }
    // Qt may send a GET again on a fresh connection when the server closed the first at once.
    ASSERT_GE(server.received().size(), 2u);
    for (const ReceivedRequest& r : server.received()) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/companion.dmg");
    }
}

TEST_F(CompanionWindow, AFailedDownloadLeavesNothingAndTriesAgainOnTheNextClick)
{
    TestReply shortBody = replyOf(200, package(5000));
    shortBody.claimedLength = 9000;
    TestReply oversized = replyOf(200, package(3000));
    oversized.announceLength = false;
    TestReply announcedTooMuch = replyOf(200, package(100));
    announcedTooMuch.claimedLength = 1LL << 40;
    const struct {
        const char* name;
        TestReply reply;
    } cases[] = {
        {"not found", replyOf(404, "<html>Not Found</html>")},
        {"server error", replyOf(500, package(4000))},
        {"shorter than announced", shortBody},
        {"silent server", silentReply()},
        {"past the cap without a length", oversized},
        {"announced past the cap", announcedTooMuch},
    };
    window->download().setMaximumBytes(2048);
    window->DownloadPackage(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TestReply reply = c.reply;
        server.answerWith([reply](const ReceivedRequest&) { return reply; });
        window->download().setTimeout(timeoutFor(reply));
        const size_t before = server.received().size();
        download();
        EXPECT_GT(server.received().size(), before);
        EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Failed);
        EXPECT_EQ(title(), "Download failed. Try again");
        EXPECT_FALSE(window->RunButton()->isHidden());
        EXPECT_TRUE(window->Progress()->isHidden());
        EXPECT_TRUE(downloadedFiles().isEmpty()) << downloadedFiles().join(", ").toStdString();
    }
    server.answer(200, package(1000));
    window->download().setTimeout(timeoutFor(TestReply{}));
    download();
    EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Downloaded);
    EXPECT_TRUE(opened.urls.empty());
}

TEST_F(CompanionWindow, WithoutADownloadsFolderNothingIsFetched)
{
    window->setDownloadsFolder(downloadsFolder + "/missing");
    window->DownloadPackage(nullptr);
    download();
    EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Failed);
    EXPECT_FALSE(QFileInfo::exists(downloadsFolder + "/missing"));
    EXPECT_TRUE(server.received().empty());
}

TEST_F(CompanionWindow, TheProgressFollowsTheAnnouncedLength)
{
    TestReply slow = replyOf(200, package(200000));
    slow.delayMs = 300;
    server.answerWith([slow](const ReceivedRequest&) { return slow; });
    window->DownloadPackage(nullptr);
    window->RunButtonEvent();
    EXPECT_EQ(window->Progress()->doubleValue(), 0);
    ASSERT_TRUE(waitUntil(
        [&] { return window->currentLength() > 0 || window->eDownloadState() == NSDownloadPackageView::Downloaded; }));
    ASSERT_TRUE(waitUntil([&] { return window->eDownloadState() == NSDownloadPackageView::Downloaded; }));
    EXPECT_EQ(window->Progress()->doubleValue(), 100);
    EXPECT_EQ(window->totalLength(), 0); // the display's lengths end with it
}

TEST_F(CompanionWindow, ALanguageSwitchRetitlesWithoutShowingTheWindow)
{
    window->setLanguage(0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(title(), "Download");
    EXPECT_EQ(window->iPhoenRecoveryTitle()->text(), "Velmor Phone Recovery");
    EXPECT_EQ(window->iPhoenRecoveryTitle()->font().pointSizeF(), 18);
    settings->setLanguage(1);
    window->setLanguage(1);
    EXPECT_EQ(title(), "下载");
    EXPECT_EQ(window->strRunAppName(), kCompanion);
}

TEST_F(CompanionWindow, ClosingTellsTheDelegate)
{
    window->DownloadPackage(nullptr);
    window->close(); // the title bar's button
    EXPECT_EQ(delegate.closes, 1);
    window->setDelegate(nullptr);
    window->DownloadPackage(nullptr);
    window->closeWin();
    EXPECT_EQ(delegate.closes, 1);
}

namespace {
class CompanionWindowOnDisk : public CompanionWindow {
protected:
    CompanionWindowOnDisk() { urlOverrides["DownloadPackageURL"] = "file:///etc/hostname"; }
};
} // namespace

TEST_F(CompanionWindowOnDisk, AnAddressThatIsNoWebAddressIsNotFetched)
{
    window->DownloadPackage(nullptr);
    download();
    EXPECT_EQ(window->eDownloadState(), NSDownloadPackageView::Failed);
    EXPECT_TRUE(downloadedFiles().isEmpty());
}
