// Draws the program's pictures: every image in a light form "<name>.png" and a dark form
// "<name>_black.png" for the rgb(33,34,35) panels, each also at double size "@2x". One small
// palette and a handful of shapes (page, drive, folder, clock, stack, tile) serve all of them;
// the document icons come from one table of extensions with their family colour and label.
// Usage: velmor_make_images output-folder contact-sheet.png
#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// The colours of one appearance. Dark lifts lines and glyphs so they read on a dark panel.
struct Look {
    bool dark;
    QColor line;   // outlines of pages, drives and faces
    QColor paper;  // page and face fill
    QColor fold;   // the folded corner and soft inner parts
    QColor ink;    // glyph strokes on paper
    QColor accent; // the program's blue
};

const Look kLight{false, QColor(138, 146, 158), QColor(255, 255, 255), QColor(222, 227, 234), QColor(150, 158, 170),
                  QColor(45, 118, 220)};
const Look kDark{true, QColor(176, 184, 196), QColor(62, 65, 69), QColor(96, 101, 108), QColor(168, 176, 188),
                 QColor(88, 158, 255)};

enum class Family { Image, Pdf, Document, Text, Sheet, Slides, Archive, Audio, Video, Code, System, Plain };

QColor familyColour(Family f, const Look& look)
{
    QColor c;
    switch (f) {
    case Family::Image: c = QColor(24, 160, 140); break;
    case Family::Pdf: c = QColor(218, 62, 52); break;
    case Family::Document: c = QColor(44, 108, 214); break;
    case Family::Text: c = QColor(112, 122, 138); break;
    case Family::Sheet: c = QColor(30, 146, 78); break;
    case Family::Slides: c = QColor(230, 112, 30); break;
    case Family::Archive: c = QColor(178, 126, 34); break;
    case Family::Audio: c = QColor(140, 70, 190); break;
    case Family::Video: c = QColor(212, 50, 112); break;
    case Family::Code: c = QColor(70, 84, 196); break;
    case Family::System: c = QColor(86, 104, 128); break;
    case Family::Plain: c = look.ink; break;
    }
    return look.dark ? c.lighter(125) : c;
}

QPen pen(const QColor& c, double width)
{
    QPen p(c, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// A label in white bold type, shrunk until it fits the box.
void label(QPainter& p, const QRectF& box, const QString& text, const QColor& colour)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setStyleStrategy(QFont::PreferAntialias);
    double size = box.height() * 0.8;
    for (; size > 4; size -= 0.25) {
        font.setPixelSize(int(std::floor(size)));
        if (QFontMetricsF(font).horizontalAdvance(text) <= box.width())
            break;
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

// The small picture that tells a family apart, drawn into box in colour c.
void glyph(QPainter& p, Family f, const QRectF& b, const QColor& c, double thicken = 1)
{
    p.save();
    const double w = b.width(), h = b.height(), s = std::min(w, h);
    const QPointF m = b.center();
    switch (f) {
    case Family::Image: {
        QPainterPath hills;
        hills.moveTo(b.left(), b.bottom());
        hills.lineTo(b.left() + w * 0.38, b.top() + h * 0.35);
        hills.lineTo(b.left() + w * 0.62, b.top() + h * 0.7);
        hills.lineTo(b.left() + w * 0.76, b.top() + h * 0.52);
        hills.lineTo(b.right(), b.bottom());
        hills.closeSubpath();
        p.fillPath(hills, c);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(b.right() - s * 0.18, b.top() + s * 0.18), s * 0.14, s * 0.14);
        break;
    }
    case Family::Audio: {
        p.setPen(pen(c, s * 0.12));
        const QPointF stem1(m.x() - s * 0.18, b.bottom() - s * 0.2), stem2(m.x() + s * 0.3, b.bottom() - s * 0.3);
        p.drawLine(stem1, QPointF(stem1.x(), b.top() + s * 0.12));
        p.drawLine(stem2, QPointF(stem2.x(), b.top() + s * 0.02));
        p.drawLine(QPointF(stem1.x(), b.top() + s * 0.12), QPointF(stem2.x(), b.top() + s * 0.02));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(stem1.x() - s * 0.11, stem1.y()), s * 0.15, s * 0.12);
        p.drawEllipse(QPointF(stem2.x() - s * 0.11, stem2.y()), s * 0.15, s * 0.12);
        break;
    }
    case Family::Video: {
        QPainterPath tri;
        tri.moveTo(m.x() - s * 0.28, m.y() - s * 0.36);
        tri.lineTo(m.x() + s * 0.36, m.y());
        tri.lineTo(m.x() - s * 0.28, m.y() + s * 0.36);
        tri.closeSubpath();
        p.setPen(pen(c, s * 0.06));
        p.setBrush(c);
        p.drawPath(tri);
        break;
    }
    case Family::Archive: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double t = s * 0.16;
        for (int i = 0; i < 4; ++i)
            p.drawRect(QRectF(m.x() - (i % 2 ? 0 : t), b.top() + i * t, t, t));
        p.drawRoundedRect(QRectF(m.x() - t * 1.1, b.top() + 4 * t, t * 2.2, t * 1.6), t * 0.3, t * 0.3);
        break;
    }
    case Family::Sheet: {
        p.setPen(pen(c, s * 0.08));
        p.setBrush(Qt::NoBrush);
        const QRectF g(m.x() - s * 0.42, m.y() - s * 0.36, s * 0.84, s * 0.72);
        p.drawRect(g);
        p.drawLine(QPointF(g.left(), g.center().y()), QPointF(g.right(), g.center().y()));
        p.drawLine(QPointF(g.left() + g.width() / 3, g.top()), QPointF(g.left() + g.width() / 3, g.bottom()));
        p.drawLine(QPointF(g.left() + 2 * g.width() / 3, g.top()), QPointF(g.left() + 2 * g.width() / 3, g.bottom()));
        break;
    }
    case Family::Slides: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double bw = s * 0.2, base = b.bottom();
        const double heights[] = {0.45, 0.8, 0.6};
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(m.x() - s * 0.4 + i * bw * 1.5, base - s * heights[i], bw, s * heights[i]));
        break;
    }
    case Family::Code: {
        p.setPen(pen(c, s * 0.1));
        const double a = s * 0.3;
        p.drawPolyline(QPolygonF({QPointF(m.x() - a * 0.5, m.y() - a), QPointF(m.x() - a * 1.4, m.y()),
                                  QPointF(m.x() - a * 0.5, m.y() + a)}));
        p.drawPolyline(QPolygonF({QPointF(m.x() + a * 0.5, m.y() - a), QPointF(m.x() + a * 1.4, m.y()),
                                  QPointF(m.x() + a * 0.5, m.y() + a)}));
        break;
    }
    case Family::System: {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        const double q = s * 0.34, gap = s * 0.08;
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(m.x() - q - gap / 2 + (i % 2) * (q + gap), m.y() - q - gap / 2 + (i / 2) * (q + gap),
                                     q, q),
                              q * 0.2, q * 0.2);
        break;
    }
    case Family::Pdf:
    case Family::Document:
    case Family::Text:
    case Family::Plain: {
        p.setPen(pen(c, s * 0.09 * thicken));
        const double step = h / 4;
        for (int i = 0; i < 4; ++i) {
            const double y = b.top() + step * (i + 0.5);
            p.drawLine(QPointF(b.left(), y), QPointF(i == 3 ? m.x() : b.right(), y));
        }
        break;
    }
    }
    p.restore();
}

