// Two progress controls of the maker's windows: the download bar, a rounded bar whose filled
// part carries stripes that move while it animates, and the spinner of the update check. A
// timer of the interface thread drives the motion (widgets draw on that thread only).
#pragma once

#include <QTimer>

#include "Appearance.h"

// A view that steps through frames while it animates.
class AnimatedView : public AppearanceView {
    Q_OBJECT
public:
    AnimatedView(int frameMs, int frames, QWidget* parent);

    void startAnimation() { m_timer.start(); }
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    int frame() const { return m_frame; }

private:
    QTimer m_timer;
    int m_frames;
    int m_frame = 0;
};

class ThemedProgressBar : public AnimatedView {
    Q_OBJECT
public:
    explicit ThemedProgressBar(QWidget* parent = nullptr);

    // 0 to 100; below 0 the bar knows no end and its stripes run over the whole track.
    void setDoubleValue(double value);
    double doubleValue() const { return m_value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
};

class LoadingIndicator : public AnimatedView {
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
