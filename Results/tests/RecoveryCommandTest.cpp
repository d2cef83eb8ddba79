// The recover command with stand-in dialogs and writers: a whole run from the button to the
// finish report through the real recovery window and thread, a second command while one runs,
// stop, and the texts of the finish report.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <deque>
#include <thread>

#include "App/ApplicationNames.h"
#include "App/BottomBar.h"
#include "App/NSLanguageText.h"
#include "App/ResourcePaths.h"
#include "App/tests/QtTestApp.h"
#include "Results/NSRecvoeryFileWindow.h"
#include "Results/RecoveryCommand.h"
#include "Results/recovery/tests/RecoveryTestSupport.h"
#include "testsupport/TestImages.h"

namespace {

using namespace recoverytest;

struct ScriptedDialogs : RecoveryDialogs {
    std::deque<std::string> folders;
    int finishes = 0;
    RecoveryReport last;
    bool askRecoverWhileScanning() override { return false; }
    bool confirmRecovery(uint64_t, bool& createFolders) override { return createFolders = true; }
    std::optional<std::string> chooseTargetFolder() override
    {
        if (folders.empty())
            return std::nullopt;
        std::string f = folders.front();
        folders.pop_front();
        return f;
    }
    std::vector<TargetVolumeCheck::Verdict> refusals;
    void refuseTarget(TargetVolumeCheck::Verdict why) override { refusals.push_back(why); }
    bool warnSameVolume() override { return true; }
    std::function<void()> atFinish; // runs while the report is open
    bool showFinishReport(const RecoveryReport& r) override
    {
        ++finishes;
        last = r;
        if (atFinish)
            atFinish();
        return false;
    }
};

// Writers that hold every file until released, so a test can act while a recovery runs.
struct GatedWriters : FakeWriters {
    std::atomic<bool> open{false};
    explicit GatedWriters(RecoverFileDataSource* progress)
    {
        onWrite = [this, progress](size_t i) {
            if (progress)
                progress->RecoverProgress(10, 4, "file" + std::to_string(i));
            while (!open)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (progress)
                progress->RecoverProgress(10, 10, "file" + std::to_string(i));
            return 0;
        };
    }
};

template <typename Pred>
bool waitFor(Pred done)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class RecoveryCommandTest : public ::testing::Test {
protected:
    RecoveryCommandTest()
    {
        qtTestApp();
        NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
        NSLanguageText::shareInstance().LoadLanguageTextData(0);
        window = new NSRecvoeryFileWindow();
        window->setWritersFactory([this](RecoverFileDataSource* progress) {
            writers = std::make_shared<GatedWriters>(progress);
            return writers;
        });
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        command = std::make_unique<RecoveryCommand>(std::move(d), window);
        command->setUsageSink([this](const UsageEvent& e) { usage.push_back(e); });
        command->setTargetCheck([](const std::string&, const DiskItem&) { return TargetVolumeCheck::Verdict::Fine; });
        disk->VolumeKind = "exfat";
    }
    ~RecoveryCommandTest() override
    {
        if (writers)
            writers->open = true;
        window->stopForQuit(std::chrono::seconds(10));
        command.reset();
        delete window;
    }

    NSRecvoeryFileWindow* window;
    ScriptedDialogs* dialogs;
    std::unique_ptr<RecoveryCommand> command;
    std::shared_ptr<GatedWriters> writers;
    std::vector<UsageEvent> usage;
    DiskItemPtr disk = std::make_shared<DiskItem>();
    testsupport::TempDir out;
};

TEST_F(RecoveryCommandTest, AWholeRunEndsInTheFinishReport)
{
    dialogs->folders = {out.path()};
    const std::vector<NSFileDataPtr> files = {deletedEntry("a.txt", "/d"), deepEntry("F1.jpg")};
    EXPECT_EQ(command->RecoveryEvent(files, disk, nullptr), kRecoveryConfirmShown);
    ASSERT_TRUE(window->isRecovery());
    EXPECT_TRUE(window->StopSaveFileButton()->isEnabled());

    // A second command while the first runs starts nothing.
    dialogs->folders = {out.path()};
    EXPECT_EQ(command->RecoveryEvent(files, disk, nullptr), kRecoveryConfirmShown);

    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 1; }));
    EXPECT_FALSE(window->isRecovery());
    EXPECT_EQ(dialogs->last.written, 2u);
    EXPECT_EQ(dialogs->last.target, out.path());
    EXPECT_EQ(readAll(out.file("d/a.txt")), "a.txt");
    EXPECT_EQ(readAll(out.file("jpg/F1.jpg")), "F1.jpg");
    EXPECT_TRUE(waitFor([&] { return !usage.empty(); }));
    ASSERT_GE(usage.size(), 2u);
    EXPECT_EQ(usage[0].code, "EXFAT");
    EXPECT_EQ(usage[1], (UsageEvent{"RecoverCount", 2, false, ""}));
}

