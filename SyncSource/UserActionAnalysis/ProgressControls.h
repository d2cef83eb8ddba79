// Two progress controls of the maker's windows: the download bar, a rounded bar whose filled
// part carries stripes that move while it animates (a timer of the interface thread drives the
// motion; widgets draw on that thread only), and the spinner of the update check.
#pragma once

#include <QTimer>

#include "Appearance.h"

class ThemedProgressBar : public AppearanceView {
    Q_OBJECT
public:
    explicit ThemedProgressBar(QWidget* parent = nullptr);

    // 0 to 100; below 0 the bar knows no end and its stripes run over the whole track.
    void setDoubleValue(double value);
    double doubleValue() const { return m_value; }
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    double m_value = 0;
    int m_phase = 0;
};

class LoadingIndicator : public AppearanceView {
    Q_OBJECT
public:
    explicit LoadingIndicator(QWidget* parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return m_timer.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    int m_step = 0;
};