// A sheet of paper with its top right corner folded down, in a 48 x 48 box; with a label the
// family colour fills a tag across its lower part.
void documentIcon(QPainter& p, const Look& look, Family f, const QString& text, double size)
{
    p.save();
    p.scale(size / 48.0, size / 48.0);
    // Small copies keep at least a pixel of outline.
    const double lineWidth = std::max(1.0, 40.0 / size);
    const double x0 = 9.5, y0 = 3.5, x1 = 38.5, y1 = 44.5, fold = 10, r = 2.5;
    QPainterPath page;
    page.moveTo(x0 + r, y0);
    page.lineTo(x1 - fold, y0);
    page.lineTo(x1, y0 + fold);
    page.lineTo(x1, y1 - r);
    page.quadTo(x1, y1, x1 - r, y1);
    page.lineTo(x0 + r, y1);
    page.quadTo(x0, y1, x0, y1 - r);
    page.lineTo(x0, y0 + r);
    page.quadTo(x0, y0, x0 + r, y0);
    const QRectF pageBox(x0, y0, x1 - x0, y1 - y0);
    p.setPen(pen(look.line, lineWidth));
    p.setBrush(vertical(pageBox, look.paper, look.dark ? look.paper.darker(110) : QColor(246, 248, 251)));
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(x1 - fold, y0);
    corner.lineTo(x1 - fold, y0 + fold - 1.5);
    corner.quadTo(x1 - fold, y0 + fold, x1 - fold + 1.5, y0 + fold);
    corner.lineTo(x1, y0 + fold);
    corner.closeSubpath();
    p.setBrush(look.fold);
    p.drawPath(corner);

    const QColor colour = familyColour(f, look);
    if (text.isEmpty()) {
        glyph(p, f, QRectF(x0 + 6, y0 + 14, x1 - x0 - 12, 18), look.ink, lineWidth);
    } else {
        glyph(p, f, QRectF(x0 + 6, y0 + 7, x1 - x0 - 18, 13), colour);
        const QRectF tag(5, 26, 38, 13);
        p.setPen(Qt::NoPen);
        p.setBrush(vertical(tag, colour.lighter(110), colour));
        p.drawRoundedRect(tag, 2.5, 2.5);
        label(p, tag.adjusted(2.5, 1, -2.5, -0.5), text, Qt::white);
    }
    p.restore();
}

// The plain page again for rows of a list, in a 16 x 16 box laid on the pixel grid so its
// outline and lines stay sharp at that size.
void smallPageIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    const double x0 = 3.5, y0 = 1.5, x1 = 12.5, y1 = 14.5, fold = 3.5;
    QPainterPath page;
    page.moveTo(x0, y0);
    page.lineTo(x1 - fold, y0);
    page.lineTo(x1, y0 + fold);
    page.lineTo(x1, y1);
    page.lineTo(x0, y1);
    page.closeSubpath();
    QPen outline(look.line, 1);
    outline.setJoinStyle(Qt::MiterJoin);
    p.setPen(outline);
    p.setBrush(look.paper);
    p.drawPath(page);
    QPainterPath corner;
    corner.moveTo(x1 - fold, y0);
    corner.lineTo(x1 - fold, y0 + fold);
    corner.lineTo(x1, y0 + fold);
    p.setBrush(look.fold);
    p.drawPath(corner);
    p.setPen(QPen(look.ink, 1, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(5, 6.5 + 2 * i), QPointF(i == 3 ? 8.5 : 11, 6.5 + 2 * i));
    p.restore();
}

// A drive seen from the front, in a 16 x 16 box: a body, a slot and a light.
void driveIcon(QPainter& p, const Look& look, double size, bool whole, bool system)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    const QRectF body(1.5, 4.5, 13, 8);
    p.setPen(pen(look.line, 0.8));
    p.setBrush(vertical(body, look.dark ? QColor(112, 118, 126) : QColor(236, 239, 243),
                        look.dark ? QColor(80, 85, 92) : QColor(198, 204, 212)));
    p.drawRoundedRect(body, 2, 2);
    p.setPen(QPen(look.dark ? QColor(46, 48, 52) : QColor(150, 158, 170), 1, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(3.5, 9.5), QPointF(whole ? 8.5 : 9.5, 9.5));
    if (whole) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.line);
        p.drawEllipse(QPointF(3.5, 6.6), 0.6, 0.6);
        p.drawEllipse(QPointF(12.5, 6.6), 0.6, 0.6);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 199, 89));
    p.drawEllipse(QPointF(12, 9.5), 1, 1);
    if (system) {
        const QRectF badge(9, 0.5, 6.5, 6.5);
        p.setBrush(look.accent);
        p.setPen(pen(look.dark ? QColor(33, 34, 35) : Qt::white, 0.8));
        p.drawEllipse(badge);
        glyph(p, Family::System, badge.adjusted(1.6, 1.6, -1.6, -1.6), Qt::white);
    }
    p.restore();
}

