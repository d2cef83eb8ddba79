// The start-up and the termination in their orders, the reports they send, the menus and the
// language switch, with a recording stand-in for everything outside the settings and settings
// of their own in a temporary folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App/Configuration.h"
#include "App/NSLanguageText.h"
#include "App/shell/AppDelegate.h"
#include "App/shell/AppServices.h"
#include "App/shell/LogFile.h"
#include "App/shell/NSMainView.h"
#include "App/shell/ViewController.h"
#include "App/shell/tests/ShellTestApp.h"
#include "Wizard/core/RestartWithRights.h"
#include "SyncSource/UserActionAnalysis/NSGuideView.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerCheckUpdateApp.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerNewFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowsAbout.h"
#include "Wizard/tests/WizardFakes.h"

namespace {

// Every call, in order, as "name argument"; the report answers are the test's.
struct RecordingServices : AppServices {
    std::vector<std::string> calls;
    Configuration* settings = nullptr;
    bool installAccepted = true, activityAccepted = true, threadsStop = true;
    void note(const std::string& call) { calls.push_back(call); }
    void activate() override { note("activate"); }
    void SetDomainName(const std::string& v) override { note("SetDomainName " + v); }
    void SetOS(const std::string& v) override { note("SetOS " + v); }
    void SetAppId(int32_t v) override { note("SetAppId " + std::to_string(v)); }
    void SetVersion(const std::string& v) override { note("SetVersion " + v); }
    void SetChannelCode(const std::string& v) override { note("SetChannelCode " + v); }
    void SetMachineCode(const std::string& v) override { note("SetMachineCode " + v); }
    void SetReportKey(const std::string& v) override { note("SetReportKey " + v); }
    bool ProductAction(int32_t type, bool wait) override
    {
        note("ProductAction " + std::to_string(type) + (wait ? " wait" : ""));
        return type == 1 ? installAccepted : activityAccepted;
    }
    bool EventAction(bool wait) override
    {
        note(std::string("EventAction") + (wait ? " wait" : ""));
        return true;
    }
    void CreatePreviewPath() override { note("CreatePreviewPath"); }
    void DeleteVirtualDisk() override { note("DeleteVirtualDisk"); }
    void DeletePreviewPath() override { note("DeletePreviewPath"); }
    void redirectNSlogToDocumentFolder() override { note("redirect"); }
    void log(const std::string& line) override { note("log " + line); }
    // The settings mark the run as started before the disks are followed.
    void detection() override { note("detection UploadException=" + settings->ReadData("UploadException")); }
    bool stopRunningThreads(std::chrono::milliseconds wait) override
    {
        note("stopRunningThreads " + std::to_string(wait.count()));
        return threadsStop;
    }
    void openUrl(const QUrl& url) override { note("openUrl " + url.toString().toStdString()); }
    // The outcome the launch with rights answers.
    platform::LaunchResult launch;
    void launchWithRights(const std::vector<std::string>& argv,
                          std::function<void(const platform::LaunchResult&)> done) override
    {
        std::string call = "launchWithRights";
        for (const std::string& a : argv)
            call += " " + a;
        note(call);
        done(launch);
    }
    void exitRun(int status) override { note("exitRun " + std::to_string(status)); }
};

platform::LaunchResult launchResult(bool started, bool replaced, int exitCode)
{
    platform::LaunchResult r;
    r.started = started;
    r.replaced = replaced;
    r.exitCode = exitCode;
    return r;
}

std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y/%m/%d", &local);
    return buf;
}

class StartAndEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        shellTestApp();
        writeDefaults("0");
    }
    void TearDown() override
    {
        delegate.reset();
        settings.reset();
        NSLanguageText::shareInstance().LoadLanguageTextData(0);
    }
    void writeDefaults(const std::string& language)
    {
        std::ofstream(folder.file("Configuration.plist"))
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>Partner</key><string>77</string><key>Language</key><string>"
            << language
            << "</string><key>ReportServer</key><string>report.test</string>"
               "<key>ReportServerCN</key><string>report-cn.test</string>"
               "<key>ReportKey</key><string>0123456789abcdef</string>"
               "<key>ChineseMarketSite</key><string>https://cn.test</string></dict></plist>\n";
        std::ofstream(folder.file("os-release")) << "ID=debian\nVERSION_ID=\"12\"\n";
    }
    // A start of the program on these settings: the delegate made and its start-up run.
    void start(bool launch = true)
    {
        delegate.reset();
        settings.reset();
        ConfigurationEnvironment env;
        env.settingsFolder = folder.file("Velmor");
        env.bundleDefaults = folder.file("Configuration.plist");
        env.netRoot = folder.file("no-net");
        env.routeFile = folder.file("no-route");
        env.osRelease = folder.file("os-release");
        env.localeName = "en_GB.UTF-8";
        settings = std::make_unique<Configuration>(env, NSLanguageText::shareInstance());
        services.settings = settings.get();
        services.calls.clear();
        delegate = std::make_unique<AppDelegate>(*settings, services);
        if (launch)
            delegate->applicationDidFinishLaunching();
    }
    std::vector<std::string> callsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& c : services.calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    testsupport::TempDir folder;
    RecordingServices services;
    std::unique_ptr<Configuration> settings;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(StartAndEnd, TheStartUpRunsInItsOrder)
{
    start();
    const std::vector<std::string> want = {
        "activate",
        "SetDomainName report.test",
        "SetOS Linux-12",
        "SetAppId 2",
        "SetVersion " + settings->GetBundleVersion(),
        "SetChannelCode 77",
        "SetMachineCode " + settings->MachineCode(),
        "SetReportKey 0123456789abcdef",
        "CreatePreviewPath",
        "redirect",
        "log 【日志】系统版本：Linux-12",
        "log 【日志】软件版本：" + settings->GetBundleVersion(),
        "log 【日志】APP下载渠道URL: unknown",
        "detection UploadException=1",
        "ProductAction 1 wait",
        "ProductAction 3 wait",
        "log 【日志】[语言]en_GB",
    };
    EXPECT_EQ(services.calls, want);
    // Both reports went out: the date stands for both.
    EXPECT_EQ(settings->ReadData("StatInstallation_Key"), today());
    EXPECT_TRUE(delegate->MenuScanOtherType()->isChecked());
}

