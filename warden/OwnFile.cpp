#include "OwnFile.h"

#include <QFile>
#include <QObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnFile {

namespace {
QString notOwnFile()
{
    return QObject::tr("it is not a file of the user's own");
}
} // namespace

QString problemWith(int descriptor)
{
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return notOwnFile();
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        return QObject::tr("other users may write to it");
    if (info.st_nlink > 1)
        return QObject::tr("it has more than one name (a hard link)");
    return QString();
}

int open(const QString &path, int flags, QString *error, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    int file = -1;
    do {
        file = ::open(name.constData(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
    } while (file < 0 && errno == EINTR);
    if (file < 0) {
        // A link (ELOOP), or a FIFO or device opened for writing with no
        // one at the other end (ENXIO).
        const int code = errno;
        if (error)
            *error = code == ELOOP || code == ENXIO ? notOwnFile() : QString::fromLocal8Bit(std::strerror(code));
        return -1;
    }
    const QString problem = problemWith(file);
    if (!problem.isEmpty()) {
        ::close(file);
        if (error)
            *error = problem;
        return -1;
    }
    // Non-blocking changes nothing on a regular file, but the description
    // may be handed on (as the relay's output) to a program that expects
    // what it usually gets.
    ::fcntl(file, F_SETFL, ::fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

} // namespace OwnFile
