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

// While alive, whatever this process creates gets no group or other bits.
class OwnerOnlyCreation
{
public:
    OwnerOnlyCreation() : m_lock(&g_maskLock), m_previous(::umask(S_IRWXG | S_IRWXO)) {}
    ~OwnerOnlyCreation() { ::umask(m_previous); }
    OwnerOnlyCreation(const OwnerOnlyCreation &) = delete;
    OwnerOnlyCreation &operator=(const OwnerOnlyCreation &) = delete;

private:
    QMutexLocker m_lock;
    mode_t m_previous;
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

} // namespace RFramework
