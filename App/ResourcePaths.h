// Where the files that ship with the program lie: beside the executable's folder, in
// ../share/velmor (bin/velmor finds share/velmor/Configuration.plist and
// share/velmor/languages/EN.plist, in the build tree as after installation).
#pragma once

#include <string>

std::string executableFolder();      // the folder of /proc/self/exe
std::string applicationResourceFolder(); // <executable folder>/../share/velmor
std::string bundleDefaultsPath();    // the read-only "Configuration.plist"
std::string languageFolder();        // the language files, one "<code>.plist" per language
