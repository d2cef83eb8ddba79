// The string helpers that need Qt: drawn widths, MD5 fingerprints, partly coloured texts and
// case-insensitive sorting. The Qt-free ones are in core/StringHelpers.h.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <string>

// Drawn width of the text in the system font of fontSize points, wrapped within a box 360
// points wide (so never above 360); 0 for the empty text or without a running application.
float WidthForString(const QString& text, float fontSize);
float WidthForString(const std::string& text, float fontSize);

// MD5 of the text's UTF-8 bytes up to the first zero byte, as 32 lower-case hexadecimal digits.
std::string md5(const std::string& text);

// The text as rich text (HTML) with the first occurrence of text1 in colour1 and then that of
// text2 in colour2; where they overlap, colour2 shows. An empty text or invalid colour skips
// its pair.
QString TextColor(const QString& text, const QString& text1, const QColor& colour1,
                  const QString& text2 = QString(), const QColor& colour2 = QColor());

// The texts sorted by case-insensitive comparison.
QStringList sorted_ABC(const QStringList& texts);
