#pragma once

#include <QIcon>
#include <QString>

// A button icon of a skinned window's header, drawn at the header's size.
inline QIcon headerIcon(const QString &path)
{
    QIcon icon;
    icon.addFile(path, QSize(11, 11), QIcon::Normal, QIcon::Off);
    return icon;
}
