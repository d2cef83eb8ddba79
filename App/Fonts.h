// Fonts named as the other platform names them, at sizes in its points, which are this
// program's pixels: every frame of a window is given in them.
#pragma once

#include <QFont>
#include <QString>

// The family at that size. "Helvetica" takes the nearest sans face installed; "Symbol", whose
// face here would draw symbols in place of letters, takes the application's own face.
QFont namedFont(const QString& family, double size);

// The application's own face at that size.
QFont systemFontOfSize(double size);
