// The first thing the program shows: the first-run guide while the settings say it is due, else
// the main window. The guide's choice of this computer opens the main window; its choice of a
// phone opens the companion's window, after which the guide shows again. Main thread only.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "SyncSource/UserActionAnalysis/NSDownloadPackageView.h"
#include "SyncSource/UserActionAnalysis/NSGuideView.h"

class Configuration;
class ViewController;

// The window of the main window controller; closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(std::unique_ptr<ViewController> content);
    ViewController* content() const { return m_content; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ViewController* m_content;
};

// The guide's window. A close by the user, rather than by the guide after a choice, ends the
// program as closing the main window does.
class GuideWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit GuideWindow(Configuration& settings);
    NSGuideView* guide() const { return m_guide; }
    // Set once the guide's delegate has its choice, before the guide closes its window.
    void setChoiceMade(bool made) { m_choiceMade = made; }

signals:
    void closedByUser();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    NSGuideView* m_guide;
    bool m_choiceMade = false;
};

class NSMainView : public QObject, public NSGuideViewDelegate, public NSDownloadPackageViewDelegate {
    Q_OBJECT
public:
    using ContentFactory = std::function<std::unique_ptr<ViewController>()>;

    // makeContent builds the main window's controller when the main window is first wanted.
    NSMainView(Configuration& settings, ContentFactory makeContent, QObject* parent = nullptr);
    ~NSMainView() override;

    // The guide when it is due, else the main window.
    void viewDidLoad();
    void ActivationPCRecovery();
    void ActivationMobileRecovery();

    // NSGuideViewDelegate
    void SelectPCRecovery() override;
    void SelectMobileRecovery() override;
    // NSDownloadPackageViewDelegate
    void NSDownloadPackageView_CloseEvent() override;

    // Every window made gets the program's menus through this.
    void setWindowDresser(std::function<void(QMainWindow*)> dress) { m_dress = std::move(dress); }

    MainWindow* mainWindow() const { return m_mainWindow; }
    GuideWindow* guideWindow() const { return m_guideWindow; }
    // The window arranged last.
    QWidget* Window() const { return m_Window; }

    // Centres a window on the screen it is on (the primary one before it shows).
    static void centreOnScreen(QWidget* window);

signals:
    // The main window or the guide was closed by the user: the program ends.
    void lastWindowClosed();

private:
    Configuration& m_settings;
    ContentFactory m_makeContent;
    std::function<void(QMainWindow*)> m_dress;
    QPointer<MainWindow> m_mainWindow;
    QPointer<GuideWindow> m_guideWindow;
    QPointer<QWidget> m_Window;
};
