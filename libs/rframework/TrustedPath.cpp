#include "TrustedPath.h"
#include "FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVector>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace RFramework {

namespace {

// As the system itself stops following links.
constexpr int MostLinks = 40;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}


// A name opened for looking at only; a link is opened as itself.
FileDescriptor openName(int folder, const QByteArray &name)
{
    return FileDescriptor(::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// The names still to walk, the next one last, so that taking it and
// putting a link's names in front of the rest cost no more than those names.
QStringList reversedNamesOf(const QString &path)
{
    QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    names.removeAll(QStringLiteral("."));
    std::reverse(names.begin(), names.end());
    return names;
}

// The folder reached, as text: a name is added once on the way down and cut
// off again by "..", never joined anew, so a walk costs its path's length.
class WalkedPath
{
public:
    void enter(const QString &name)
    {
        m_ends.append(m_text.size());
        m_text += QLatin1Char('/') + name;
    }
    void leave() { m_text.truncate(m_ends.takeLast()); }
    void clear()
    {
        m_text.clear();
        m_ends.clear();
    }
    bool atRoot() const { return m_ends.isEmpty(); }
    QString text() const { return m_text.isEmpty() ? QStringLiteral("/") : m_text; }
    QString child(const QString &name) const { return m_text + QLatin1Char('/') + name; }

private:
    QString m_text;
    QVector<int> m_ends;
};

bool othersMayWrite(const struct stat &info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

// Where a walk ended: the object the path names, opened as itself, with the
// folder that holds it (none for the root), or the reason it stopped.
struct TrustedPath::Walk
{
    QString refusal;
    bool missing = false;
    FileDescriptor folder;
    QByteArray name;
    FileDescriptor object;
    struct stat info = {};
    QString path; // as walked, links resolved
};

TrustedPath::TrustedPath(uid_t user) : m_user(user) {}

TrustedPath::TrustedPath() : TrustedPath(::getuid()) {}

TrustedPath::Walk TrustedPath::walk(const QString &path) const
{
    Walk result;
    const auto openRoot = [](FileDescriptor &folder, struct stat &info) {
        folder = FileDescriptor(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        return folder.isValid() && ::fstat(folder.get(), &info) == 0;
    };
    FileDescriptor current;
    struct stat currentInfo = {};
    WalkedPath where;
    if (!openRoot(current, currentInfo)) {
        result.refusal = tr("%1 cannot be examined").arg(shown(QDir::rootPath()));
        return result;
    }
    QStringList pending = reversedNamesOf(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
    int links = 0;
    while (!pending.isEmpty()) {
        const QString name = pending.takeLast();
        if (name == QLatin1String("..")) {
            if (where.atRoot())
                continue;
            FileDescriptor parent(::openat(current.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!parent.isValid() || ::fstat(parent.get(), &currentInfo) != 0) {
                result.refusal = tr("%1 cannot be examined").arg(shown(where.text()));
                return result;
            }
            current = std::move(parent);
            where.leave();
            continue;
        }
        const auto childPath = [&where, &name] { return where.child(name); };
        const QByteArray encoded = QFile::encodeName(name);
        FileDescriptor child = openName(current.get(), encoded);
        struct stat info;
        if (!child.isValid() || ::fstat(child.get(), &info) != 0) {
            result.missing = errno == ENOENT || errno == ENOTDIR;
            result.refusal = result.missing ? tr("%1 cannot be found").arg(shown(childPath()))
                                            : tr("%1 cannot be examined").arg(shown(childPath()));
            result.folder = std::move(current);
            result.info = currentInfo;
            result.path = where.text();
            return result;
        }
        if (info.st_uid != m_user && info.st_uid != 0) {
            result.refusal = tr("%1 belongs to another user").arg(shown(childPath()));
            return result;
        }
        // Others may add names to a sticky folder but not take away or
        // rename the user's: it may hold a name of the user's own.
        const bool stickyAboveOwn = (currentInfo.st_mode & S_ISVTX) != 0 && info.st_uid == m_user;
        if (othersMayWrite(currentInfo) && !stickyAboveOwn) {
            result.refusal = tr("%1 can be changed by other users").arg(shown(where.text()));
            return result;
        }
        if (S_ISLNK(info.st_mode)) {
            char target[PATH_MAX];
            const ssize_t length = ++links > MostLinks ? -1 : ::readlinkat(child.get(), "", target, sizeof target);
            if (length <= 0 || length == ssize_t(sizeof target)) {
                result.refusal = links > MostLinks ? tr("%1 leads through too many links").arg(shown(childPath()))
                                                   : tr("%1 cannot be examined").arg(shown(childPath()));
                return result;
            }
            const QString text = QFile::decodeName(QByteArray(target, int(length)));
            if (text.startsWith(QLatin1Char('/'))) {
                if (!openRoot(current, currentInfo)) {
                    result.refusal = tr("%1 cannot be examined").arg(shown(QDir::rootPath()));
                    return result;
                }
                where.clear();
            }
            pending += reversedNamesOf(text);
            continue;
        }
        if (pending.isEmpty()) {
            result.folder = std::move(current);
            result.name = encoded;
            result.object = std::move(child);
            result.info = info;
            result.path = childPath();
            return result;
        }
        if (!S_ISDIR(info.st_mode)) {
            result.refusal = tr("%1 is not a folder").arg(shown(childPath()));
            return result;
        }
        current = std::move(child);
        currentInfo = info;
        where.enter(name);
    }
    // The path ends in a folder reached through ".." or a link.
    result.object = std::move(current);
    result.info = currentInfo;
    result.path = where.text();
    return result;
}

QString TrustedPath::fileRefusal(const QString &file) const
{
    const Walk found = walk(file);
    if (!found.refusal.isEmpty())
        return found.refusal;
    if (!S_ISREG(found.info.st_mode))
        return tr("%1 is not a regular file").arg(shown(found.path));
    if (othersMayWrite(found.info))
        return tr("%1 can be changed by other users").arg(shown(found.path));
    return QString();
}

QString TrustedPath::folderRefusal(const QString &folder) const
{
    // A folder still to be made: the console makes it its user's alone,
    // so only the folder that will hold it is judged, as the walk judged
    // the ones above.
    const Walk found = walk(folder);
    if (!found.refusal.isEmpty() && !found.missing)
        return found.refusal;
    if (!found.missing && !S_ISDIR(found.info.st_mode))
        return tr("%1 is not a folder").arg(shown(found.path));
    if (othersMayWrite(found.info))
        return tr("%1 can be changed by other users").arg(shown(found.path));
    return QString();
}

TrustedPath::Code TrustedPath::readCode(const QString &file) const
{
    Code code;
    const Walk found = walk(file);
    if (found.missing)
        return code;
    code.outcome = Code::Refused;
    if (!found.refusal.isEmpty()) {
        code.refusal = found.refusal;
        return code;
    }
    if (!S_ISREG(found.info.st_mode) || !found.folder.isValid()) {
        code.refusal = tr("%1 is not a regular file").arg(shown(found.path));
        return code;
    }
    // Opened again for reading from the folder judged, and judged again
    // through that descriptor: it must be the very file walked to.
    FileDescriptor reader(::openat(found.folder.get(), found.name.constData(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (!reader.isValid() || ::fstat(reader.get(), &info) != 0 || info.st_dev != found.info.st_dev
        || info.st_ino != found.info.st_ino || !S_ISREG(info.st_mode)) {
        code.refusal = tr("%1 cannot be read").arg(shown(found.path));
        return code;
    }
    if ((info.st_uid != m_user && info.st_uid != 0) || othersMayWrite(info)) {
        code.refusal = info.st_uid != m_user && info.st_uid != 0
                           ? tr("%1 belongs to another user").arg(shown(found.path))
                           : tr("%1 can be changed by other users").arg(shown(found.path));
        return code;
    }
    QFile content;
    if (!content.open(reader.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        code.refusal = tr("%1 cannot be read").arg(shown(found.path));
        return code;
    }
    code.content = content.readAll();
    if (content.error() != QFileDevice::NoError) {
        code.refusal = tr("%1 cannot be read").arg(shown(found.path));
        code.content.clear();
        return code;
    }
    code.outcome = Code::Read;
    return code;
}

} // namespace RFramework
