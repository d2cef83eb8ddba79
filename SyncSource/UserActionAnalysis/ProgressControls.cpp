#include "ProgressControls.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kFrameMs = 40;
constexpr int kStripeWidth = 16;
constexpr int kSpokes = 12;
} // namespace

AnimatedView::AnimatedView(int frameMs, int frames, QWidget* parent) : AppearanceView(parent), m_frames(frames)
{
    m_timer.setInterval(frameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % m_frames;
        update();
    });
}

void AnimatedView::stopAnimation()
{
    m_timer.stop();
    update();
}

ThemedProgressBar::ThemedProgressBar(QWidget* parent) : AnimatedView(kFrameMs, kStripeWidth, parent) {}

void ThemedProgressBar::setDoubleValue(double value)
{
    m_value = value < 0 ? -1 : std::min(value, 100.0);
    update();
}

void ThemedProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double radius = track.height() / 2;
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, radius, radius);
    // The picture behind the bar shows through a light veil.
    p.fillPath(trackPath, QColor(255, 255, 255, isLight() ? 150 : 60));

    const bool endless = m_value < 0;
    const double part = endless ? 1.0 : m_value / 100.0;
    if (part <= 0)
        return;
    QRectF filled = track;
    filled.setWidth(std::max(track.height(), track.width() * part));
    QPainterPath fillPath;
    fillPath.addRoundedRect(filled, radius, radius);
    const QColor accent = isLight() ? QColor(45, 118, 220) : QColor(88, 158, 255);
    p.fillPath(fillPath, endless ? accent.lighter(130) : accent);

    p.save();
    p.setClipPath(fillPath);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 60));
    const double h = track.height();
    for (double x = track.left() - h - kStripeWidth + frame(); x < filled.right(); x += 2 * kStripeWidth) {
        QPainterPath stripe;
        stripe.moveTo(x, track.bottom());
        stripe.lineTo(x + kStripeWidth, track.bottom());
        stripe.lineTo(x + kStripeWidth + h, track.top());
        stripe.lineTo(x + h, track.top());
        stripe.closeSubpath();
        p.drawPath(stripe);
    }
    p.restore();
}

LoadingIndicator::LoadingIndicator(QWidget* parent) : AnimatedView(1000 / kSpokes, kSpokes, parent) {}

void LoadingIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double edge = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    const QColor base = isLight() ? QColor(90, 96, 106) : QColor(214, 220, 228);
    QPen pen(base, std::max(1.5, edge / 12));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        // The newest spoke darkest, the others fading behind it.
        const int age = (frame() - i + kSpokes) % kSpokes;
        QColor c = base;
        c.setAlphaF(1.0 - 0.75 * age / kSpokes);
        pen.setColor(c);
        p.setPen(pen);
        p.save();
        p.rotate(360.0 * i / kSpokes);
        p.drawLine(QPointF(0, -edge * 0.22), QPointF(0, -edge * 0.42));
        p.restore();
    }
}