// A folder in a 16 x 16 box: the back with its tab and a lighter front.
void folderIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    const QColor back = look.dark ? QColor(214, 160, 58) : QColor(232, 168, 44);
    const QColor front = look.dark ? QColor(246, 196, 92) : QColor(250, 198, 84);
    QPainterPath tab;
    tab.moveTo(1.5, 12.5);
    tab.lineTo(1.5, 3.5);
    tab.quadTo(1.5, 2.5, 2.5, 2.5);
    tab.lineTo(5.8, 2.5);
    tab.lineTo(7.3, 4);
    tab.lineTo(13.5, 4);
    tab.quadTo(14.5, 4, 14.5, 5);
    tab.lineTo(14.5, 12.5);
    tab.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawPath(tab);
    const QRectF face(1.5, 5.5, 13, 8);
    p.setBrush(vertical(face, front, back.lighter(105)));
    p.drawRoundedRect(face, 1, 1);
    p.restore();
}

// A clock face in a 16 x 16 box.
void clockIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    const QPointF c(8, 8);
    p.setPen(pen(look.accent, 1.3));
    p.setBrush(look.paper);
    p.drawEllipse(c, 6.3, 6.3);
    p.setPen(pen(look.dark ? QColor(220, 226, 234) : QColor(70, 78, 90), 1.2));
    p.drawLine(c, QPointF(8, 4.3));
    p.drawLine(c, QPointF(10.8, 9.6));
    p.setPen(Qt::NoPen);
    p.setBrush(look.accent);
    p.drawEllipse(c, 0.9, 0.9);
    p.restore();
}

// Three cards stacked, standing for "everything", in a 16 x 16 box.
void stackIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    for (int i = 2; i >= 0; --i) {
        const QRectF card(1.5 + i * 1.5, 5.5 - i * 2, 10, 9);
        QColor fill = i == 0 ? look.accent : look.accent.lighter(100 + 18 * i);
        if (look.dark)
            fill = i == 0 ? look.accent : look.accent.darker(100 + 35 * i);
        p.setPen(pen(look.dark ? QColor(33, 34, 35) : Qt::white, 0.8));
        p.setBrush(fill);
        p.drawRoundedRect(card, 1.5, 1.5);
    }
    p.restore();
}

// An eye, for the preview button of a list row, in a 16 x 16 box.
void eyeIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    QPainterPath eye;
    eye.moveTo(1.5, 8);
    eye.quadTo(8, 1, 14.5, 8);
    eye.quadTo(8, 15, 1.5, 8);
    p.setPen(pen(look.dark ? QColor(200, 206, 214) : QColor(96, 104, 116), 1.1));
    p.setBrush(look.paper);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(look.accent);
    p.drawEllipse(QPointF(8, 8), 2.4, 2.4);
    p.restore();
}

// The round thumb of the range slider, in an 18 x 18 box.
void thumbIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 18.0, size / 18.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, look.dark ? 90 : 40));
    p.drawEllipse(QPointF(9, 9.6), 7.6, 7.6);
    const QRectF face(1.8, 1.8, 14.4, 14.4);
    p.setPen(pen(look.dark ? QColor(150, 156, 166) : QColor(176, 182, 192), 0.8));
    p.setBrush(vertical(face, look.dark ? QColor(138, 143, 150) : Qt::white,
                        look.dark ? QColor(104, 109, 116) : QColor(238, 240, 244)));
    p.drawEllipse(face);
    p.restore();
}

// A round button face with a white sign: start, pause or stop, in a 27 x 27 box.
enum class Sign { Start, Pause, Stop };
void roundButtonIcon(QPainter& p, const Look& look, double size, Sign sign, QColor c);

// The scan buttons: green to start, amber to pause, red to stop.
void scanButtonIcon(QPainter& p, const Look& look, double size, Sign sign)
{
    roundButtonIcon(p, look, size, sign,
                    sign == Sign::Start ? QColor(36, 168, 90) : sign == Sign::Pause ? QColor(230, 150, 24) : QColor(222, 64, 56));
}

void roundButtonIcon(QPainter& p, const Look& look, double size, Sign sign, QColor c)
{
    p.save();
    p.scale(size / 27.0, size / 27.0);
    if (look.dark)
        c = c.lighter(118);
    const QRectF face(2, 2, 23, 23);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(face, c.lighter(112), c));
    p.drawEllipse(face);
    p.setBrush(Qt::white);
    if (sign == Sign::Start) {
        QPainterPath tri;
        tri.moveTo(11, 8.5);
        tri.lineTo(18.5, 13.5);
        tri.lineTo(11, 18.5);
        tri.closeSubpath();
        p.setPen(pen(Qt::white, 1.2));
        p.drawPath(tri);
    } else if (sign == Sign::Pause) {
        p.drawRoundedRect(QRectF(9.5, 8.5, 3, 10), 0.8, 0.8);
        p.drawRoundedRect(QRectF(14.5, 8.5, 3, 10), 0.8, 0.8);
    } else {
        p.drawRoundedRect(QRectF(9.5, 9.5, 8, 8), 1.2, 1.2);
    }
    p.restore();
}

