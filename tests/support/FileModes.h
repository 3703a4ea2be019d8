#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// The mode bits of a path as the system has them; 07777 when it is missing.
inline mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 07777;
}

// Opens the creation mask while alive: a file made meanwhile with the default
// mode would be 0666, readable by all, so only one made owner-only on purpose
// passes a check of its mode.
class OpenMask
{
public:
    OpenMask() : m_previous(::umask(0)) {}
    ~OpenMask() { ::umask(m_previous); }
    OpenMask(const OpenMask &) = delete;
    OpenMask &operator=(const OpenMask &) = delete;
    mode_t previous() const { return m_previous; }

private:
    mode_t m_previous;
};
