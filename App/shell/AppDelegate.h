// The program's start-up and termination and its menus: what runs once the first window is up
// (reports set up, scratch folder, log file, disk watch, the installation and activity reports,
// the language), what runs at exit (workers stopped, scratch folder removed, queued events sent,
// the run marked as ended), and the menu commands, of which the language switch tells every
// long-lived window. Main thread only.
#pragma once

#include <QObject>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AppServices;
class Configuration;
class QAction;
class QMenu;
class QMenuBar;

class AppDelegate : public QObject {
    Q_OBJECT
public:
    // How long the workers still running at exit are waited for, all together.
    static constexpr std::chrono::milliseconds kQuitWait{5000};

    // A window the language switch tells, in the switch's order.
    struct LanguageWindow {
        const char* name;
        std::function<void(int64_t)> setLanguage;
    };
    // The main window, the about window, the update check, the feedback form and the guide,
    // each told only when it exists.
    static std::vector<LanguageWindow> languageWindows();

    AppDelegate(Configuration& settings, AppServices& services, QObject* parent = nullptr);
    ~AppDelegate() override;

    void applicationDidFinishLaunching();
    void applicationWillTerminate();
    // The last window closed: the run ends normally.
    bool applicationShouldTerminateAfterLastWindowClosed();
    // Whether every worker had ended when the program terminated.
    bool threadsEnded() const { return m_threadsEnded; }

    void UpInstallation();
    void UpActive();

    // How long this instance stays after the restart with rights has started the new one.
    static constexpr std::chrono::milliseconds kExitDelay{3000};
    // The restart with administrator rights: the question (texts fixed in the program, as the
    // scan header's offer has them), then RootRun on its first button. Nothing offers it yet.
    void TitleRoot();
    // Starts this program again through pkexec; once the new instance runs, this one ends
    // after kExitDelay. A dismissed prompt changes nothing; a refusal or failure is logged and
    // this instance goes on.
    void RootRun();
    // Runs a program from an argument vector (never through a shell) and answers its standard
    // output; "" when it cannot start.
    static std::string CMD(const std::vector<std::string>& argv);
    // Ends the run with status 0, through the termination.
    void Exit();
    // "Linux-" and the system's version, or "Linux" alone when it has none.
    std::string GetSysVersion() const;

    // The language switch.
    void setLanguage(int64_t language);
    void setLanguageWindows(std::vector<LanguageWindow> windows) { m_languageWindows = std::move(windows); }

    // Menu commands.
    void BZEvent();
    void CheckUpDateEvent();
    void FeedbackEvent();
    void AboutEvent();
    void PrivacyMenuEvent();
    void MenuScanOtherTypeEvent();
    void OpenLogPahtMeunEvent();

    // The three menus on a window's menu bar.
    void installMenus(QMenuBar* bar) const;

    // Menu items.
    QAction* LanguageMenu() const;
    // The item of a language number; null for 1 and numbers outside the table.
    QAction* languageItem(int64_t language) const;
    QAction* AboutMenu() const { return m_AboutMenu; }
    QAction* UpdateMenu() const { return m_UpdateMenu; }
    QAction* OutApp() const { return m_OutApp; }
    QAction* Feedback() const { return m_Feedback; }
    QAction* HelpMenu() const { return m_HelpMenu; }
    QAction* PrivacyMenu() const { return m_PrivacyMenu; }
    QAction* MenuScanOtherType() const { return m_MenuScanOtherType; }
    QAction* OpenLogMenu() const { return m_OpenLogMenu; }

private:
    void buildMenus();

    Configuration& m_settings;
    AppServices& m_services;
    std::vector<LanguageWindow> m_languageWindows;
    bool m_threadsEnded = true;

    QMenu* m_appMenu = nullptr;
    QMenu* m_languageMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    struct LanguageItem {
        int64_t language;
        QAction* item;
    };
    std::vector<LanguageItem> m_languageItems;
    QAction* m_AboutMenu = nullptr;
    QAction* m_UpdateMenu = nullptr;
    QAction* m_OutApp = nullptr;
    QAction* m_Feedback = nullptr;
    QAction* m_HelpMenu = nullptr;
    QAction* m_PrivacyMenu = nullptr;
    QAction* m_MenuScanOtherType = nullptr;
    QAction* m_OpenLogMenu = nullptr;
};