// A rounded tile in the family colour with the family's sign in white, for the file-type
// choice, in a 40 x 40 box.
void tileIcon(QPainter& p, const Look& look, double size, Family f, bool all, bool envelope)
{
    p.save();
    p.scale(size / 40.0, size / 40.0);
    const QColor c = all ? look.accent : f == Family::Plain ? familyColour(Family::Text, look) : familyColour(f, look);
    const QRectF tile(2, 2, 36, 36);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(tile, c.lighter(112), c));
    p.drawRoundedRect(tile, 8, 8);
    const QRectF inner(11, 11, 18, 18);
    if (all) {
        p.setPen(pen(c, 1.2));
        for (int i = 2; i >= 0; --i) {
            p.setBrush(QColor(255, 255, 255, 255 - i * 70));
            p.drawRoundedRect(QRectF(10 + i * 2.5, 15 - i * 3, 15, 13), 2, 2);
        }
    } else if (envelope) {
        const QRectF e(9.5, 12.5, 21, 15);
        p.setPen(pen(c, 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(e, 2, 2);
        p.drawPolyline(QPolygonF({e.topLeft() + QPointF(1, 1), QPointF(20, 21), e.topRight() + QPointF(-1, 1)}));
    } else if (f == Family::Plain) {
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QPointF(13 + i * 7, 20), 2.3, 2.3);
    } else {
        glyph(p, f, inner, Qt::white);
    }
    p.restore();
}

// A round tick, the mark of the chosen disk, in a 16 x 16 box.
void tickIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 16.0, size / 16.0);
    p.setPen(Qt::NoPen);
    p.setBrush(look.accent);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(pen(Qt::white, 1.8));
    p.drawPolyline(QPolygonF({QPointF(4.6, 8.2), QPointF(7, 10.6), QPointF(11.4, 5.6)}));
    p.restore();
}

// The two view-mode buttons of the result page in a 20 x 20 box: a grid of thumbnails or rows
// of a list, in the accent colour when that mode is on.
void modeIcon(QPainter& p, const Look& look, double size, bool grid, bool on)
{
    p.save();
    p.scale(size / 20.0, size / 20.0);
    const QColor c = on ? look.accent : look.ink;
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    if (grid) {
        for (int i = 0; i < 4; ++i)
            p.drawRoundedRect(QRectF(3 + (i % 2) * 7.5, 3 + (i / 2) * 7.5, 6.5, 6.5), 1.5, 1.5);
    } else {
        for (int i = 0; i < 3; ++i) {
            p.drawRoundedRect(QRectF(3, 3.5 + i * 5, 3.5, 3.5), 0.8, 0.8);
            p.drawRoundedRect(QRectF(8, 4 + i * 5, 9, 2.5), 1.2, 1.2);
        }
    }
    p.restore();
}

// A speaker with two sound waves, in a 22 x 20 box.
void volumeIcon(QPainter& p, const Look& look, double width)
{
    p.save();
    p.scale(width / 22.0, width / 22.0);
    const QColor c = look.dark ? QColor(210, 216, 224) : QColor(96, 104, 116);
    QPainterPath speaker;
    speaker.moveTo(2.5, 7.5);
    speaker.lineTo(6, 7.5);
    speaker.lineTo(10.5, 3.5);
    speaker.lineTo(10.5, 16.5);
    speaker.lineTo(6, 12.5);
    speaker.lineTo(2.5, 12.5);
    speaker.closeSubpath();
    p.setPen(pen(c, 1.2));
    p.setBrush(c);
    p.drawPath(speaker);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(8, 6, 8, 8), -55 * 16, 110 * 16);
    p.drawArc(QRectF(7, 2.5, 14, 15), -55 * 16, 110 * 16);
    p.restore();
}

// The strip under small windows' buttons: a soft vertical shade with a hairline on top. It is
// stretched to the strip's width, so it carries no detail across.
void barBackground(QPainter& p, const Look& look, double width, double height)
{
    const QRectF r(0, 0, width, height);
    p.fillRect(r, vertical(r, look.dark ? QColor(46, 47, 49) : QColor(247, 247, 248),
                           look.dark ? QColor(33, 34, 35) : QColor(233, 234, 236)));
    p.fillRect(QRectF(0, 0, width, std::max(1.0, height / 40)), look.dark ? QColor(64, 66, 69) : QColor(208, 210, 214));
}

// The main window's bar: the program's blue, or a dark grey, with a lighter hairline on top;
// its buttons' titles and signs are white on it. Stretched to the bar's width.
void navigationBackground(QPainter& p, const Look& look, double width, double height)
{
    const QRectF r(0, 0, width, height);
    p.fillRect(r, vertical(r, look.dark ? QColor(52, 54, 58) : QColor(22, 162, 236),
                           look.dark ? QColor(36, 37, 39) : QColor(0, 126, 204)));
    p.fillRect(QRectF(0, 0, width, std::max(1.0, height / 92)), look.dark ? QColor(74, 77, 82) : QColor(96, 196, 248));
}

// The separator between the bar's commands and its Back button, 10 x 76: a thin upright line.
void barLine(QPainter& p, const Look& look, double width)
{
    p.save();
    p.scale(width / 10.0, width / 10.0);
    p.fillRect(QRectF(4.5, 14, 1, 48), look.dark ? QColor(120, 124, 130) : QColor(255, 255, 255, 120));
    p.restore();
}

// The colour of the signs on the bar.
QColor barSign(const Look& look)
{
    return look.dark ? QColor(226, 230, 236) : QColor(Qt::white);
}