TEST_F(RecoveryCommandTest, TheDiskStepRefusesAnUnwritableNtfsFolderFirst)
{
    testsupport::TempDir other;
    command->setDiskWritable([&](const std::string& path) { return path != other.path(); });
    dialogs->folders = {other.path(), out.path()};
    EXPECT_EQ(command->RecoveryEvent({deepEntry("a.png")}, disk, nullptr), kRecoveryConfirmShown);
    EXPECT_EQ(dialogs->refusals, std::vector<TargetVolumeCheck::Verdict>{TargetVolumeCheck::Verdict::NtfsNotWritable});
    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 1; }));
    EXPECT_EQ(dialogs->last.target, out.path());
}

TEST_F(RecoveryCommandTest, StopEndsAtTheNextFileAndStillReports)
{
    dialogs->folders = {out.path()};
    std::vector<NSFileDataPtr> files;
    for (int i = 0; i < 20; ++i)
        files.push_back(deepEntry(std::to_string(i) + ".png"));
    EXPECT_EQ(command->RecoveryEvent(files, disk, nullptr), kRecoveryConfirmShown);
    window->StopSaveFileButton()->click();
    EXPECT_FALSE(window->StopSaveFileButton()->isEnabled());
    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 1; }));
    EXPECT_TRUE(dialogs->last.stopped);
    EXPECT_LE(dialogs->last.handled, 1u);

    // The next recovery starts with an enabled stop button.
    dialogs->folders = {out.path()};
    EXPECT_EQ(command->RecoveryEvent({deepEntry("x.png")}, disk, nullptr), kRecoveryConfirmShown);
    EXPECT_TRUE(window->StopSaveFileButton()->isEnabled());
    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 2; }));
}

TEST_F(RecoveryCommandTest, TheStopButtonIsWhollyInsideItsBar)
{
    dialogs->folders = {out.path()};
    EXPECT_EQ(command->RecoveryEvent({deepEntry("a.png")}, disk, nullptr), kRecoveryConfirmShown);
    QApplication::processEvents();
    QPushButton* stop = window->StopSaveFileButton();
    const QWidget* bar = stop->parentWidget();
    EXPECT_TRUE(bar->rect().contains(stop->geometry())) << bar->height() << " " << stop->geometry().bottom();
    EXPECT_LE(bar->mapTo(window, QPoint(0, bar->height())).y(), window->height());
    // The bar is the drawn bottom picture of the appearance.
    EXPECT_EQ(window->NavigationBackground()->imageName(), "v6-bottom_background");
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    window->setPalette(dark);
    EXPECT_EQ(window->NavigationBackground()->imageName(), "v6-bottom_background_black");
    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 1; }));
}

TEST_F(RecoveryCommandTest, TheWindowShowsProgressThenItsFinalCountUnderTheReport)
{
    dialogs->folders = {out.path()};
    EXPECT_EQ(command->RecoveryEvent({deepEntry("a.png"), deepEntry("b.png")}, disk, nullptr), kRecoveryConfirmShown);
    ASSERT_TRUE(waitFor([&] { return window->SaveFileNameText()->text().contains("file0"); }));
    EXPECT_EQ(window->FileNumShow()->text(), "Recovered 0 of 2 files");
    // While the report is open the window behind it tells how the run ended.
    QString count, name;
    bool stopEnabled = true, barFull = false;
    dialogs->atFinish = [&] {
        QApplication::processEvents(); // a display step queued by the last file runs first
        count = window->FileNumShow()->text();
        name = window->SaveFileNameText()->text();
        stopEnabled = window->StopSaveFileButton()->isEnabled();
        barFull = window->SaveFileProgress()->value() == window->SaveFileProgress()->maximum();
    };
    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 1; }));
    EXPECT_EQ(count, "Recovered 2 of 2 files");
    EXPECT_TRUE(name.isEmpty()) << name.toStdString();
    EXPECT_FALSE(stopEnabled);
    EXPECT_TRUE(barFull);
}

