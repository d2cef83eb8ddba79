#include "Fonts.h"

#include <QApplication>
#include <QFontInfo>

namespace {

// Qt measures points at 96 dots per inch of logical screen: one pixel is 0.75 points.
void setSize(QFont& font, double size)
{
    font.setPointSizeF(size * 0.75);
}

// The face of the current language, "" for none.
QString g_languageFace;

// A font's families with the current language's face, if any, in front. Qt keeps the first
// fallback it found for a face and a size, whatever came after it in the list, so a face
// behind the program's own would not follow a later language change. Its Latin letters are
// of one design with its Han characters.
QStringList withLanguageFace(QStringList families)
{
    if (!g_languageFace.isEmpty())
        families.push_front(g_languageFace);
    return families;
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
        font.setFamilies(withLanguageFace({QStringLiteral("Helvetica"), QStringLiteral("Nimbus Sans"),
                                           QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")}));
    else
        font.setFamilies(QStringList{family} + (font.families().isEmpty() ? QStringList{font.family()} : font.families()));
    setSize(font, size);
    return font;
}

QString languageFace(int64_t language)
{
    switch (language) {
    case 1:
        return QStringLiteral("Noto Sans CJK SC");
    case 2:
        return QStringLiteral("Noto Sans CJK HK");
    case 3:
        return QStringLiteral("Noto Sans CJK JP");
    case 4:
        return QStringLiteral("Noto Sans CJK KR");
    default:
        return {};
    }
}

void applyLanguageFonts(int64_t language)
{
    // The platform's own face, resolved to a real family once, for the letters the language's
    // face lacks.
    static const QString base = QFontInfo(QApplication::font()).family();
    g_languageFace = languageFace(language);
    QFont font = QApplication::font();
    font.setFamilies(withLanguageFace({base}));
    QApplication::setFont(font);
}
