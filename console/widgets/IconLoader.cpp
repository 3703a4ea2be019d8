/*
 * Builds icon and pixmap paths either in the Qt resources or in a Resources folder beside the
 * executable, and loads them; an invalid size asks for a set of square sizes.
 */
#include "IconLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace IconLoader {

QString path(bool useResources, const QString &group, const QString &name)
{
    // In resources the group prefixes the folder: group "Wins/" and name "x" give
    // ":/Wins/Resources/x"; on disk the group is not used.
    if (useResources)
        return QStringLiteral(":/") + group + QStringLiteral("Resources/") + name;
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()
                                    + QStringLiteral("/Resources/") + name);
}

QList<QPair<QString, QSize>> iconFiles(const QString &base, const QSize &size)
{
    QList<QPair<QString, QSize>> files;
    // A negative side selects the set: base "a" yields a_16.png up to a_256.png, six files each at
    // its own size.
    if (size.width() < 0 || size.height() < 0) {
        for (int side : {16, 24, 32, 48, 128, 256})
            files.append(qMakePair(base + QStringLiteral("_%1.png").arg(side), QSize(side, side)));
        return files;
    }
    // Names come without a suffix; the file on disk is the PNG.
    QString file = base;
    if (!QFile::exists(file) && QFile::exists(file + QStringLiteral(".png")))
        file += QStringLiteral(".png");
    files.append(qMakePair(file, size));
    return files;
}

void loadIcon(bool useResources, QIcon &icon, const QString &group, const QString &name,
              const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const bool sized = size.width() < 0 || size.height() < 0;
    // The sized set always goes to the Selected mode.
    for (const auto &file : iconFiles(path(useResources, group, name), size))
        icon.addFile(file.first, file.second, sized ? QIcon::Selected : mode, state);
}

void loadPixmap(bool useResources, QPixmap &pixmap, const QString &group, const QString &name)
{
    // A failed load leaves a null pixmap.
    if (!pixmap.load(path(useResources, group, name)))
        pixmap = QPixmap();
}

} // namespace IconLoader
