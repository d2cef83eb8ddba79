// The about window (name and logo centred together, version, web site, the strip that follows
// the appearance) and the first-run guide (which choice marks the guide as done, the exception
// flag outside the Chinese-market edition, the delegate's calls).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "ServiceWindowFixture.h"
#include "SyncSource/UserActionAnalysis/NSGuideView.h"
#include "SyncSource/UserActionAnalysis/NSWindowsAbout.h"

namespace {

class AboutWindow : public ServiceWindowTest {
protected:
    void SetUp() override
    {
        ServiceWindowTest::SetUp();
        QGuiApplication::setApplicationDisplayName("Velmor");
        window = std::make_unique<NSWindowsAbout>(*settings);
    }
    void TearDown() override
    {
        window.reset();
        QGuiApplication::setApplicationDisplayName(QString());
        ServiceWindowTest::TearDown();
    }
    std::unique_ptr<NSWindowsAbout> window;
};

} // namespace

TEST_F(AboutWindow, NameAndLogoStayCentredTogether)
{
    int lastLeft = 1000;
    for (const char* name : {"Velmor", "Velmor Data Recovery", "Velmor Data Recovery Pro"}) {
        SCOPED_TRACE(name);
        QGuiApplication::setApplicationDisplayName(name);
        window->setLanguage(0);
        const QRect app = window->AppName()->geometry(), logo = window->Logo()->geometry();
        const float w =
            NSWindowsAbout::widthForString(name, static_cast<float>(window->AppName()->font().pointSizeF())) + 5;
        EXPECT_EQ(window->AppName()->text(), name);
        EXPECT_NEAR(app.width(), w, 1);
        EXPECT_EQ(app.height(), 22);
        EXPECT_EQ(app.bottom() + 1, window->height() - 152); // 152 above the bottom edge
        EXPECT_EQ(logo.right() + 1 + 5, app.left());
        EXPECT_EQ(logo.bottom() + 1, window->height() - 139);
        EXPECT_NEAR((logo.left() + app.right() + 1) / 2.0, window->width() / 2.0 - 2.5, 1.5);
        EXPECT_LT(app.left(), lastLeft); // a longer name moves the pair left
        lastLeft = app.left();
    }
}

TEST_F(AboutWindow, TextsAndTheWebSite)
{
    EXPECT_EQ(window->ShowVersion()->text(), "Version 1.0.0");
    EXPECT_EQ(window->OfficialButton()->text(), "Website: https://www.velmor.example/en/");
    EXPECT_EQ(window->OfficialButton()->palette().color(QPalette::ButtonText), QColor(Qt::white));
    EXPECT_EQ(window->CompanyTitle()->text(), "Copyright © 2026 Velmor. All rights reserved.");
    window->OfficialButton()->click();
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl("https://www.velmor.example/en/"));

    settings->setLanguage(1);
    window->setLanguage(1);
    EXPECT_EQ(window->ShowVersion()->text(), "版本 1.0.0");
}

TEST_F(AboutWindow, TheStripFollowsTheAppearance)
{
    // Bottom-up frames of y -10, height 105 (light) and y 53, height 42 (dark) in a window 240 high.
    EXPECT_EQ(window->NavigationBackground()->geometry(), QRect(0, 145, 400, 105));
    window->setPalette(darkPalette());
    EXPECT_EQ(window->NavigationBackground()->geometry(), QRect(0, 145, 400, 42));
    window->setPalette(QApplication::style()->standardPalette());
    EXPECT_EQ(window->NavigationBackground()->geometry(), QRect(0, 145, 400, 105));
}

namespace {

class RecordingGuideDelegate : public NSGuideViewDelegate {
public:
    void SelectPCRecovery() override { calls.push_back("pc"); }
    void SelectMobileRecovery() override { calls.push_back("mobile"); }
    std::vector<std::string> calls;
};

class GuideView : public ServiceWindowTest {};

} // namespace

TEST_F(GuideView, TheComputerChoiceMarksTheGuideAsDone)
{
    const struct {
        int64_t language;
        bool exception;
    } cases[] = {{0, true}, {1, false}, {7, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        settings->WriteData("", "Guide_Key");
        settings->SetException(false);
        settings->setLanguage(c.language);
        EXPECT_EQ(NSGuideView::shareInstance(), nullptr);
        {
            NSGuideView guide(*settings);
            EXPECT_EQ(NSGuideView::shareInstance(), &guide);
            RecordingGuideDelegate delegate;
            guide.setDelegate(&delegate);
            guide.show();
            EXPECT_TRUE(settings->isGuide());
            guide.GuidePC_Bt()->click();
            EXPECT_EQ(delegate.calls, std::vector<std::string>{"pc"});
            EXPECT_FALSE(guide.isVisible());
            EXPECT_FALSE(settings->isGuide());
            EXPECT_EQ(settings->isException(), c.exception);
        }
        EXPECT_EQ(NSGuideView::shareInstance(), nullptr);
    }
}

TEST_F(GuideView, ThePhoneChoiceLeavesTheGuideForNextTime)
{
    NSGuideView guide(*settings);
    RecordingGuideDelegate delegate;
    guide.setDelegate(&delegate);
    guide.show();
    guide.GuideIOS_Bt()->click();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"mobile"});
    EXPECT_FALSE(guide.isVisible());
    EXPECT_TRUE(settings->isGuide());
    EXPECT_FALSE(settings->isException());

    guide.setDelegate(nullptr);
    guide.show();
    guide.GuidePC_Bt()->click(); // without a delegate the choice still counts
    EXPECT_FALSE(settings->isGuide());
}

TEST_F(GuideView, TextsFollowTheLanguage)
{
    NSGuideView guide(*settings);
    EXPECT_EQ(guide.GuideTitle()->text(), "How would you like to recover data?");
    EXPECT_EQ(guide.GuidePCTitle()->text(), "Computer Recovery");
    EXPECT_EQ(guide.GuideIOSTitle()->text(), "Phone Recovery");
    settings->setLanguage(1);
    guide.setLanguage(1);
    EXPECT_EQ(guide.GuidePCTitle()->text(), "电脑数据恢复");
    EXPECT_EQ(guide.GuideIOSText()->text(), "从 iPhone 或 iPad 中恢复照片、信息和联系人。");
}
