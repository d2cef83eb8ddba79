#include "ControlTweaks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>

void setTextColor(QAbstractButton* button, const QColor& colour)
{
    if (!button)
        return;
    QPalette palette = button->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::ButtonText, colour);
        palette.setColor(group, QPalette::WindowText, colour);
    }
    button->setPalette(palette);
}

TextFieldKeyAction textFieldKeyAction(Qt::KeyboardModifiers modifiers, int key, bool textHasFocus)
{
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!textHasFocus || held != Qt::ControlModifier)
        return TextFieldKeyAction::None;
    if (key == Qt::Key_C)
        return TextFieldKeyAction::Copy;
    if (key == Qt::Key_V)
        return TextFieldKeyAction::Paste;
    return TextFieldKeyAction::None;
}

void TextFieldCopyPaste::install(QCoreApplication* application)
{
    if (!application || application->findChild<TextFieldCopyPaste*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    application->installEventFilter(new TextFieldCopyPaste(application));
}

bool TextFieldCopyPaste::isTextWidget(const QObject* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

bool TextFieldCopyPaste::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    // Key events reach the application's filter once for every widget they pass; only the
    // focused text widget acts.
    QWidget* focus = QApplication::focusWidget();
    if (watched != focus || !isTextWidget(focus))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const TextFieldKeyAction action = textFieldKeyAction(key->modifiers(), key->key(), true);
    if (action == TextFieldKeyAction::None)
        return false;
    if (type == QEvent::ShortcutOverride) {
        key->accept(); // the field takes the keys, no shortcut of the window does
        return true;
    }
    const char* slot = action == TextFieldKeyAction::Copy ? "copy" : "paste";
    QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
    return true;
}
