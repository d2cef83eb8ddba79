// The bottom bar of the small windows (the scan range, the recovery progress): the picture
// "v6-bottom_background" stretched under the window's buttons, light or "_black" by appearance,
// and the look of the buttons on it, whose titles are black in both appearances.
#pragma once

#include <QLabel>

class QPushButton;

class BottomBarView : public QLabel {
    Q_OBJECT
public:
    explicit BottomBarView(QWidget* parent = nullptr);
    // Shows the picture of the appearance; the name shown, for tests.
    void UpdateViewDarkAqua();
    QString imageName() const { return m_name; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QString m_name;
};

// A light push button with a black title, readable on the bar in either appearance.
void styleBarButton(QPushButton* button);
