// Where the files that ship with the program lie: beside the executable's folder, in
// ../share/velmor (bin/velmor finds share/velmor/Configuration.plist and
// share/velmor/languages/EN.plist, in the build tree as after installation). Every picture the
// program shows is found through imagePath.
#pragma once

#include <string>

std::string executableFolder();      // the folder of /proc/self/exe
std::string applicationResourceFolder(); // <executable folder>/../share/velmor
std::string bundleDefaultsPath();    // the read-only "Configuration.plist"
std::string languageFolder();        // the language files, one "<code>.plist" per language
std::string imageFolder();           // the pictures: "<name>.png", dark "<name>_black.png", each with "@2x"

// The file of an image name, given with or without ".png": in the dark appearance its
// "_black" variant where there is one, else the light picture (which may be missing too).
std::string imagePath(const std::string& name, bool light);
