#include "Results/ResultIcons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QStyle>

#include "App/ResourcePaths.h"

QIcon ResultIcon(const std::string& imageName)
{
    static QHash<QString, QIcon> cache;
    QString name = QString::fromStdString(imageName);
    auto it = cache.find(name);
    if (it != cache.end())
        return *it;
    QString path = QString::fromStdString(applicationResourceFolder()) + "/images/" + name;
    QIcon icon;
    if (!name.isEmpty() && QFile::exists(path))
        icon = QIcon(path);
    else if (QApplication::instance()) {
        QStyle::StandardPixmap kind = QStyle::SP_FileIcon;
        if (name.contains("disk"))
            kind = QStyle::SP_DriveHDIcon;
        else if (name.contains("folder") || name.contains("tree"))
            kind = QStyle::SP_DirIcon;
        icon = QApplication::style()->standardIcon(kind);
    }
    cache.insert(name, icon);
    return icon;
}

QImage ResultIconImage(const std::string& imageName, int edge)
{
    return ResultIcon(imageName).pixmap(edge, edge).toImage();
}
