// The program as main runs it: the first window (the guide or the main window) with the menus on
// it, then the start-up; the end of the run when the main window or the guide is closed or the
// quit command is chosen; the termination when the event loop ends.
#pragma once

#include <memory>

#include "App/shell/AppDelegate.h"
#include "App/shell/NSMainView.h"

class AppServices;
class Configuration;
class DiskManager;
class DiskTable;
class QApplication;

// What the application object needs before any window: the names, the icon, the rule that only
// the main window or the guide ends the run, copy and paste in text fields, and the hooks the
// engine reaches the interface by. Once, on the main thread.
void prepareApplication(QApplication& app);

class ApplicationRun {
public:
    // watcher, when given, tells the disk step of arrivals and removals.
    ApplicationRun(Configuration& settings, AppServices& services, const DiskTable& disks, DiskManager* watcher);
    ~ApplicationRun();

    // The first window, then the start-up sequence.
    void launch();

    AppDelegate& delegate() { return m_delegate; }
    NSMainView& mainView() { return m_mainView; }

private:
    Configuration& m_settings;
    DiskManager* m_watcher;
    AppDelegate m_delegate;
    NSMainView m_mainView;
};
