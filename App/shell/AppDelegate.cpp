#include "App/shell/AppDelegate.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "App/ApplicationNames.h"
#include "App/Configuration.h"
#include "App/Fonts.h"
#include "App/NSLanguageText.h"
#include "App/shell/AppServices.h"
#include "App/shell/ViewController.h"
#include "SyncSource/UserActionAnalysis/NSGuideView.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerCheckUpdateApp.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowControllerNewFeedback.h"
#include "SyncSource/UserActionAnalysis/NSWindowsAbout.h"
#include "SyncSource/UserActionAnalysis/UserActionAnalysis.h"
#include "Wizard/core/RestartWithRights.h"
#include "platform/ProcessRunner.h"
#include "platform/XdgFolders.h"

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The languages the menu offers, each under its own name; the Chinese-market edition (1) has
// no item, as its menu is hidden.
struct LanguageRow {
    int64_t language;
    const char* name;
    const char* title;
};
const LanguageRow kLanguageRows[] = {
    {0, "MenuGB", "English"},  {2, "MenuHK", "繁體中文"}, {3, "MenuJP", "日本語"},     {4, "MenuKR", "한국어"},
    {5, "MenuDE", "Deutsch"},  {6, "MenuRU", "Русский"},   {7, "MenuEG", "العربية"},   {8, "MenuPT", "Português"},
    {9, "MenuES", "Español"},  {10, "MenuFR", "Français"}, {11, "MenuID", "Bahasa Indonesia"},
};

} // namespace

std::vector<AppDelegate::LanguageWindow> AppDelegate::languageWindows()
{
    return {
        {"ViewController",
         [](int64_t n) {
             if (ViewController* main = ViewController::shareInstance())
                 main->setLanguage(n);
         }},
        {"NSWindowsAbout",
         [](int64_t n) {
             if (NSWindowsAbout::isWindowLoaded())
                 NSWindowsAbout::shareInstance().setLanguage(n);
         }},
        {"NSWindowControllerCheckUpdateApp",
         [](int64_t n) {
             if (NSWindowControllerCheckUpdateApp::isWindowLoaded())
                 NSWindowControllerCheckUpdateApp::shareInstance().setLanguage(n);
         }},
        {"NSWindowControllerFeedback",
         [](int64_t n) {
             if (NSWindowControllerFeedback::isWindowLoaded())
                 NSWindowControllerFeedback::shareInstance().setLanguage(n);
         }},
        {"NSGuideView",
         [](int64_t n) {
             if (NSGuideView* guide = NSGuideView::shareInstance())
                 guide->setLanguage(n);
         }},
    };
}

AppDelegate::AppDelegate(Configuration& settings, AppServices& services, QObject* parent)
    : QObject(parent), m_settings(settings), m_services(services), m_languageWindows(languageWindows())
{
    buildMenus();
}

AppDelegate::~AppDelegate()
{
    delete m_appMenu;
    delete m_languageMenu;
    delete m_helpMenu;
}

void AppDelegate::buildMenus()
{
    auto item = [this](QMenu* menu, const char* name, void (AppDelegate::*command)()) {
        QAction* a = menu->addAction(QString());
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, command);
        return a;
    };
    m_appMenu = new QMenu(applicationDisplayName());
    m_appMenu->setObjectName("ApplicationMenu");
    m_AboutMenu = item(m_appMenu, "AboutMenu", &AppDelegate::AboutEvent);
    m_UpdateMenu = item(m_appMenu, "UpdateMenu", &AppDelegate::CheckUpDateEvent);
    m_appMenu->addSeparator();
    m_MenuScanOtherType = m_appMenu->addAction(QStringLiteral("Include Other File Types in Deep Scans"));
    m_MenuScanOtherType->setObjectName("MenuScanOtherType");
    m_MenuScanOtherType->setCheckable(true);
    // Qt flips the mark before it reports the click; the command does the flipping.
    connect(m_MenuScanOtherType, &QAction::triggered, this, [this](bool checked) {
        m_MenuScanOtherType->setChecked(!checked);
        MenuScanOtherTypeEvent();
    });
    m_OpenLogMenu = item(m_appMenu, "OpenLogMenu", &AppDelegate::OpenLogPahtMeunEvent);
    m_OpenLogMenu->setText(QStringLiteral("Open Log Folder"));
    m_appMenu->addSeparator();
    m_OutApp = m_appMenu->addAction(QString());
    m_OutApp->setObjectName("OutApp");
    m_OutApp->setShortcut(QKeySequence::Quit);
    connect(m_OutApp, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_languageMenu = new QMenu;
    m_languageMenu->setObjectName("LanguageMenu");
    for (const LanguageRow& row : kLanguageRows) {
        QAction* a = m_languageMenu->addAction(QString::fromUtf8(row.title));
        a->setObjectName(row.name);
        a->setCheckable(true);
        const int64_t language = row.language;
        connect(a, &QAction::triggered, this, [this, language] { setLanguage(language); });
        m_languageItems.push_back({language, a});
    }

    m_helpMenu = new QMenu;
    m_helpMenu->setObjectName("HelpMenuBar");
    m_HelpMenu = item(m_helpMenu, "HelpMenu", &AppDelegate::BZEvent);
    m_Feedback = item(m_helpMenu, "Feedback", &AppDelegate::FeedbackEvent);
    m_PrivacyMenu = item(m_helpMenu, "PrivacyMenu", &AppDelegate::PrivacyMenuEvent);
    m_PrivacyMenu->setText(QStringLiteral("Privacy Policy"));
}

