// A picture drawn as large as fits the view, its sides kept in proportion, never larger than its
// own size times its display scale, centred.
#pragma once

#include <QImage>
#include <QWidget>

class PictureView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    void setPicture(const QImage& picture, int displayScale = 1);
    const QImage& picture() const { return m_picture; }
    // Where the picture is drawn.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    int m_scale = 1;
};
