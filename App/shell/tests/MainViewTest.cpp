// The first window: the guide while it is due, the main window otherwise; the guide's choices;
// the main window centred on its screen; which closes end the run.
#include <gtest/gtest.h>

#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <fstream>

#include "App/Configuration.h"
#include "App/NSLanguageText.h"
#include "App/shell/NSMainView.h"
#include "App/shell/ViewController.h"
#include "App/shell/tests/ShellTestApp.h"
#include "SyncSource/UserActionAnalysis/NSDownloadPackageView.h"
#include "Wizard/tests/WizardFakes.h"

namespace {

class FirstWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellTestApp();
        std::ofstream(folder.file("Configuration.plist"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>Language</key><string>0</string></dict></plist>\n";
        ConfigurationEnvironment env;
        env.settingsFolder = folder.file("Velmor");
        env.bundleDefaults = folder.file("Configuration.plist");
        env.netRoot = folder.file("no-net");
        env.routeFile = folder.file("no-route");
        settings = std::make_unique<Configuration>(env, NSLanguageText::shareInstance());
        view = std::make_unique<NSMainView>(*settings, [this] {
            ++made;
            return std::make_unique<ViewController>(table, std::make_unique<wizardtest::FakeSource>(),
                                                    std::make_unique<wizardtest::FakeSource>());
        });
        view->setWindowDresser([this](QMainWindow* w) {
            ++dressed;
            w->menuBar()->addMenu("Velmor");
        });
    }
    void TearDown() override
    {
        view.reset();
        if (NSDownloadPackageView::isWindowLoaded())
            NSDownloadPackageView::shareInstance().hide();
    }

    testsupport::TempDir folder;
    wizardtest::FakeTable table;
    std::unique_ptr<Configuration> settings;
    std::unique_ptr<NSMainView> view;
    int made = 0, dressed = 0;
};

TEST_F(FirstWindow, TheGuideComesFirstAndTheComputerChoiceOpensTheMainWindow)
{
    QSignalSpy ended(view.get(), &NSMainView::lastWindowClosed);
    view->viewDidLoad();
    ASSERT_TRUE(view->guideWindow());
    EXPECT_TRUE(view->guideWindow()->isVisible());
    EXPECT_EQ(view->Window(), view->guideWindow());
    EXPECT_EQ(made, 0);
    // The guide has one size.
    EXPECT_EQ(view->guideWindow()->minimumSize(), view->guideWindow()->maximumSize());
    view->guideWindow()->guide()->GuidePC_Bt()->click();
    ASSERT_TRUE(view->mainWindow());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(dressed, 2);
    EXPECT_TRUE(view->mainWindow()->isVisible());
    EXPECT_FALSE(view->guideWindow()->isVisible());
    EXPECT_FALSE(settings->isGuide());
    // The guide closed itself after the choice: the run goes on.
    EXPECT_EQ(ended.count(), 0);
    // Centred on its screen, and never smaller than it opened.
    const QRect area = view->mainWindow()->screen()->availableGeometry();
    EXPECT_LE((view->mainWindow()->frameGeometry().center() - area.center()).manhattanLength(), 2)
        << view->mainWindow()->frameGeometry().x() << "," << view->mainWindow()->frameGeometry().y() << " " << view->mainWindow()->frameGeometry().width() << "x" << view->mainWindow()->frameGeometry().height() << " in " << area.width() << "x" << area.height();
    EXPECT_EQ(view->mainWindow()->minimumSize(), view->mainWindow()->size());
    EXPECT_EQ(view->mainWindow()->content()->size(), QSize(ViewController::kWidth, ViewController::kHeight));
    view->mainWindow()->close();
    EXPECT_EQ(ended.count(), 1);
}

TEST_F(FirstWindow, WithTheGuideDoneTheMainWindowComesFirst)
{
    settings->SaveGuide();
    view->viewDidLoad();
    EXPECT_FALSE(view->guideWindow());
    ASSERT_TRUE(view->mainWindow());
    EXPECT_TRUE(view->mainWindow()->isVisible());
    EXPECT_EQ(view->mainWindow()->content(), ViewController::shareInstance());
}

// The main window's own close, as its close button does it, ends the run.
TEST_F(FirstWindow, TheMainWindowClosedFromItsContentEndsTheRun)
{
    settings->SaveGuide();
    QSignalSpy ended(view.get(), &NSMainView::lastWindowClosed);
    view->viewDidLoad();
    view->mainWindow()->content()->CloseWin();
    EXPECT_FALSE(view->mainWindow()->isVisible());
    EXPECT_EQ(ended.count(), 1);
}

// The phone choice: the companion's window, and when it closes the guide again; the guide is not
// marked as done. Closing the guide itself ends the run.
TEST_F(FirstWindow, ThePhoneChoiceLeadsBackToTheGuide)
{
    QSignalSpy ended(view.get(), &NSMainView::lastWindowClosed);
    view->viewDidLoad();
    view->guideWindow()->guide()->GuideIOS_Bt()->click();
    EXPECT_FALSE(view->guideWindow()->isVisible());
    ASSERT_TRUE(NSDownloadPackageView::isWindowLoaded());
    NSDownloadPackageView& download = NSDownloadPackageView::shareInstance();
    EXPECT_TRUE(download.isVisible());
    EXPECT_EQ(download.delegate(), view.get());
    EXPECT_EQ(ended.count(), 0);
    download.close();
    EXPECT_TRUE(view->guideWindow()->isVisible());
    EXPECT_TRUE(settings->isGuide());
    EXPECT_FALSE(view->mainWindow());
    EXPECT_EQ(ended.count(), 0);
    view->guideWindow()->close();
    EXPECT_EQ(ended.count(), 1);
}

} // namespace
