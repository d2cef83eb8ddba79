// What the maker's windows share: frames written from the bottom-left corner of the parent, as
// the windows were laid out; the window itself (chrome without minimise and zoom, appearance
// updates) and the one window of each kind; the background strip picture; the two button faces;
// and their alerts and sheets.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QLabel;
class QMessageBox;
class QPushButton;

// A frame (x, y from the bottom edge, width, height) in the parent's top-down coordinates.
QRect bottomUpFrame(const QWidget* parent, int x, int y, int width, int height);
void setBottomUpFrame(QWidget* widget, int x, int y, int width, int height);
// Moves the widget's bottom-left corner to (x, y), keeping its size.
void setBottomUpOrigin(QWidget* widget, int x, int y);

// A window of the maker's services: fixed size with a close button only, brought to the front
// when shown, and given its appearance again whenever its palette changes.
class ServiceWindow : public QWidget {
    Q_OBJECT
public:
    ServiceWindow(int width, int height, QWidget* parent);

    // The images and colours of the current appearance.
    virtual void UpdateViewDarkAqua() {}

protected:
    void present();
    // Called at the end of a window's set-up: applies the appearance, and from then on every
    // palette change does so again.
    void appearanceReady();
    void changeEvent(QEvent* event) override;

private:
    bool m_appearanceReady = false;
};

// The strip behind a window's texts or buttons: "v6-bottom_background", or its "_black" form.
void showBackgroundStrip(QLabel* strip, bool light);

// The program's blue with a white title, for the buttons whose titles the windows set white.
void makeAccentButton(QPushButton* button);

// A light button face with a black title, readable in both appearances.
void makePlainButton(QPushButton* button);

// The one window of a kind, made on first use (and again after it was deleted); null until then.
template <class Window>
QPointer<Window>& loadedWindow()
{
    static QPointer<Window> window;
    return window;
}

// An informational message with one button, shown without waiting: application-modal, or a
// sheet of the window when sheet is set. Deleted when dismissed. The texts are shown as plain
// text whatever they hold.
QMessageBox* showServiceMessage(QWidget* window, bool sheet, const QString& message, const QString& informative,
                                const QString& button);