TEST_F(RecoveryCommandTest, TheWindowOpensInTheMiddleOfThePageWindow)
{
    QWidget main;
    main.setGeometry(120, 80, 900, 600);
    main.show();
    dialogs->folders = {out.path()};
    EXPECT_EQ(command->RecoveryEvent({deepEntry("a.png")}, disk, &main), kRecoveryConfirmShown);
    ASSERT_TRUE(window->isVisible());
    EXPECT_LE((window->geometry().center() - main.geometry().center()).manhattanLength(), 1);
    writers->open = true;
    ASSERT_TRUE(waitFor([&] { return dialogs->finishes == 1; }));
}

TEST(RecoveryFinishText, FailuresAndAFullDiskAreTold)
{
    NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
    NSLanguageText::shareInstance().LoadLanguageTextData(0);
    RecoveryReport r;
    r.target = "/out";
    r.total = r.handled = r.written = 20;
    // The folder and how many files were recovered, always; failures and a full disk when met.
    EXPECT_EQ(QtRecoveryDialogs::finishText(r),
              "Recovery finished. The files were saved to: /out\n20 files were recovered.");
    r.written = 17;
    r.failed = 3;
    EXPECT_EQ(QtRecoveryDialogs::finishText(r), "Recovery finished. The files were saved to: /out\n"
                                                "17 files were recovered.\n3 files could not be recovered.");
    r.diskFull = true;
    const auto lines = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_EQ(lines(QtRecoveryDialogs::finishText(r)), 3);
    // The files a full disk left unwritten are not recovered either.
    r.total = 20;
    r.handled = 3;
    r.written = 2;
    r.failed = 1;
    EXPECT_NE(QtRecoveryDialogs::finishText(r).find("2 files were recovered.\n18 files could not be recovered."),
              std::string::npos);
    // A folder that could not be opened: nothing recovered, every file failed.
    RecoveryReport missing;
    missing.target = "/gone";
    missing.total = 4;
    missing.targetMissing = true;
    EXPECT_NE(QtRecoveryDialogs::finishText(missing).find("0 files were recovered.\n4 files could not be recovered."),
              std::string::npos);
}

} // namespace

namespace {

// A recovery can end after the page that started it is gone: the report then opens on its own.
TEST(QtRecoveryDialogsFinish, TheReportOutlivesThePageThatAskedForIt)
{
    qtTestApp();
    NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
    NSLanguageText::shareInstance().LoadLanguageTextData(0);
    auto* window = new NSRecvoeryFileWindow();
    RecoveryCommand command(nullptr, window);
    auto page = std::make_unique<QWidget>();
    EXPECT_EQ(command.RecoveryEvent({}, std::make_shared<DiskItem>(), page.get()), kRecoveryNothingSelected);
    page.reset();
    QWidget* parentShown = reinterpret_cast<QWidget*>(1);
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        parentShown = box->parentWidget();
        box->reject();
    });
    RecoveryReport report;
    report.target = "/out";
    command.SaveFileFinish(report);
    EXPECT_EQ(parentShown, nullptr);
    delete window;
}

// The confirmation's folder box belongs to its message box, which is gone when the answer is read.
TEST(QtRecoveryDialogsConfirm, TheFolderBoxStateOutlivesTheBox)
{
    qtTestApp();
    NSLanguageText::shareInstance().setFolder(VELMOR_LANGUAGE_DIR);
    NSLanguageText::shareInstance().LoadLanguageTextData(0);
    setApplicationNames();
    QtRecoveryDialogs dialogs([]() -> QWidget* { return nullptr; });
    for (bool untick : {false, true}) {
        QTimer::singleShot(0, [untick] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            // The program's own name and logo, not the executable's name and a standard icon.
            EXPECT_EQ(box->text(), "Velmor Data Recovery");
            EXPECT_EQ(box->iconPixmap().toImage().convertToFormat(QImage::Format_ARGB32),
                      QImage(QString::fromStdString(imagePath("logo", true))).convertToFormat(QImage::Format_ARGB32));
            ASSERT_NE(box->checkBox(), nullptr);
            if (untick)
                box->checkBox()->click();
            for (QAbstractButton* b : box->buttons())
                if (box->buttonRole(b) == QMessageBox::AcceptRole)
                    b->click();
        });
        bool createFolders = true;
        EXPECT_TRUE(dialogs.confirmRecovery(3, createFolders));
        EXPECT_EQ(createFolders, !untick);
    }
}

} // namespace
