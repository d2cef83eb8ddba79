#include "Results/ResultIcons.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

#include "App/Appearance.h"

QIcon ResultIcon(const std::string& imageName)
{
    // Keyed by appearance too, so a switch to dark picks the "_black" pictures.
    static QHash<QString, QIcon> cache;
    const QString name = QString::fromStdString(imageName);
    const bool light = isLightAppearance(QApplication::palette());
    const QString key = name + (light ? QStringLiteral("|light") : QStringLiteral("|dark"));
    auto it = cache.find(key);
    if (it != cache.end())
        return *it;
    QIcon icon = name.isEmpty() ? QIcon() : appearanceIcon(name, light);
    if (icon.isNull() && QApplication::instance()) {
        QStyle::StandardPixmap kind = QStyle::SP_FileIcon;
        if (name.contains("disk"))
            kind = QStyle::SP_DriveHDIcon;
        else if (name.contains("folder") || name.contains("tree"))
            kind = QStyle::SP_DirIcon;
        icon = QApplication::style()->standardIcon(kind);
    }
    cache.insert(key, icon);
    return icon;
}

QImage ResultIconImage(const std::string& imageName, int edge)
{
    return ResultIcon(imageName).pixmap(edge, edge).toImage();
}
