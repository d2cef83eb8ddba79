// Two additions to the standard controls: a button's title colour, and Control-C / Control-V in
// text fields handled by the field itself, before any shortcut of the window can take the keys.
#pragma once

#include <QColor>
#include <QObject>

class QAbstractButton;
class QCoreApplication;

// The button's title drawn in the colour, whatever the style's own text colour.
void setTextColor(QAbstractButton* button, const QColor& colour);

enum class TextFieldKeyAction { None, Copy, Paste };

// What a key press does: Copy for C and Paste for V when Control is the only modifier held
// (keypad and other device flags aside) and a text field or text view has the focus; None
// for every other key, combination or focus, so the event goes on as usual.
TextFieldKeyAction textFieldKeyAction(Qt::KeyboardModifiers modifiers, int key, bool textHasFocus);

// The application-wide filter that carries those actions out on the focused text field.
class TextFieldCopyPaste : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Installs one filter on the application (again a no-op).
    static void install(QCoreApplication* application);
    // Whether the widget is a text field or text view that takes copy and paste.
    static bool isTextWidget(const QObject* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
