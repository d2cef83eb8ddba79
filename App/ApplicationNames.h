// The program's names as windows and dialogs show them. Set once at start-up, before the first
// window, so every title bar and message box names the program rather than its executable.
#pragma once

#include <QString>

// The name the program is known by: "Velmor Data Recovery".
QString applicationDisplayName();

// Sets the application's name ("velmor", also the settings and log folders' stem), its display
// name and its desktop entry.
void setApplicationNames();
