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
}
