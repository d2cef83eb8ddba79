#include "App/shell/ApplicationRun.h"

#include <QApplication>
#include <QMenuBar>

#include "App/AppInterfaceHooks.h"
#include "App/Appearance.h"
#include "App/ApplicationNames.h"
#include "App/Configuration.h"
#include "App/ControlTweaks.h"
#include "App/Fonts.h"
#include "App/shell/ViewController.h"
#include "DiskLib/DiskManager.h"
#include "Wizard/NSViewCntrollerSelectDisk.h"

void prepareApplication(QApplication& app)
{
    // Before any window, so title bars and message boxes name the program.
    setApplicationNames();
    app.setWindowIcon(appearanceIcon(QStringLiteral("AppIcon"), true));
    // Between the guide and the companion's window no window may show for a moment; the run
    // ends only through the main window, the guide or the quit command.
    app.setQuitOnLastWindowClosed(false);
    // Control-C and Control-V go to the focused text field before any window shortcut.
    TextFieldCopyPaste::install(&app);
    // The engine reaches the interface through these from its first use on.
    installInterfaceHooks();
}

ApplicationRun::ApplicationRun(Configuration& settings, AppServices& services, const DiskTable& disks,
                               DiskManager* watcher)
    : m_settings(settings), m_watcher(watcher), m_delegate(settings, services), m_mainView(settings, [&disks, watcher] {
          auto content = std::make_unique<ViewController>(disks, makeScanManagerSource());
          if (watcher)
              watcher->setDelegate(content->diskStep());
          return content;
      })
{
    m_mainView.setWindowDresser([this](QMainWindow* window) { m_delegate.installMenus(window->menuBar()); });
    QObject::connect(&m_mainView, &NSMainView::lastWindowClosed, &m_delegate, [this] {
        if (m_delegate.applicationShouldTerminateAfterLastWindowClosed())
            QCoreApplication::quit();
    });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &m_delegate, &AppDelegate::applicationWillTerminate);
}

ApplicationRun::~ApplicationRun()
{
    if (m_watcher)
        m_watcher->setDelegate(nullptr);
}

void ApplicationRun::launch()
{
    // The windows are made with the faces of the language they open in.
    applyLanguageFonts(m_settings.getLanguage());
    m_mainView.viewDidLoad();
    m_delegate.applicationDidFinishLaunching();
}
