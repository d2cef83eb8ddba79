#include "RMSecondaryScroller.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyle>
#include <QStyleOptionSlider>

#include "Appearance.h"

RMSecondaryScroller::RMSecondaryScroller(const QRect& frame, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), m_opacity(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_opacity, "opacity", this))
{
    setGeometry(frameAtRightEdge(frame, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this)));
    setAttribute(Qt::WA_Hover);
    m_opacity->setOpacity(1.0);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(250);
    m_fade->setEndValue(0.0);
    m_fadeOutTimer.setSingleShot(true);
    m_fadeOutTimer.setInterval(kFadeOutDelayMs);
    connect(&m_fadeOutTimer, &QTimer::timeout, this, &RMSecondaryScroller::fadeOut);
    connect(this, &QAbstractSlider::valueChanged, this, [this] {
        showAgain();
        if (!m_following)
            scrollValueChanged();
    });
}

QRect RMSecondaryScroller::frameAtRightEdge(const QRect& frame, int scrollerWidth)
{
    return QRect(frame.x() + frame.width() - scrollerWidth, frame.y(), scrollerWidth, frame.height());
}

void RMSecondaryScroller::setObservedScrollView(QAbstractScrollArea* view)
{
    if (m_observed)
        disconnect(m_observed->verticalScrollBar(), nullptr, this, nullptr);
    m_observed = view;
    if (!view)
        return;
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar* theirs = view->verticalScrollBar();
    connect(theirs, &QAbstractSlider::rangeChanged, this, &RMSecondaryScroller::followObserved);
    connect(theirs, &QAbstractSlider::valueChanged, this, &RMSecondaryScroller::followObserved);
    setEnabled(true);
    followObserved();
    setHideObservedScrollViewScrollers(m_hideObserved);
}

void RMSecondaryScroller::setHideObservedScrollViewScrollers(bool hide)
{
    m_hideObserved = hide;
    if (!m_observed)
        return;
    QScrollBar* theirs = m_observed->verticalScrollBar();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(theirs->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(theirs);
        theirs->setGraphicsEffect(effect);
    }
    effect->setOpacity(hide ? 0.0 : 1.0);
}

void RMSecondaryScroller::followObserved()
{
    if (!m_observed)
        return;
    const QScrollBar* theirs = m_observed->verticalScrollBar();
    m_following = true;
    setRange(theirs->minimum(), theirs->maximum());
    setPageStep(theirs->pageStep());
    setSingleStep(theirs->singleStep());
    setValue(theirs->value());
    m_following = false;
}

void RMSecondaryScroller::scrollValueChanged()
{
    if (m_observed)
        m_observed->verticalScrollBar()->setValue(value());
}

double RMSecondaryScroller::floatValue() const
{
    const int span = maximum() - minimum();
    return span > 0 ? double(value() - minimum()) / span : 0.0;
}

void RMSecondaryScroller::setFloatValue(double fraction)
{
    const double f = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    setValue(minimum() + qRound(f * (maximum() - minimum())));
}

double RMSecondaryScroller::opacity() const
{
    return m_opacity->opacity();
}

void RMSecondaryScroller::showAgain()
{
    m_fade->stop();
    m_opacity->setOpacity(1.0);
    m_fadeOutTimer.start();
}

void RMSecondaryScroller::fadeOut()
{
    m_fadeOutTimer.stop();
    m_fade->stop();
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->start();
}

void RMSecondaryScroller::enterEvent(QEnterEvent* event)
{
    if (m_fadeOutTimer.isActive()) {
        m_fadeOutTimer.stop();
        m_fadingOutDelayed = true;
    }
    m_hovered = true;
    update();
    QScrollBar::enterEvent(event);
}

void RMSecondaryScroller::leaveEvent(QEvent* event)
{
    if (m_fadingOutDelayed) {
        m_fadeOutTimer.start();
        m_fadingOutDelayed = false;
    }
    m_hovered = false;
    update();
    QScrollBar::leaveEvent(event);
}

void RMSecondaryScroller::paintEvent(QPaintEvent*)
{
    // Only the knob, no track; drawn twice, and twice more under the pointer, so it darkens.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect knob = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    if (knob.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(knob).adjusted(2, 1, -2, -1);
    QPainterPath path;
    path.addRoundedRect(shape, shape.width() / 2, shape.width() / 2);
    const QColor coat = isLightAppearance(this) ? rgbColour(0, 0, 0, 0.2) : rgbColour(255, 255, 255, 0.2);
    for (int i = 0; i < (m_hovered ? 4 : 2); ++i)
        p.fillPath(path, coat);
}