// Outline signs for the buttons of the bottom bar, in a 24 x 24 box.
enum class Outline { Save, Import, Back, Home, Phone, Service };
void outlineIcon(QPainter& p, const Look& look, double size, Outline kind)
{
    p.save();
    p.scale(size / 24.0, size / 24.0);
    const QColor c = barSign(look);
    p.setPen(pen(c, 1.8));
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Outline::Save:
    case Outline::Import: {
        p.drawPolyline(QPolygonF({QPointF(4, 14), QPointF(4, 19.5), QPointF(20, 19.5), QPointF(20, 14)}));
        p.drawLine(QPointF(12, 3.5), QPointF(12, 14.5));
        const double tip = kind == Outline::Save ? 14.5 : 3.5, back = kind == Outline::Save ? 10 : 8;
        p.drawPolyline(QPolygonF({QPointF(7.5, back), QPointF(12, tip), QPointF(16.5, back)}));
        break;
    }
    case Outline::Back:
        p.drawLine(QPointF(4.5, 12), QPointF(19.5, 12));
        p.drawPolyline(QPolygonF({QPointF(10.5, 6), QPointF(4.5, 12), QPointF(10.5, 18)}));
        break;
    case Outline::Home:
        p.drawPolyline(QPolygonF({QPointF(3, 11.5), QPointF(12, 3.5), QPointF(21, 11.5)}));
        p.drawPolyline(QPolygonF({QPointF(5.5, 9.5), QPointF(5.5, 20), QPointF(18.5, 20), QPointF(18.5, 9.5)}));
        p.drawPolyline(QPolygonF({QPointF(10, 20), QPointF(10, 14.5), QPointF(14, 14.5), QPointF(14, 20)}));
        break;
    case Outline::Phone:
        p.drawRoundedRect(QRectF(6.5, 2.5, 11, 19), 2.5, 2.5);
        p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
        break;
    case Outline::Service:
        // A headset: the band, two ear pads and the microphone's arm.
        p.drawArc(QRectF(4, 3.5, 16, 16), 0, 180 * 16);
        p.drawRoundedRect(QRectF(3, 11, 4, 7), 1.5, 1.5);
        p.drawRoundedRect(QRectF(17, 11, 4, 7), 1.5, 1.5);
        p.drawPolyline(QPolygonF({QPointF(19, 18), QPointF(19, 20.5), QPointF(14, 20.5)}));
        break;
    }
    p.restore();
}

// The track a download's progress runs in, 160 x 40, where the download button stood.
void downloadTrack(QPainter& p, const Look& look, double width)
{
    p.save();
    p.scale(width / 160.0, width / 160.0);
    const QRectF track(1, 1, 158, 38);
    p.setPen(pen(look.dark ? QColor(74, 100, 146) : QColor(170, 192, 226), 1.2));
    p.setBrush(vertical(track, look.dark ? QColor(46, 60, 86) : QColor(226, 235, 249),
                        look.dark ? QColor(38, 50, 72) : QColor(208, 222, 243)));
    p.drawRoundedRect(track, 19, 19);
    p.restore();
}

// An empty photo slot: a dashed rounded square with a plus, 64 x 64.
void addSlotIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 64.0, size / 64.0);
    QPen dashed = pen(look.line, 1.5);
    dashed.setDashPattern({4, 3});
    p.setPen(dashed);
    p.setBrush(look.dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 6));
    p.drawRoundedRect(QRectF(3, 3, 58, 58), 9, 9);
    p.setPen(pen(look.line, 3));
    p.drawLine(QPointF(32, 20), QPointF(32, 44));
    p.drawLine(QPointF(20, 32), QPointF(44, 32));
    p.restore();
}

// The program's logo, 48 x 48: a drive on a blue tile with an arrow turning back to it.
void logoIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 48.0, size / 48.0);
    const QRectF tile(2, 2, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(tile, look.accent.lighter(118), look.accent.darker(112)));
    p.drawRoundedRect(tile, 10, 10);
    const QRectF body(11, 23, 26, 13);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(body, 3, 3);
    p.setBrush(QColor(52, 199, 89));
    p.drawEllipse(QPointF(32.5, 29.5), 1.8, 1.8);
    p.setPen(QPen(look.accent, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 29.5), QPointF(25, 29.5));
    p.setPen(pen(Qt::white, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(14, 8, 20, 20), 20 * 16, 160 * 16);
    QPainterPath head;
    head.moveTo(10.8, 14.5);
    head.lineTo(14.6, 20.5);
    head.lineTo(18.8, 14.6);
    p.drawPath(head);
    p.restore();
}

// The two choices of the first-run guide, 96 x 96: a computer whose screen shows a folder
// coming back, and a phone whose screen shows a picture. Both frames and screens alike.
QColor deviceFrame(const Look& look) { return look.dark ? QColor(150, 158, 170) : QColor(84, 92, 106); }

QLinearGradient deviceScreen(const Look& look, const QRectF& screen)
{
    return vertical(screen, look.dark ? QColor(58, 72, 96) : QColor(232, 241, 253),
                    look.dark ? QColor(46, 58, 80) : QColor(210, 226, 248));
}

void guideComputer(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 96.0, size / 96.0);
    const QColor frame = deviceFrame(look);
    const QRectF screen(10, 14, 76, 52);
    p.setPen(pen(frame, 3));
    p.setBrush(deviceScreen(look, screen));
    p.drawRoundedRect(screen, 5, 5);
    p.setBrush(frame);
    p.drawRoundedRect(QRectF(40, 68, 16, 10), 1, 1);
    p.drawRoundedRect(QRectF(28, 78, 40, 5), 2.5, 2.5);
    p.translate(32, 24);
    p.scale(2, 2);
    folderIcon(p, look, 16);
    p.restore();
    p.save();
    p.scale(size / 96.0, size / 96.0);
    p.setPen(pen(look.accent, 3));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(60, 22, 18, 18), 90 * 16, 270 * 16);
    p.drawPolyline(QPolygonF({QPointF(65, 18), QPointF(69, 22), QPointF(65, 26)}));
    p.restore();
}

void guidePhone(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 96.0, size / 96.0);
    const QColor frame = deviceFrame(look);
    const QRectF body(28, 6, 40, 84);
    p.setPen(pen(frame, 3));
    p.setBrush(look.dark ? QColor(40, 42, 46) : QColor(250, 251, 253));
    p.drawRoundedRect(body, 8, 8);
    const QRectF screen(33, 16, 30, 58);
    p.setPen(Qt::NoPen);
    p.setBrush(deviceScreen(look, screen));
    p.drawRoundedRect(screen, 2, 2);
    glyph(p, Family::Image, QRectF(37, 34, 22, 18), familyColour(Family::Image, look));
    p.setPen(pen(frame, 2.5));
    p.drawLine(QPointF(43, 82), QPointF(53, 82));
    p.restore();
}

