// Fonts named as the other platform names them, at sizes in its points, which are this
// program's pixels: every frame of a window is given in them.
#pragma once

#include <QFont>
#include <QString>
#include <cstdint>

// The family at that size. "Helvetica" takes the nearest sans face installed; "Symbol", whose
// face here would draw symbols in place of letters, takes the application's own face.
QFont namedFont(const QString& family, double size);

// The application's own face at that size.
QFont systemFontOfSize(double size);

// The face that draws a language's Han characters in the forms its readers expect
// (Simplified or Traditional Chinese, Japanese, Korean); empty for the languages whose letters
// the application's face or the system's fallbacks draw.
QString languageFace(int64_t language);

// Puts the language's face in front of the application's own: in the application's font,
// which widgets without a font of their own follow at once, and in every font made from now
// on. Without it Han characters take whichever forms the system's fallback prefers. Main
// thread.
void applyLanguageFonts(int64_t language);
