#pragma once

#include <QIcon>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QSize>
#include <QString>

// Where the console's icons and pictures come from: the embedded resources
// (":/" + group + "Resources/" + name) or, with -noresources, the folder
// "Resources" beside the program, shared by every group.
namespace IconLoader {

QString path(bool useResources, const QString &group, const QString &name);

// The files an icon of that size is made of, with the size of each: six
// sized files for an invalid size, else the named file.
QList<QPair<QString, QSize>> iconFiles(const QString &path, const QSize &size);

// An invalid size adds the six sized files name_16.png ... name_256.png;
// a valid one adds the named file (".png" found when the name has none).
void loadIcon(bool useResources, QIcon &icon, const QString &group, const QString &name,
              const QSize &size = QSize(-1, -1), QIcon::Mode mode = QIcon::Normal,
              QIcon::State state = QIcon::On);
// A picture that cannot be read leaves the pixmap null.
void loadPixmap(bool useResources, QPixmap &pixmap, const QString &group, const QString &name);

} // namespace IconLoader
