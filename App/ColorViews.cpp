#include "ColorViews.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
const QColor kWhite = rgbColour(255, 255, 255);
const QColor kGrey = rgbColour(128, 128, 128); // the platform's standard grey: half white
const QColor kGreen = rgbColour(0, 255, 0);
const QColor kSliderBlue = rgbColour(32, 109, 227);

// The fill of every view of this file, light and dark.
const FillView::Style kWhiteAquaDarkStyle{kWhite, darkPanelColour()};
const FillView::Style kGrayAquaDarkStyle{rgbColour(245, 245, 245), rgbColour(30, 32, 35)};
const FillView::Style kLightGreyDarkStyle{rgbColour(225, 249, 254, 0.9), rgbColour(225, 249, 254, 0.4)};
const FillView::Style kViewWhiteStyle{kWhite, kWhite, true};
const FillView::Style kViewBlueStyle{rgbColour(211, 239, 255), rgbColour(211, 239, 255), true};
const FillView::Style kViewBlue2Style{rgbColour(255, 249, 230), rgbColour(255, 249, 230), true};
const FillView::Style kViewBlue3Style{rgbColour(238, 238, 238), rgbColour(238, 238, 238), true};
const FillView::Style kViewTransparentStyle{rgbColour(211, 239, 255, 0), darkPanelColour(), true};
const FillView::Style kWhiteViewStyle{kWhite, kWhite};
const FillView::Style kBlueStyle{kSliderBlue, kSliderBlue};
const FillView::Style kGrayStyle{kGrey, kGrey};
const FillView::Style kGreenStyle{kGreen, kGreen};
} // namespace

FillView::FillView(const Style& style, QWidget* parent) : AppearanceView(parent), m_style(style), m_radius(style.rounded ? 1 : 0)
{
}

void FillView::paintEvent(QPaintEvent* event)
{
    // A rectangle fill replaces what lies beneath, a see-through colour included; the rounded
    // bounds are a path and blend over it.
    QPainter p(this);
    const QColor colour = fillColour();
    if (m_radius <= 0) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(event->rect(), colour);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.fillPath(path, colour);
}

NSWhiteAquaDark::NSWhiteAquaDark(QWidget* parent) : FillView(kWhiteAquaDarkStyle, parent) {}
NSGrayAquaDark::NSGrayAquaDark(QWidget* parent) : FillView(kGrayAquaDarkStyle, parent) {}
NSLightGreyDark::NSLightGreyDark(QWidget* parent) : FillView(kLightGreyDarkStyle, parent) {}
NSViewWhiteColor::NSViewWhiteColor(QWidget* parent) : FillView(kViewWhiteStyle, parent) {}
NSViewBlueColor::NSViewBlueColor(QWidget* parent) : FillView(kViewBlueStyle, parent) {}
NSViewBlue2Color::NSViewBlue2Color(QWidget* parent) : FillView(kViewBlue2Style, parent) {}
NSViewBlue3Color::NSViewBlue3Color(QWidget* parent) : FillView(kViewBlue3Style, parent) {}
NSViewTransparent::NSViewTransparent(QWidget* parent) : FillView(kViewTransparentStyle, parent) {}
WhiteView::WhiteView(QWidget* parent) : FillView(kWhiteViewStyle, parent) {}
NSBlueColorView::NSBlueColorView(QWidget* parent) : FillView(kBlueStyle, parent) {}
NSGrayColorView::NSGrayColorView(QWidget* parent) : FillView(kGrayStyle, parent) {}
NSGreenColorView::NSGreenColorView(QWidget* parent) : FillView(kGreenStyle, parent) {}

PageBackgroundView::PageBackgroundView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

NSTableBackground::NSTableBackground(QWidget* parent) : QTableView(parent)
{
    viewport()->setAutoFillBackground(false);
}

QColor NSTableBackground::backgroundColour() const
{
    return isLightAppearance(this) ? kWhite : rgbColour(50, 52, 54, 0.5);
}

void NSTableBackground::paintEvent(QPaintEvent* event)
{
    // The background goes under the rows, as the rows of a list are views above its background.
    {
        QPainter p(viewport());
        p.fillRect(event->rect(), backgroundColour());
    }
    QTableView::paintEvent(event);
}

void NSTableBackground::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        viewport()->update();
    QTableView::changeEvent(event);
}

QColor NSProgressBlueColorView::frameColour()
{
    return rgbColour(222, 222, 222, 0.5);
}

QColor NSProgressBlueColorView::bandColour() const
{
    return isLight() ? rgbColour(168, 225, 254, 0.5) : rgbColour(113, 113, 113, 0.5);
}

void NSProgressBlueColorView::paintEvent(QPaintEvent*)
{
    // The band replaces the frame colour inside (no blend of the two), one point short of
    // either edge.
    QPainter p(this);
    const QRect all = rect();
    const QRect band = all.adjusted(0, 1, 0, -1);
    p.fillRect(QRect(all.left(), all.top(), all.width(), 1), frameColour());
    p.fillRect(QRect(all.left(), all.bottom(), all.width(), 1), frameColour());
    if (band.height() > 0)
        p.fillRect(band, bandColour());
}

void TitleViewBackgroundView::paintEvent(QPaintEvent* event)
{
    if (!m_delegate)
        return;
    QPainter p(this);
    m_delegate->drawRect(p, event->rect());
}