TEST_F(StartAndEnd, TheReportsGoOutWhenDue)
{
    struct Case {
        const char* stored; // "StatInstallation_Key" before the start
        bool installAccepted, activityAccepted;
        std::vector<std::string> reports;
        std::string after;
    };
    const Case cases[] = {
        // A second start on the same day sends neither.
        {"today", true, true, {}, "today"},
        // A later day: only the activity report.
        {"2020/01/01", true, true, {"ProductAction 3 wait"}, "today"},
        // Installed, but today's report refused: the stored value stays.
        {"1", true, false, {"ProductAction 3 wait"}, "1"},
        // Both refused: nothing is stored and the next start sends both again.
        {"", false, false, {"ProductAction 1 wait", "ProductAction 3 wait"}, ""},
        // Installation refused, activity accepted: the date counts as installed too.
        {"", false, true, {"ProductAction 1 wait", "ProductAction 3 wait"}, "today"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        start(false);
        settings->WriteData(std::string(c.stored) == "today" ? today() : c.stored, "StatInstallation_Key");
        services.installAccepted = c.installAccepted;
        services.activityAccepted = c.activityAccepted;
        services.calls.clear();
        delegate->applicationDidFinishLaunching();
        EXPECT_EQ(callsStartingWith("ProductAction"), c.reports);
        EXPECT_EQ(settings->ReadData("StatInstallation_Key"), c.after == "today" ? today() : c.after);
    }
}

TEST_F(StartAndEnd, TheChineseMarketEditionReportsToItsServerAndHidesTheLanguages)
{
    writeDefaults("1");
    start();
    EXPECT_EQ(services.calls.at(1), "SetDomainName report-cn.test");
    EXPECT_EQ(settings->getLanguage(), 1);
    EXPECT_FALSE(delegate->LanguageMenu()->isVisible());
    EXPECT_TRUE(delegate->PrivacyMenu()->isVisible());
    for (int64_t n = 0; n < NSLanguageText::kLanguageCount; ++n)
        if (QAction* item = delegate->languageItem(n)) {
            EXPECT_FALSE(item->isChecked()) << n;
        }
    EXPECT_EQ(callsStartingWith("log 【日志】[语言]"), (std::vector<std::string>{"log 【日志】[语言]zh_CN"}));
    // Its feedback is the order form; its privacy page is on its own site.
    delegate->FeedbackEvent();
    EXPECT_TRUE(NSWindowControllerNewFeedback::isWindowLoaded());
    delegate->PrivacyMenuEvent();
    EXPECT_EQ(services.calls.back(), "openUrl https://cn.test/privacy.html");
}

TEST_F(StartAndEnd, TheTerminationRunsInItsOrder)
{
    start();
    services.calls.clear();
    delegate->applicationWillTerminate();
    EXPECT_EQ(services.calls, (std::vector<std::string>{"stopRunningThreads 5000", "DeleteVirtualDisk",
                                                        "DeletePreviewPath", "EventAction wait"}));
    EXPECT_EQ(settings->ReadData("UploadException"), "0");
    EXPECT_TRUE(delegate->threadsEnded());

    // A worker that does not stop in time is told in the log; the rest of the end still runs.
    start();
    services.threadsStop = false;
    services.calls.clear();
    delegate->applicationWillTerminate();
    EXPECT_FALSE(delegate->threadsEnded());
    EXPECT_EQ(services.calls.at(1).rfind("log ", 0), 0u);
    EXPECT_EQ(services.calls.back(), "EventAction wait");
    EXPECT_EQ(settings->ReadData("UploadException"), "0");
}

TEST_F(StartAndEnd, ClosingTheLastWindowEndsTheRunNormally)
{
    start();
    EXPECT_EQ(settings->ReadData("UploadException"), "1");
    EXPECT_TRUE(delegate->applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_EQ(settings->ReadData("UploadException"), "0");
}

// The language switch tells each window in its order, after the texts of the new language were
// loaded; choosing the language already active tells none and stores nothing.
TEST_F(StartAndEnd, TheLanguageSwitchTellsTheWindowsInItsOrder)
{
    start();
    std::vector<std::string> told;
    std::vector<AppDelegate::LanguageWindow> windows;
    for (const AppDelegate::LanguageWindow& w : AppDelegate::languageWindows()) {
        const std::string name = w.name;
        windows.push_back({w.name, [&told, name](int64_t n) {
                               told.push_back(name + " " + std::to_string(n) + " " + NSLanguageText::UiText("NextBt"));
                           }});
    }
    delegate->setLanguageWindows(windows);
    delegate->setLanguage(5);
    EXPECT_EQ(told, (std::vector<std::string>{"ViewController 5 Weiter", "NSWindowsAbout 5 Weiter",
                                              "NSWindowControllerCheckUpdateApp 5 Weiter",
                                              "NSWindowControllerFeedback 5 Weiter", "NSGuideView 5 Weiter"}));
    EXPECT_EQ(settings->ReadData("Language_Key"), "5");
    for (int64_t n = 0; n < NSLanguageText::kLanguageCount; ++n)
        if (QAction* item = delegate->languageItem(n)) {
            EXPECT_EQ(item->isChecked(), n == 5) << n;
        }
    EXPECT_EQ(delegate->AboutMenu()->text().toStdString(), NSLanguageText::Menu("AboutMenu"));
    EXPECT_EQ(delegate->LanguageMenu()->text().toStdString(), "Sprache");
    EXPECT_EQ(delegate->HelpMenu()->text().toStdString(), "Hilfe");
    EXPECT_TRUE(delegate->LanguageMenu()->isVisible());
    EXPECT_FALSE(delegate->PrivacyMenu()->isVisible());

    told.clear();
    settings->WriteData("x", "Language_Key");
    delegate->languageItem(5)->setChecked(false);
    delegate->setLanguage(5);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(settings->ReadData("Language_Key"), "x");
    EXPECT_TRUE(delegate->languageItem(5)->isChecked());
    EXPECT_EQ(delegate->AboutMenu()->text().toStdString(), NSLanguageText::Menu("AboutMenu"));

    // The menu items run the switch.
    delegate->languageItem(0)->trigger();
    EXPECT_EQ(settings->getLanguage(), 0);
    EXPECT_EQ(delegate->HelpMenu()->text().toStdString(), "Help");
}

// The real windows, open, take the new language's texts.
TEST_F(StartAndEnd, TheLanguageSwitchReachesTheOpenWindows)
{
    start();
    wizardtest::FakeTable disks;
    ViewController main(disks, std::make_unique<wizardtest::FakeSource>(), std::make_unique<wizardtest::FakeSource>());
    NSGuideView guide(*settings);
    NSWindowsAbout::shareInstance().Show();
    NSWindowControllerFeedback::shareInstance().Show();
    NSWindowControllerCheckUpdateApp& update = NSWindowControllerCheckUpdateApp::shareInstance();
    delegate->setLanguage(5);
    EXPECT_EQ(main.NextButton()->text().toStdString(), "Weiter");
    EXPECT_EQ(guide.GuideTitle()->text().toStdString(), NSLanguageText::UiText("GuideTitle"));
    EXPECT_EQ(NSWindowsAbout::shareInstance().CompanyTitle()->text().toStdString(), NSLanguageText::About("CompanyTitle"));
    const QList<QLabel*> feedbackLabels = NSWindowControllerFeedback::shareInstance().findChildren<QLabel*>();
    bool feedbackGerman = false;
    for (const QLabel* l : feedbackLabels)
        feedbackGerman |= l->text().toStdString() == NSLanguageText::FeedbackView("TitleText");
    EXPECT_TRUE(feedbackGerman);
    bool updateGerman = false;
    for (const QPushButton* b : update.findChildren<QPushButton*>())
        updateGerman |= b->text().toStdString() == NSLanguageText::CheckUpdateVie("CloesBt");
    EXPECT_TRUE(updateGerman);
    EXPECT_NE(NSLanguageText::UiText("GuideTitle"), "How would you like to recover data?");
    delegate->setLanguage(0);
    EXPECT_EQ(main.NextButton()->text().toStdString(), "Next");
    EXPECT_EQ(guide.GuideTitle()->text().toStdString(), "How would you like to recover data?");
    NSWindowsAbout::shareInstance().close();
    NSWindowControllerFeedback::shareInstance().close();
    update.close();
}

TEST_F(StartAndEnd, TheMenuCommandsOpenTheirPages)
{
    start();
    services.calls.clear();
    delegate->HelpMenu()->trigger();
    EXPECT_EQ(services.calls, (std::vector<std::string>{"openUrl " + NSLanguageText::URL("HelpUrl")}));
    services.calls.clear();
    delegate->OpenLogMenu()->trigger();
    ASSERT_EQ(services.calls.size(), 1u);
    EXPECT_NE(services.calls[0].find("/Rivoda-Mac"), std::string::npos) << services.calls[0];
    delegate->FeedbackEvent();
    EXPECT_TRUE(NSWindowControllerFeedback::isWindowLoaded());
    NSWindowControllerFeedback::shareInstance().close();
}

// The switch of the generic signatures, flipped twice, comes back to its first state; the
// start-up shows the stored state.
TEST_F(StartAndEnd, TheSignatureSwitchFlipsAndIsStored)
{
    start();
    ASSERT_TRUE(delegate->MenuScanOtherType()->isChecked());
    delegate->MenuScanOtherType()->trigger();
    EXPECT_FALSE(delegate->MenuScanOtherType()->isChecked());
    EXPECT_FALSE(settings->IsScanOtherType());
    EXPECT_EQ(settings->ReadData("isScanOtherType"), "0");
    start();
    EXPECT_FALSE(delegate->MenuScanOtherType()->isChecked());
    delegate->MenuScanOtherTypeEvent();
    EXPECT_TRUE(delegate->MenuScanOtherType()->isChecked());
    EXPECT_TRUE(settings->IsScanOtherType());
}

// The question of the restart with rights: Cancel does nothing, Restart runs this program again
// through pkexec with "sudo" for the new instance.
TEST_F(StartAndEnd, TheRestartQuestionRestartsOnItsFirstButton)
{
    start();
    services.launch = launchResult(true, false, 126);
    const auto question = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "TitleRoot" && w->isVisible())
                return qobject_cast<QMessageBox*>(w);
        return static_cast<QMessageBox*>(nullptr);
    };
    const auto press = [](QMessageBox* box, const std::string& title) {
        for (QAbstractButton* b : box->buttons())
            if (b->text().toStdString() == title)
                b->click();
    };
    for (const char* button : {"Cancel", "Restart"}) {
        SCOPED_TRACE(button);
        services.calls.clear();
        delegate->TitleRoot();
        QMessageBox* box = question();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(box->informativeText().toStdString(),
                  "No permissions were detected to read the disk, would you like to restart the App?");
        ASSERT_EQ(box->buttons().size(), 2);
        press(box, button);
        pumpUntil([&] { return !question(); }, 2000);
    }
    EXPECT_EQ(services.calls, (std::vector<std::string>{"launchWithRights pkexec " + ownExecutablePath() + " sudo"}));
}

