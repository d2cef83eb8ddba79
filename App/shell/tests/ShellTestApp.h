// The shell tests' application: the offscreen QApplication of the interface tests, named as the
// program names itself, with the user's folders (home, caches, data) in one temporary folder of
// the test program, so settings, caches, scratch folders and logs never touch the real ones.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/ApplicationNames.h"
#include "App/tests/QtTestApp.h"
#include "testsupport/TestImages.h"

// Never destroyed (the application outlives every static) and removed at exit, since each test
// runs as a process of its own.
inline const testsupport::TempDir& shellTestHome()
{
    static testsupport::TempDir* home = new testsupport::TempDir();
    static const int removal = std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(home->path(), ec);
    });
    (void)removal;
    return *home;
}

inline QApplication& shellTestApp()
{
    static QApplication* app = [] {
        const testsupport::TempDir& home = shellTestHome();
        ::setenv("HOME", home.path().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", home.file("cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", home.file("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", home.file("config").c_str(), 1);
        ::setenv("LANG", "C.UTF-8", 1);
        QApplication* a = &qtTestApp();
        setApplicationNames();
        QApplication::setQuitOnLastWindowClosed(false);
        return a;
    }();
    return *app;
}

// Serves the event loop until done() holds or the time is up; answers done().
template <typename Pred>
bool pumpUntil(Pred done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}
