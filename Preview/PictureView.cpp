#include "Preview/PictureView.h"

#include <QPainter>

void PictureView::setPicture(const QImage& picture, int displayScale)
{
    m_picture = picture;
    m_scale = displayScale > 0 ? displayScale : 1;
    update();
}

QRect PictureView::pictureRect() const
{
    if (m_picture.isNull())
        return {};
    QSize size = m_picture.size() * m_scale;
    if (size.width() > width() || size.height() > height())
        size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PictureView::paintEvent(QPaintEvent*)
{
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), m_picture);
}