// This instance ends, through the termination, a while after the new one runs; without a new
// instance it stays, and only a dismissed prompt goes unmentioned.
TEST_F(StartAndEnd, TheRestartWithRightsEndsThisInstanceOnlyOnceTheNewOneRuns)
{
    start(false);
    const std::string success = "log <" + ownExecutablePath() + ">运行成功！";
    struct Case {
        const char* name;
        platform::LaunchResult outcome;
        std::string log;
        bool ends;
    };
    const Case cases[] = {
        {"replaced by the new instance", launchResult(true, true, -1), success, true},
        {"new instance ran and ended", launchResult(true, false, 0), success, true},
        {"prompt dismissed", launchResult(true, false, 126), "", false},
        {"not authorised", launchResult(true, false, 127), "log Something went wrong", false},
        {"no pkexec", launchResult(false, false, -1), "log Something went wrong", false},
    };
    std::vector<std::unique_ptr<RecordingServices>> machines;
    std::vector<std::unique_ptr<AppDelegate>> delegates;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machines.push_back(std::make_unique<RecordingServices>());
        machines.back()->launch = c.outcome;
        delegates.push_back(std::make_unique<AppDelegate>(*settings, *machines.back()));
        delegates.back()->RootRun();
        std::vector<std::string> want = {"launchWithRights pkexec " + ownExecutablePath() + " sudo"};
        if (!c.log.empty())
            want.push_back(c.log);
        // Not at once: the new instance gets its moment first.
        EXPECT_EQ(machines.back()->calls, want);
    }
    const auto exits = [&] {
        size_t n = 0;
        for (const auto& m : machines)
            n += m->calls.back() == "exitRun 0";
        return n;
    };
    EXPECT_TRUE(pumpUntil([&] { return exits() == 2; }, 10000));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(machines[i]->calls.back() == "exitRun 0", cases[i].ends) << cases[i].name;
    delegates.clear();
}

