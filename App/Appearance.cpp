#include "Appearance.h"

#include <QEvent>
#include <QFile>

bool isLightAppearance(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() >= 128;
}

bool isLightAppearance(const QWidget* widget)
{
    return isLightAppearance(widget ? widget->palette() : QPalette());
}

QColor rgbColour(int red, int green, int blue, double opacity)
{
    QColor c(red, green, blue);
    c.setAlphaF(opacity);
    return c;
}

QColor darkPanelColour()
{
    return QColor(33, 34, 35);
}

QPixmap appearanceImage(const QString& name, bool light)
{
    const QString dark = QStringLiteral(":/images/%1_black.png").arg(name);
    if (!light && QFile::exists(dark))
        return QPixmap(dark);
    return QPixmap(QStringLiteral(":/images/%1.png").arg(name));
}

void AppearanceView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}
