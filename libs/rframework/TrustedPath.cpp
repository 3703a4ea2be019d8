#include "TrustedPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace RFramework {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

TrustedPath::TrustedPath(uid_t user) : m_user(user) {}

TrustedPath::TrustedPath() : TrustedPath(::getuid()) {}

QString TrustedPath::fileRefusal(const QString &file) const
{
    return chainRefusal(file, true);
}

QString TrustedPath::folderRefusal(const QString &folder) const
{
    // A folder still to be made: the console makes it its user's alone,
    // so only what already holds it is judged.
    QString existing = QDir::cleanPath(QDir(folder).absolutePath());
    while (!QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).path();
    return chainRefusal(existing, false);
}

QString TrustedPath::chainRefusal(const QString &path, bool isFile) const
{
    // Links are followed: what runs is what they lead to.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        return tr("%1 cannot be found").arg(shown(path));
    QString current = canonical;
    uid_t childOwner = m_user;
    bool first = true;
    for (;;) {
        struct stat info;
        if (::stat(QFile::encodeName(current).constData(), &info) != 0)
            return tr("%1 cannot be examined").arg(shown(current));
        if (first && isFile && !S_ISREG(info.st_mode))
            return tr("%1 is not a regular file").arg(shown(current));
        if (info.st_uid != m_user && info.st_uid != 0)
            return tr("%1 belongs to another user").arg(shown(current));
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            // Others may add entries to a sticky folder but not take away
            // or rename the user's: it may hold the user's own folder.
            const bool stickyAboveOwn = !first && (info.st_mode & S_ISVTX) != 0 && childOwner == m_user;
            if (!stickyAboveOwn)
                return tr("%1 can be changed by other users").arg(shown(current));
        }
        if (current == QDir::rootPath())
            return QString();
        childOwner = info.st_uid;
        first = false;
        current = QFileInfo(current).path();
    }
}

} // namespace RFramework