// The mark of a program that is up to date, 96 x 96: a white tick on a green disc.
void latestMark(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 96.0, size / 96.0);
    const QColor green = look.dark ? QColor(62, 196, 110) : QColor(36, 168, 90);
    const QRectF disc(10, 10, 76, 76);
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(disc, green.lighter(112), green));
    p.drawEllipse(disc);
    p.setPen(pen(Qt::white, 7));
    p.drawPolyline(QPolygonF({QPointF(30, 49), QPointF(43, 62), QPointF(66, 36)}));
    p.restore();
}

// The signs of the three wizard steps, in a 16 x 16 box: a drive, a magnifier, a page.
enum class Step { Disk, Mode, Types };
void stepGlyph(QPainter& p, Step step, const QRectF& b, const QColor& c)
{
    p.save();
    p.translate(b.topLeft());
    p.scale(b.width() / 16.0, b.height() / 16.0);
    switch (step) {
    case Step::Disk:
        p.setPen(pen(c, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(1.5, 4, 13, 8), 2, 2);
        p.drawLine(QPointF(4, 9), QPointF(8.5, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(11.8, 9), 1, 1);
        break;
    case Step::Mode:
        p.setPen(pen(c, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(6.8, 6.8), 4.6, 4.6);
        p.setPen(pen(c, 2.2));
        p.drawLine(QPointF(10.3, 10.3), QPointF(14.2, 14.2));
        break;
    case Step::Types: {
        QPainterPath page;
        page.moveTo(3, 1.5);
        page.lineTo(9.5, 1.5);
        page.lineTo(13, 5);
        page.lineTo(13, 14.5);
        page.lineTo(3, 14.5);
        page.closeSubpath();
        p.setPen(pen(c, 1.3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(page);
        p.drawPolyline(QPolygonF({QPointF(9.5, 1.5), QPointF(9.5, 5), QPointF(13, 5)}));
        p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
        p.drawLine(QPointF(5.5, 11.5), QPointF(10.5, 11.5));
        break;
    }
    }
    p.restore();
}

// A slot of the wizard's step header, 240 x 40: a band pointed at its right end with the step's
// sign in a circle at its left; the step's title is laid over it from x = 65. A lit slot (the
// step shown or one passed) is filled; the others are pale.
void stepSlotIcon(QPainter& p, const Look& look, double width, Step step, bool lit)
{
    p.save();
    p.scale(width / 240.0, width / 240.0);
    QPainterPath band;
    band.moveTo(6, 2.5);
    band.lineTo(222, 2.5);
    band.lineTo(237, 20);
    band.lineTo(222, 37.5);
    band.lineTo(6, 37.5);
    band.quadTo(2.5, 37.5, 2.5, 34);
    band.lineTo(2.5, 6);
    band.quadTo(2.5, 2.5, 6, 2.5);
    const QRectF box(2.5, 2.5, 235, 35);
    QColor top, bottom, edge, disc, sign;
    if (lit && !look.dark) {
        top = QColor(24, 160, 245), bottom = QColor(0, 126, 214), edge = QColor(0, 112, 196);
        disc = Qt::white, sign = QColor(0, 126, 214);
    } else if (lit) {
        top = QColor(150, 206, 255), bottom = QColor(118, 186, 250), edge = QColor(170, 214, 255);
        disc = QColor(33, 34, 35), sign = QColor(150, 206, 255);
    } else if (!look.dark) {
        top = QColor(244, 246, 249), bottom = QColor(232, 236, 241), edge = QColor(206, 212, 221);
        disc = QColor(196, 203, 213), sign = Qt::white;
    } else {
        top = QColor(64, 67, 72), bottom = QColor(54, 57, 61), edge = QColor(82, 86, 93);
        disc = QColor(92, 97, 104), sign = QColor(40, 41, 43);
    }
    p.setPen(pen(edge, 1));
    p.setBrush(vertical(box, top, bottom));
    p.drawPath(band);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(32, 20), 13, 13);
    stepGlyph(p, step, QRectF(24, 12, 16, 16), sign);
    p.restore();
}

// The play button laid over an audio or video tile, in a 32 x 32 box: a dark see-through disc
// with a white triangle, readable over any picture.
void playOverlayIcon(QPainter& p, const Look& look, double size)
{
    p.save();
    p.scale(size / 32.0, size / 32.0);
    p.setPen(pen(QColor(255, 255, 255, look.dark ? 150 : 210), 1.2));
    p.setBrush(QColor(0, 0, 0, look.dark ? 150 : 130));
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    QPainterPath tri;
    tri.moveTo(12.5, 9.5);
    tri.lineTo(22.5, 16);
    tri.lineTo(12.5, 22.5);
    tri.closeSubpath();
    p.setPen(pen(Qt::white, 1.4));
    p.setBrush(Qt::white);
    p.drawPath(tri);
    p.restore();
}

struct Picture {
    QString name;
    int size; // edge at 1x; the drawing takes the width in pixels
    std::function<void(QPainter&, const Look&, double)> draw;
    int height = 0; // when not square
    QString lightSuffix = {}; // added to the light form's name, as "_black" is to the dark one's
};

struct DocumentType {
    const char* name;
    const char* label;
    Family family;
};

// The document icons of the result page, one per image name of its type table.
const DocumentType kDocumentTypes[] = {
    {"png", "PNG", Family::Image},       {"jpg", "JPG", Family::Image},         {"bmp", "BMP", Family::Image},
    {"ico", "ICO", Family::Image},       {"gif", "GIF", Family::Image},         {"icc", "ICC", Family::Image},
    {"pdf", "PDF", Family::Pdf},         {"7z", "7Z", Family::Archive},         {"rar", "RAR", Family::Archive},
    {"iso", "ISO", Family::Archive},     {"cab", "CAB", Family::Archive},       {"jar", "JAR", Family::Archive},
    {"tgz", "TGZ", Family::Archive},     {"zip", "ZIP", Family::Archive},       {"db", "DB", Family::System},
    {"ttf", "TTF", Family::System},      {"exe", "EXE", Family::System},        {"cad", "CAD", Family::System},
    {"txt", "TXT", Family::Text},        {"ini", "INI", Family::Text},          {"css", "CSS", Family::Code},
    {"java", "JAVA", Family::Code},      {"php", "PHP", Family::Code},          {"xml", "XML", Family::Code},
    {"docx", "DOC", Family::Document},   {"word", "WORD", Family::Document},    {"pages", "PAGES", Family::Document},
    {"xlsx", "XLS", Family::Sheet},      {"numbers", "NUM", Family::Sheet},     {"ppt", "PPT", Family::Slides},
    {"pptx", "PPTX", Family::Slides},    {"keynote", "KEY", Family::Slides},    {"amr", "AMR", Family::Audio},
    {"ape", "APE", Family::Audio},       {"mp3", "MP3", Family::Audio},         {"wav", "WAV", Family::Audio},
    {"mid", "MID", Family::Audio},       {"swf", "SWF", Family::Video},         {"avi", "AVI", Family::Video},
    {"mp4", "MP4", Family::Video},       {"mov", "MOV", Family::Video},         {"3gp", "3GP", Family::Video},
    {"mpg", "MPG", Family::Video},
};

std::vector<Picture> catalogue()
{
    std::vector<Picture> all;
    for (const DocumentType& t : kDocumentTypes) {
        const Family f = t.family;
        const QString text = QString::fromLatin1(t.label);
        all.push_back({QString::fromLatin1(t.name), 48,
                       [f, text](QPainter& p, const Look& l, double s) { documentIcon(p, l, f, text, s); }});
    }
    all.push_back({"v6-fileico", 48, [](QPainter& p, const Look& l, double s) { documentIcon(p, l, Family::Plain, {}, s); }});
    all.push_back({"v6-ListFile-ico", 16, [](QPainter& p, const Look& l, double s) { smallPageIcon(p, l, s); }});
    all.push_back({"v6-treetype_other_ico", 16, [](QPainter& p, const Look& l, double s) { smallPageIcon(p, l, s); }});
    all.push_back({"v6-treepath_disk", 16, [](QPainter& p, const Look& l, double s) { driveIcon(p, l, s, false, false); }});
    all.push_back({"v6-treepath_folder", 16, [](QPainter& p, const Look& l, double s) { folderIcon(p, l, s); }});
    all.push_back({"v6-treetype_all_ico", 16, [](QPainter& p, const Look& l, double s) { stackIcon(p, l, s); }});
    all.push_back({"v6-treetime_all", 16, [](QPainter& p, const Look& l, double s) { clockIcon(p, l, s); }});
    all.push_back({"v6-FileList_preview_bt", 16, [](QPainter& p, const Look& l, double s) { eyeIcon(p, l, s); }});
    all.push_back({"v6-disk_ico", 24, [](QPainter& p, const Look& l, double s) { driveIcon(p, l, s, false, false); }});
    all.push_back({"v6-disk_hd_ico", 24, [](QPainter& p, const Look& l, double s) { driveIcon(p, l, s, true, false); }});
    all.push_back({"v6-disk_os_ico", 24, [](QPainter& p, const Look& l, double s) { driveIcon(p, l, s, false, true); }});
    all.push_back({"v6-Disk_select", 16, [](QPainter& p, const Look& l, double s) { tickIcon(p, l, s); }});
    all.push_back({"td", 18, [](QPainter& p, const Look& l, double s) { thumbIcon(p, l, s); }});
    all.push_back({"ScanStart", 27, [](QPainter& p, const Look& l, double s) { scanButtonIcon(p, l, s, Sign::Start); }});
    all.push_back({"ScanPause", 27, [](QPainter& p, const Look& l, double s) { scanButtonIcon(p, l, s, Sign::Pause); }});
    all.push_back({"ScanStop", 27, [](QPainter& p, const Look& l, double s) { scanButtonIcon(p, l, s, Sign::Stop); }});
    struct Tile {
        const char* name;
        Family family;
        bool all, envelope;
    };
    const Tile tiles[] = {{"v6-all_filetype", Family::Plain, true, false},
                          {"v6-image_filetype", Family::Image, false, false},
                          {"v6-document_filetype", Family::Document, false, false},
                          {"v6-package_filetype", Family::Archive, false, true},
                          {"v6-Audio_filetype", Family::Audio, false, false},
                          {"v6-video_filetype", Family::Video, false, false},
                          {"v6-other_filetype", Family::Plain, false, false}};
    for (const Tile& t : tiles) {
        const Tile copy = t;
        all.push_back({QString::fromLatin1(t.name), 40, [copy](QPainter& p, const Look& l, double s) {
                           tileIcon(p, l, s, copy.family, copy.all, copy.envelope);
                       }});
    }
    for (int on = 0; on < 2; ++on) {
        const QString suffix = on ? QStringLiteral("1") : QString();
        all.push_back({"v6-Recovery_thumbnail" + suffix, 20,
                       [on](QPainter& p, const Look& l, double s) { modeIcon(p, l, s, true, on); }});
        all.push_back({"v6-Recovery_list" + suffix, 20,
                       [on](QPainter& p, const Look& l, double s) { modeIcon(p, l, s, false, on); }});
    }
    const QColor blue(45, 118, 220), red(222, 64, 56);
    all.push_back({"playVideo", 20, [blue](QPainter& p, const Look& l, double s) { roundButtonIcon(p, l, s, Sign::Start, blue); }});
    all.push_back({"pauseVideo", 20, [blue](QPainter& p, const Look& l, double s) { roundButtonIcon(p, l, s, Sign::Pause, blue); }});
    all.push_back({"v6-sound_play_bt", 56,
                   [blue](QPainter& p, const Look& l, double s) { roundButtonIcon(p, l, s, Sign::Start, blue); }});
    all.push_back({"v6-sound_pause_bt", 56,
                   [blue](QPainter& p, const Look& l, double s) { roundButtonIcon(p, l, s, Sign::Pause, blue); }});
    all.push_back({"v6-sound_stop_bt", 56,
                   [red](QPainter& p, const Look& l, double s) { roundButtonIcon(p, l, s, Sign::Stop, red); }});
    all.push_back({"v6-sound_volume", 22, [](QPainter& p, const Look& l, double s) { volumeIcon(p, l, s); }, 20});
    all.push_back({"v6-soundlogo", 160,
                   [](QPainter& p, const Look& l, double s) { tileIcon(p, l, s, Family::Audio, false, false); }});
    all.push_back({"v6-bottom_background", 480,
                   [](QPainter& p, const Look& l, double s) { barBackground(p, l, s, s / 12); }, 40});
    const struct {
        const char* name;
        Step step;
        bool lit;
    } stepSlots[] = {{"v6-select_disk", Step::Disk, true},
                 {"v6-select_scanmode", Step::Mode, false},
                 {"v6-select_scanmode_current", Step::Mode, true},
                 {"v6-select_filetype", Step::Types, false},
                 {"v6-select_filetype_current", Step::Types, true}};
    for (const auto& slot : stepSlots) {
        const Step step = slot.step;
        const bool lit = slot.lit;
        all.push_back({QString::fromLatin1(slot.name), 240,
                       [step, lit](QPainter& p, const Look& l, double s) { stepSlotIcon(p, l, s, step, lit); }, 40});
    }
    all.push_back({"v6-thumbnail_play", 32, [](QPainter& p, const Look& l, double s) { playOverlayIcon(p, l, s); }});
    const std::pair<const char*, Outline> outlines[] = {{"v6-save_scan", Outline::Save}, {"v6-import_bt", Outline::Import},
                                                        {"v6-back", Outline::Back},      {"v6-back_home", Outline::Home},
                                                        {"mobileRecovery_bt", Outline::Phone},
                                                        {"v6-service_bt", Outline::Service}};
    for (const auto& [name, kind] : outlines) {
        const Outline k = kind;
        all.push_back({QString::fromLatin1(name), 24, [k](QPainter& p, const Look& l, double s) { outlineIcon(p, l, s, k); }});
    }
    all.push_back({"v6-download_bt", 160, [](QPainter& p, const Look& l, double s) { downloadTrack(p, l, s); }, 40});
    all.push_back({"NSAddTemplate", 64, [](QPainter& p, const Look& l, double s) { addSlotIcon(p, l, s); }});
    all.push_back({"logo", 48, [](QPainter& p, const Look& l, double s) { logoIcon(p, l, s); }});
    // The program's icon for the desktop's menus and the window list.
    all.push_back({"AppIcon", 256, [](QPainter& p, const Look& l, double s) { logoIcon(p, l, s); }});
    all.push_back({"NavigationBackground", 480,
                   [](QPainter& p, const Look& l, double s) { navigationBackground(p, l, s, s * 92 / 480); }, 92,
                   QStringLiteral("_white")});
    all.push_back({"v6-bottom_line", 10, [](QPainter& p, const Look& l, double s) { barLine(p, l, s); }, 76});
    all.push_back({"v6-guide_pc", 96, [](QPainter& p, const Look& l, double s) { guideComputer(p, l, s); }});
    all.push_back({"v6-guide_ios", 96, [](QPainter& p, const Look& l, double s) { guidePhone(p, l, s); }});
    all.push_back({"v6-update_latest", 96, [](QPainter& p, const Look& l, double s) { latestMark(p, l, s); }});
    return all;
}

QImage render(const Picture& pic, const Look& look, int scale)
{
    QImage image(pic.size * scale, (pic.height ? pic.height : pic.size) * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    pic.draw(p, look, pic.size * scale);
    p.end();
    return image;
}

// Every picture at double size, with its plain size in the corner, on a light and on a dark
// panel, to look the set over.
QImage contactSheet(const std::vector<Picture>& all)
{
    const int cellW = 168, cellH = 116, columns = 6, rows = int((all.size() + columns - 1) / columns);
    QImage sheet(cellW * columns * 2, cellH * rows, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&sheet);
    p.fillRect(QRect(0, 0, cellW * columns, sheet.height()), QColor(246, 246, 246));
    p.fillRect(QRect(cellW * columns, 0, cellW * columns, sheet.height()), QColor(33, 34, 35));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    p.setFont(font);
    for (size_t i = 0; i < all.size(); ++i) {
        for (int half = 0; half < 2; ++half) {
            const Look& look = half ? kDark : kLight;
            const QImage small = render(all[i], look, 1);
            const QImage big = all[i].size > 48 ? small.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                                : render(all[i], look, 2);
            const int x = half * cellW * columns + int(i % columns) * cellW, y = int(i / columns) * cellH;
            if (small.width() <= 52)
                p.drawImage(x + 4 + (52 - small.width()) / 2, y + 4 + (96 - small.height()) / 2, small);
            p.drawImage(x + 60 + (100 - big.width()) / 2, y + 4 + (96 - big.height()) / 2, big);
            p.setPen(half ? QColor(200, 200, 200) : QColor(60, 60, 60));
            p.drawText(QRect(x, y + cellH - 16, cellW, 14), Qt::AlignCenter, all[i].name);
        }
    }
    p.end();
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmor_make_images output-folder contact-sheet.png\n");
        return 2;
    }
    // Drawing text needs a font database but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    const std::vector<Picture> all = catalogue();
    for (const Picture& pic : all) {
        for (const Look* look : {&kLight, &kDark}) {
            const QString base = folder + '/' + pic.name + (look->dark ? QStringLiteral("_black") : pic.lightSuffix);
            if (!render(pic, *look, 1).save(base + ".png") || !render(pic, *look, 2).save(base + "@2x.png")) {
                std::fprintf(stderr, "cannot write %s.png\n", qPrintable(base));
                return 1;
            }
        }
    }
    if (!contactSheet(all).save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