void AppDelegate::installMenus(QMenuBar* bar) const
{
    bar->addMenu(m_appMenu);
    bar->addMenu(m_languageMenu);
    bar->addMenu(m_helpMenu);
}

QAction* AppDelegate::LanguageMenu() const
{
    return m_languageMenu->menuAction();
}

QAction* AppDelegate::languageItem(int64_t language) const
{
    for (const LanguageItem& i : m_languageItems)
        if (i.language == language)
            return i.item;
    return nullptr;
}

std::string AppDelegate::GetSysVersion() const
{
    const std::string& version = m_settings.SysVersion();
    return version.empty() ? std::string("Linux") : "Linux-" + version;
}

// ---- Start-up and termination ----

void AppDelegate::applicationDidFinishLaunching()
{
    m_services.activate();
    const std::string partner = m_settings.Partner();
    const int64_t language = m_settings.getLanguage();
    const std::string host = m_settings.BundleValue(language == 1 ? "ReportServerCN" : "ReportServer");
    const std::string version = m_settings.GetBundleVersion();
    m_services.SetDomainName(host);
    m_services.SetOS(GetSysVersion());
    m_services.SetAppId(2);
    m_services.SetVersion(version);
    m_services.SetChannelCode(partner);
    m_services.SetMachineCode(m_settings.MachineCode());
    m_services.SetReportKey(m_settings.BundleValue("ReportKey"));
    m_services.CreatePreviewPath();
    m_services.redirectNSlogToDocumentFolder();
    m_services.log("【日志】系统版本：" + GetSysVersion());
    m_services.log("【日志】软件版本：" + version);
    m_services.log("【日志】APP下载渠道URL: " + m_settings.ChannelAddress());
    m_settings.OpenUploadException();
    m_services.detection();
    m_MenuScanOtherType->setChecked(m_settings.IsScanOtherType());
    UpInstallation();
    UpActive();
    setLanguage(m_settings.getLanguage());
}

