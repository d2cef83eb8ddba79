// A vertical scroller that stands in for the vertical scroller of another scroll area: it
// mirrors the area's position, scrolls the area when moved, has no visible track, and fades out
// 0.6 s after the last change unless the pointer rests on it.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

class RMSecondaryScroller : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kFadeOutDelayMs = 600;

    // Placed at the right edge of the frame, one standard scroller wide.
    explicit RMSecondaryScroller(const QRect& frame, QWidget* parent = nullptr);
    static QRect frameAtRightEdge(const QRect& frame, int scrollerWidth);

    // Hides the area's own vertical scroller and follows the area from now on.
    void setObservedScrollView(QAbstractScrollArea* view);
    QAbstractScrollArea* observedScrollView() const { return m_observed; }
    // Whether the observed area's own vertical scroller is made invisible.
    void setHideObservedScrollViewScrollers(bool hide);
    bool hideObservedScrollViewScrollers() const { return m_hideObserved; }

    // The position as a fraction 0 to 1 of the scroll range; setting it stands for a move by
    // the user and scrolls the observed area.
    double floatValue() const;
    void setFloatValue(double fraction);

    double opacity() const;
    bool isFadeOutPending() const { return m_fadeOutTimer.isActive(); }
    bool fadingOutDelayed() const { return m_fadingOutDelayed; }
    bool hovered() const { return m_hovered; }
    void fadeOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void followObserved();
    void scrollValueChanged();
    void showAgain();

    QPointer<QAbstractScrollArea> m_observed;
    QTimer m_fadeOutTimer;
    QGraphicsOpacityEffect* m_opacity;
    QPropertyAnimation* m_fade;
    bool m_fadingOutDelayed = false;
    bool m_hovered = false;
    bool m_hideObserved = false;
    bool m_following = false; // copying the observed position, not a move by the user
};
