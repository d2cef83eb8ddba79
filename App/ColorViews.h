// Plain fill views that give the windows their backgrounds and panels in both appearances, the
// scan progress bar, a title background drawn by its controller, and the fills of the range
// slider. Each view chooses its colour anew every time it draws.
#pragma once

#include <QColor>
#include <QTableView>

#include "Appearance.h"

// A view filled with one colour per appearance: either the part to be drawn, or the whole
// bounds as a rounded rectangle.
class FillView : public AppearanceView {
    Q_OBJECT
public:
    struct Style {
        QColor light;
        QColor dark;
        bool rounded = false; // the bounds with corner radius 1 instead of the part to be drawn
    };
    explicit FillView(const Style& style, QWidget* parent = nullptr);
    QColor fillColour() const { return isLight() ? m_style.light : m_style.dark; }
    // Corners of the fill (the range slider's track has radius 3).
    void setCornerRadius(double radius) { m_radius = radius; update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Style m_style;
    double m_radius;
};

#define VELMOR_FILL_VIEW(Name)                                                                                         \
    class Name : public FillView {                                                                                     \
    public:                                                                                                            \
        explicit Name(QWidget* parent = nullptr);                                                                      \
    };
VELMOR_FILL_VIEW(NSWhiteAquaDark)
VELMOR_FILL_VIEW(NSGrayAquaDark)
VELMOR_FILL_VIEW(NSLightGreyDark)
VELMOR_FILL_VIEW(NSViewWhiteColor)
VELMOR_FILL_VIEW(NSViewBlueColor)
VELMOR_FILL_VIEW(NSViewBlue2Color)
VELMOR_FILL_VIEW(NSViewBlue3Color)
VELMOR_FILL_VIEW(NSViewTransparent)
VELMOR_FILL_VIEW(WhiteView)
VELMOR_FILL_VIEW(NSBlueColorView)
VELMOR_FILL_VIEW(NSGrayColorView)
VELMOR_FILL_VIEW(NSGreenColorView)
#undef VELMOR_FILL_VIEW

// Draws nothing and lets what lies beneath show through.
class PageBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit PageBackgroundView(QWidget* parent = nullptr);
};

// A table whose empty background is white, or a half-transparent dark grey; the rows draw over it.
class NSTableBackground : public QTableView {
    Q_OBJECT
public:
    explicit NSTableBackground(QWidget* parent = nullptr);
    QColor backgroundColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

// The bar of the scan progress: a grey frame line above and below a light blue (dark: grey)
// band. Its owner shows progress by setting its width to the completed part.
class NSProgressBlueColorView : public AppearanceView {
    Q_OBJECT
public:
    using AppearanceView::AppearanceView;
    void SFrame(const QRect& frame) { setGeometry(frame); }
    static QColor frameColour();
    QColor bandColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QPainter;

// The drawing of a TitleViewBackgroundView, done by its controller.
class TitleViewBackgroundViewDelegate {
public:
    virtual ~TitleViewBackgroundViewDelegate() = default;
    virtual void drawRect(QPainter& painter, const QRect& dirty) = 0;
};

class TitleViewBackgroundView : public AppearanceView {
    Q_OBJECT
public:
    using AppearanceView::AppearanceView;
    // Not owned; the controller that owns the view outlives it.
    void setDelegate(TitleViewBackgroundViewDelegate* delegate) { m_delegate = delegate; update(); }
    TitleViewBackgroundViewDelegate* delegate() const { return m_delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TitleViewBackgroundViewDelegate* m_delegate = nullptr;
};
