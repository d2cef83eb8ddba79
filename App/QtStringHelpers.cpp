#include "QtStringHelpers.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <vector>

float WidthForString(const QString& text, float fontSize)
{
    if (text.isEmpty() || !QGuiApplication::instance() || fontSize <= 0)
        return 0;
    QFont font = QGuiApplication::font();
    font.setPointSizeF(fontSize);
    const QFontMetricsF metrics(font);
    const QRectF box(0, 0, 360, FLT_MAX);
    const QRectF used = metrics.boundingRect(box, Qt::TextWordWrap, text);
    return static_cast<float>(std::min<qreal>(used.width(), 360.0));
}

float WidthForString(const std::string& text, float fontSize)
{
    return WidthForString(QString::fromStdString(text), fontSize);
}

std::string md5(const std::string& text)
{
    const size_t length = ::strnlen(text.c_str(), text.size());
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(length)), QCryptographicHash::Md5);
    return digest.toHex().toStdString();
}

QString TextColor(const QString& text, const QString& text1, const QColor& colour1, const QString& text2,
                  const QColor& colour2)
{
    std::vector<QColor> colours(static_cast<size_t>(text.size()));
    auto paint = [&](const QString& part, const QColor& colour) {
        if (part.isEmpty() || !colour.isValid())
            return;
        const qsizetype at = text.indexOf(part);
        if (at < 0)
            return;
        for (qsizetype i = at; i < at + part.size(); ++i)
            colours[static_cast<size_t>(i)] = colour;
    };
    paint(text1, colour1);
    paint(text2, colour2);

    QString html;
    qsizetype i = 0;
    while (i < text.size()) {
        const QColor c = colours[static_cast<size_t>(i)];
        qsizetype j = i;
        while (j < text.size() && colours[static_cast<size_t>(j)] == c)
            ++j;
        const QString run = text.mid(i, j - i).toHtmlEscaped();
        if (c.isValid())
            html += QStringLiteral("<span style=\"color:%1\">%2</span>").arg(c.name(), run);
        else
            html += run;
        i = j;
    }
    return html;
}

QStringList sorted_ABC(const QStringList& texts)
{
    QStringList sorted = texts;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return sorted;
}
