#include "Preview/LoadingSpinner.h"

#include <QPainter>

LoadingSpinner::LoadingSpinner(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

void LoadingSpinner::startAnimation() { m_timer.start(); }

void LoadingSpinner::stopAnimation() { m_timer.stop(); }

void LoadingSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double edge = std::min(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    QPen pen;
    pen.setWidthF(edge / 10.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
        const int age = (m_step - i + 12) % 12;
        pen.setColor(QColor(90, 90, 90, 255 - age * 18));
        p.setPen(pen);
        p.drawLine(QPointF(0, -edge * 0.25), QPointF(0, -edge * 0.45));
        p.rotate(30);
    }
}
