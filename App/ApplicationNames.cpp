#include "ApplicationNames.h"

#include <QGuiApplication>

QString applicationDisplayName()
{
    return QStringLiteral("Velmor Data Recovery");
}

void setApplicationNames()
{
    QGuiApplication::setApplicationName(QStringLiteral("velmor"));
    QGuiApplication::setApplicationDisplayName(applicationDisplayName());
    // The desktop entry the windows belong to, so the desktop shows its name and icon for them.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velmor.recovery"));
}
