#include "ZZSlider.h"

#include <cmath>

#include <QEvent>
#include <QMouseEvent>

ZZSlider::ZZSlider(QWidget* parent) : ZZSlider(QRect(0, 0, 218, 18), parent) {}

ZZSlider::ZZSlider(const QRect& frame, QWidget* parent)
    : AppearanceView(parent), m_track(new NSBlueColorView(this)), m_leftCover(new NSGrayColorView(this)),
      m_leftThumb(new QLabel(this)), m_rightCover(new NSGrayColorView(this)), m_rightThumb(new QLabel(this))
{
    setGeometry(frame);
    InitSlider();
}

void ZZSlider::InitSlider()
{
    // Children stack in creation order: track, left cover, left thumb, right cover, right thumb.
    m_track->setCornerRadius(3);
    for (QLabel* thumb : {m_leftThumb, m_rightThumb}) {
        thumb->setScaledContents(true);
        thumb->installEventFilter(this);
    }
    updateThumbImages();
    m_model.setWidth(width());
    Load(0, 100, 100, 0);
}

void ZZSlider::Load(int32_t min, int32_t max, int32_t right, int32_t left)
{
    m_model.setWidth(width());
    m_model.Load(min, max, right, left);
    layoutParts();
}

void ZZSlider::place(QWidget* part, const ZZSliderModel::Frame& f)
{
    // The model measures y from the bottom edge.
    const int x = int(std::lround(f.x)), w = int(std::lround(f.width)), h = int(std::lround(f.height));
    part->setGeometry(x, height() - int(std::lround(f.y)) - h, std::max(w, 0), h);
}

void ZZSlider::layoutParts()
{
    place(m_track, m_model.trackFrame());
    place(m_leftCover, m_model.leftCoverFrame());
    place(m_leftThumb, m_model.leftThumbFrame());
    place(m_rightCover, m_model.rightCoverFrame());
    place(m_rightThumb, m_model.rightThumbFrame());
}

void ZZSlider::updateThumbImages()
{
    const QPixmap image = appearanceImage(QStringLiteral("td"), isLight());
    m_leftThumb->setPixmap(image);
    m_rightThumb->setPixmap(image);
}

void ZZSlider::resizeEvent(QResizeEvent* event)
{
    // Layouts size the slider after it is made, so it follows its width, keeping its values.
    AppearanceView::resizeEvent(event);
    m_model.setWidth(width());
    m_model.placeAtValues();
    layoutParts();
}

void ZZSlider::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        updateThumbImages();
    AppearanceView::changeEvent(event);
}

bool ZZSlider::eventFilter(QObject* watched, QEvent* event)
{
    auto* thumb = qobject_cast<QLabel*>(watched);
    if (thumb != m_leftThumb && thumb != m_rightThumb)
        return AppearanceView::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const double x = mouse->globalPosition().x();
    ZZSliderModel::Pan state;
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = thumb;
        m_pressX = x;
        state = ZZSliderModel::Pan::Began;
    } else if (m_dragging != thumb) {
        return false;
    } else if (type == QEvent::MouseMove) {
        state = ZZSliderModel::Pan::Changed;
    } else {
        if (mouse->button() != Qt::LeftButton)
            return false;
        m_dragging = nullptr;
        state = ZZSliderModel::Pan::Ended;
    }
    const double translation = x - m_pressX;
    const bool moved = thumb == m_leftThumb ? m_model.LeftImageEvent(state, translation)
                                            : m_model.RightImageEvent(state, translation);
    if (moved) {
        layoutParts();
        if (m_block)
            m_block(float(m_model.fLeftValue()), float(m_model.fRightValue()));
    }
    return true;
}