// A command is an argument vector: its words reach the program as they stand, and its standard
// output comes back as it was written.
TEST(AppDelegateCommands, CMDAnswersTheOutputOfAnArgumentVector)
{
    EXPECT_EQ(AppDelegate::CMD({"printf", "%s|%s", "a b", "$(id); *"}), "a b|$(id); *");
    EXPECT_EQ(AppDelegate::CMD({"printf", "日志 é"}), "日志 é");
    EXPECT_EQ(AppDelegate::CMD({"/no/such/program"}), "");
    EXPECT_EQ(AppDelegate::CMD({}), "");
}

TEST_F(StartAndEnd, TheSystemTextFallsBackToTheSystemsName)
{
    std::ofstream(folder.file("os-release")) << "ID=debian\n";
    start(false);
    EXPECT_EQ(delegate->GetSysVersion(), "Linux");
}

// The log's name carries the ISO week-based year: the last days of December may belong to the
// next year's first week, and the first days of January to the last week of the year before.
TEST(LogFile, TheNameCarriesTheWeekBasedYear)
{
    struct Case {
        int year, month, day;
        const char* name;
    } cases[] = {
        {2024, 12, 30, "Velmor-2025-12-30 09:05:07.log"}, // Monday of week 1 of 2025
        {2021, 1, 1, "Velmor-2020-01-01 09:05:07.log"},   // Friday of week 53 of 2020
        {2026, 6, 15, "Velmor-2026-06-15 09:05:07.log"},
    };
    for (const Case& c : cases) {
        std::tm t{};
        t.tm_year = c.year - 1900;
        t.tm_mon = c.month - 1;
        t.tm_mday = c.day;
        t.tm_hour = 9;
        t.tm_min = 5;
        t.tm_sec = 7;
        t.tm_isdst = -1;
        std::mktime(&t); // fills in the weekday and the day of the year
        EXPECT_EQ(LogFileName(t), c.name) << c.year << "-" << c.month << "-" << c.day;
    }
}

// In a child, so this program's own output stays where it is: the three streams go into the
// file, which replaces one of the same name, in a folder made on the way.
TEST(LogFile, TheStreamsGoIntoAFreshFile)
{
    testsupport::TempDir dir;
    const std::string folder = dir.file("data/Rivoda-Mac");
    ASSERT_EQ(::mkdir(dir.file("data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    std::ofstream(folder + "/Velmor-x.log") << "an earlier run\n";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool ok = RedirectOutputToLog(folder, "Velmor-x.log");
        std::printf("out line\n");
        std::fprintf(stderr, "err line\n");
        std::fflush(stdout);
        std::_Exit(ok ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(folder + "/Velmor-x.log");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // Both lines and nothing of the earlier run; the buffered stream may come second.
    EXPECT_TRUE(text == "out line\nerr line\n" || text == "err line\nout line\n") << text;

    // A folder that cannot be made leaves the streams alone.
    EXPECT_FALSE(RedirectOutputToLog("/proc/no-such-folder/Rivoda-Mac", "Velmor-x.log"));
}

} // namespace
