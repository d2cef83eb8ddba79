#include "Appearance.h"

#include <QEvent>
#include <QFile>

#include "ResourcePaths.h"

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

namespace {
QString imageFile(const QString& name, bool light)
{
    return QString::fromStdString(imagePath(name.toStdString(), light));
}
} // namespace

QPixmap appearanceImage(const QString& name, bool light)
{
    return QPixmap(imageFile(name, light));
}

QIcon appearanceIcon(const QString& name, bool light)
{
    const QString file = imageFile(name, light);
    QIcon icon;
    if (!QFile::exists(file))
        return icon;
    icon.addFile(file);
    // QIcon looks for the double only at the screen's own ratio; a window moved to a dense
    // screen needs it at hand.
    const QString doubled = file.left(file.size() - 4) + QStringLiteral("@2x.png");
    if (QFile::exists(doubled))
        icon.addFile(doubled);
    return icon;
}

void AppearanceView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}