void AppDelegate::applicationWillTerminate()
{
    m_threadsEnded = m_services.stopRunningThreads(kQuitWait);
    if (!m_threadsEnded)
        m_services.log("【日志】退出时仍有线程未结束");
    m_services.DeleteVirtualDisk();
    m_services.DeletePreviewPath();
    m_services.EventAction(true);
    m_settings.CloseUploadException();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed()
{
    m_settings.CloseUploadException();
    return true;
}

void AppDelegate::UpInstallation()
{
    if (m_settings.isStatInstallation())
        return;
    if (m_services.ProductAction(UserActionAnalysis::Installation, true))
        m_settings.SaveStatInstallation();
}

void AppDelegate::UpActive()
{
    if (m_settings.isStatActive())
        return;
    if (m_services.ProductAction(UserActionAnalysis::Activity, true))
        m_settings.SaveStatActive();
}

// ---- Restart with administrator rights ----

void AppDelegate::TitleRoot()
{
    if (ownExecutablePath().empty())
        return;
    const RestartOfferTexts texts = restartOfferTexts(m_settings.getLanguage());
    auto* box = new QMessageBox(QMessageBox::Information, applicationDisplayName(), QString(), QMessageBox::NoButton);
    box->setObjectName("TitleRoot");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(qs(texts.informative));
    QPushButton* restart = box->addButton(qs(texts.restart), QMessageBox::AcceptRole);
    box->addButton(qs(texts.cancel), QMessageBox::RejectRole);
    connect(box, &QMessageBox::finished, this, [this, box, restart] {
        if (box->clickedButton() == restart)
            RootRun();
    });
    // open() would make it window-modal; shown, it keeps the whole program waiting for it.
    box->show();
}

void AppDelegate::RootRun()
{
    const std::string executable = ownExecutablePath();
    const std::vector<std::string> argv = restartArguments(executable, {"sudo"});
    if (argv.empty())
        return;
    QPointer<AppDelegate> self(this);
    m_services.launchWithRights(argv, [self, executable](const platform::LaunchResult& r) {
        if (!self || restartDismissed(r))
            return;
        // Without a new instance this one stays: ending it would leave the user with none.
        if (!restartEndsProgram(r)) {
            self->m_services.log("Something went wrong");
            return;
        }
        self->m_services.log("<" + executable + ">运行成功！");
        QTimer::singleShot(kExitDelay, self, &AppDelegate::Exit);
    });
}

std::string AppDelegate::CMD(const std::vector<std::string>& argv)
{
    return platform::runProcess(argv).output;
}

void AppDelegate::Exit()
{
    m_services.exitRun(0);
}

// ---- Language ----

void AppDelegate::setLanguage(int64_t language)
{
    const std::string locale = NSLanguageText::languageLocale(language);
    m_services.log("【日志】[语言]" + (locale.empty() ? std::to_string(language) : locale));
    for (const LanguageItem& i : m_languageItems)
        i.item->setChecked(i.language == language);
    if (language != m_settings.getLanguage()) {
        // The texts and the faces come first, so each window told fetches the new language's
        // texts and fonts.
        m_settings.setLanguage(language);
        applyLanguageFonts(language);
        for (const LanguageWindow& w : m_languageWindows)
            w.setLanguage(language);
    }
    m_AboutMenu->setText(qs(NSLanguageText::Menu("AboutMenu")));
    m_UpdateMenu->setText(qs(NSLanguageText::Menu("UpdateMenu")));
    m_OutApp->setText(qs(NSLanguageText::Menu("OutApp")));
    m_Feedback->setText(qs(NSLanguageText::Menu("Feedback")));
    m_HelpMenu->setText(qs(NSLanguageText::Menu("HelpMenu")));
    m_helpMenu->setTitle(qs(NSLanguageText::Menu("HelpMenu")));
    m_languageMenu->setTitle(qs(NSLanguageText::Menu("LanguageMenu")));
    const bool chineseMarket = m_settings.getLanguage() == 1;
    LanguageMenu()->setVisible(!chineseMarket);
    m_PrivacyMenu->setVisible(chineseMarket);
    if (ViewController* main = ViewController::shareInstance())
        main->UpdateViewDarkAqua();
}

// ---- Menu commands ----

void AppDelegate::BZEvent()
{
    m_services.openUrl(QUrl(qs(NSLanguageText::URL("HelpUrl"))));
}

void AppDelegate::CheckUpDateEvent()
{
    NSWindowControllerCheckUpdateApp::shareInstance().Show(this);
}

void AppDelegate::FeedbackEvent()
{
    if (m_settings.getLanguage() == 1)
        NSWindowControllerNewFeedback::shareInstance().Show(this);
    else
        NSWindowControllerFeedback::shareInstance().Show(this);
}

void AppDelegate::AboutEvent()
{
    NSWindowsAbout::shareInstance().Show(this);
}

void AppDelegate::PrivacyMenuEvent()
{
    const std::string site = m_settings.BundleValue("ChineseMarketSite");
    if (!site.empty())
        m_services.openUrl(QUrl(qs(site + "/privacy.html")));
}

void AppDelegate::MenuScanOtherTypeEvent()
{
    const bool on = !m_MenuScanOtherType->isChecked();
    m_MenuScanOtherType->setChecked(on);
    m_settings.setIsScanOtherType(on);
}

void AppDelegate::OpenLogPahtMeunEvent()
{
    if (platform::applicationSupportFolder().empty())
        return;
    m_services.openUrl(QUrl::fromLocalFile(qs(ReportLogFolder())));
}
