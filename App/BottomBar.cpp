#include "BottomBar.h"

#include <QEvent>
#include <QPushButton>

#include "Appearance.h"
#include "ControlTweaks.h"

BottomBarView::BottomBarView(QWidget* parent) : QLabel(parent)
{
    setObjectName("NavigationBackground");
    setScaledContents(true);
    UpdateViewDarkAqua();
}

void BottomBarView::UpdateViewDarkAqua()
{
    const bool light = isLightAppearance(this);
    m_name = light ? QStringLiteral("v6-bottom_background") : QStringLiteral("v6-bottom_background_black");
    setPixmap(appearanceImage(QStringLiteral("v6-bottom_background"), light));
}

void BottomBarView::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        UpdateViewDarkAqua();
}

void styleBarButton(QPushButton* button)
{
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: black; padding: 3px 14px; border: 1px solid rgb(176, 180, 186); border-radius: 5px;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(255, 255, 255), stop:1 rgb(236, 237, 239)); }"
        "QPushButton:pressed { background: rgb(214, 216, 220); }"
        "QPushButton:disabled { color: rgb(140, 140, 140); }"));
    setTextColor(button, Qt::black);
}
