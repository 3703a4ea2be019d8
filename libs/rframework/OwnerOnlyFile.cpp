#include "OwnerOnlyFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>

#include <sys/stat.h>

namespace RFramework {

namespace {

constexpr QFileDevice::Permissions OwnerBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser | QFileDevice::ExeUser;

// The creation mask is the process's: callers that change it at once must
// not restore each other's value.
QBasicMutex g_maskLock;

constexpr QFileDevice::Permissions OthersWrite = QFileDevice::WriteGroup | QFileDevice::WriteOther;

// While alive, whatever this process creates lacks the given bits, on top
// of those the creation mask already takes away.
class MaskedCreation
{
public:
    explicit MaskedCreation(mode_t taken) : m_lock(&g_maskLock), m_previous(::umask(taken))
    {
        ::umask(m_previous | taken);
    }
    ~MaskedCreation() { ::umask(m_previous); }
    MaskedCreation(const MaskedCreation &) = delete;
    MaskedCreation &operator=(const MaskedCreation &) = delete;

private:
    QMutexLocker m_lock;
    mode_t m_previous;
};

// While alive, whatever this process creates gets no group or other bits.
class OwnerOnlyCreation : public MaskedCreation
{
public:
    OwnerOnlyCreation() : MaskedCreation(S_IRWXG | S_IRWXO) {}
};

// While alive, whatever this process creates is writable by its owner only.
class OwnerWritableCreation : public MaskedCreation
{
public:
    OwnerWritableCreation() : MaskedCreation(S_IWGRP | S_IWOTH) {}
};

} // namespace

bool narrowToOwner(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFileDevice::Permissions permissions = info.permissions();
    if ((permissions & ~OwnerBits) == 0)
        return true;
    return QFile::setPermissions(path, permissions & OwnerBits);
}

bool openOwnerOnly(QFileDevice &file, QIODevice::OpenMode mode)
{
    const QString target = file.fileName();
    // A file this user cannot narrow (another's, written as root) is still
    // written: it was readable before the write as well.
    if (!target.isEmpty() && QFileInfo::exists(target))
        narrowToOwner(target);
    const OwnerOnlyCreation creation;
    return file.open(mode);
}

bool prepareOwnerOnly(const QString &path)
{
    if (QFileInfo::exists(path))
        return narrowToOwner(path);
    QFile file(path);
    return openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::NewOnly);
}

bool makeOwnerOnlyPath(const QString &path)
{
    const OwnerOnlyCreation creation;
    return QDir().mkpath(path);
}

bool narrowToOwnerWritable(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    const QFileDevice::Permissions permissions = info.permissions();
    if ((permissions & OthersWrite) == 0)
        return true;
    return QFile::setPermissions(path, permissions & ~OthersWrite);
}

bool openOwnerWritable(QFileDevice &file, QIODevice::OpenMode mode)
{
    const QString target = file.fileName();
    // A QSaveFile gives its new content the mode of the file it replaces.
    if (!target.isEmpty() && QFileInfo::exists(target))
        narrowToOwnerWritable(target);
    const OwnerWritableCreation creation;
    return file.open(mode);
}

bool makeOwnerWritablePath(const QString &path)
{
    const OwnerWritableCreation creation;
    return QDir().mkpath(path);
}

bool othersMayWrite(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & OthersWrite) != 0;
}

} // namespace RFramework
