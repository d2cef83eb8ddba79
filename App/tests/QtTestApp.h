// The one QApplication of the test program, made on first use on the main thread (the tests run
// there), on the offscreen platform unless QT_QPA_PLATFORM names another.
#pragma once

#include <QApplication>
#include <cstdlib>

inline QApplication& qtTestApp()
{
    static int argc = 1;
    static char name[] = "velmor_app_tests";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Never destroyed: input devices made by synthetic mouse and key events would otherwise be
    // deleted with it after Qt's own registries are gone at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
