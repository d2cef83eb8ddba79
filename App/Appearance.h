// Light or dark: Qt has no appearance name to compare, so a widget counts as light when the
// window colour of its palette is light, and every other palette takes the dark colours and the
// "_black" images. Views decide anew each time they draw and repaint when the palette changes.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QWidget>

bool isLightAppearance(const QPalette& palette);
bool isLightAppearance(const QWidget* widget);

// A colour from one-byte components n/255 and an opacity.
QColor rgbColour(int red, int green, int blue, double opacity = 1.0);

// The dark background of lists and panels.
QColor darkPanelColour();

// The picture of that name (see imagePath in ResourcePaths.h); in the dark appearance its
// "_black" variant where there is one. The icon holds the "@2x" double too, for dense screens.
QPixmap appearanceImage(const QString& name, bool light);
QIcon appearanceIcon(const QString& name, bool light);

// A widget that repaints when its palette or the application's changes, so a switch of the
// appearance shows at once.
class AppearanceView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool isLight() const { return isLightAppearance(this); }

protected:
    void changeEvent(QEvent* event) override;
};
