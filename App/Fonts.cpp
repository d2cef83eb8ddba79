#include "Fonts.h"

#include <QApplication>

namespace {

// Qt measures points at 96 dots per inch of logical screen: one pixel is 0.75 points.
void setSize(QFont& font, double size)
{
    font.setPointSizeF(size * 0.75);
}

} // namespace

QFont systemFontOfSize(double size)
{
    QFont font = QApplication::font();
    setSize(font, size);
    return font;
}

QFont namedFont(const QString& family, double size)
{
    if (family == QLatin1String("Symbol"))
        return systemFontOfSize(size);
    QFont font = QApplication::font();
    if (family == QLatin1String("Helvetica"))
        font.setFamilies({QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                          QStringLiteral("DejaVu Sans")});
    else
        font.setFamilies({family, font.family()});
    setSize(font, size);
    return font;
}
