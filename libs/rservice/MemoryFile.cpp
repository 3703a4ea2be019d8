#include "MemoryFile.h"

#include <cerrno>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RService {

MemoryFile::MemoryFile(const QByteArray &content)
{
    // Closed on exec: only a child it is passed to gets it.
    m_descriptor = ::memfd_create("rovane-login", MFD_CLOEXEC);
    if (m_descriptor < 0)
        return;
    // A program may refuse a password file that others could read.
    if (::fchmod(m_descriptor, S_IRUSR | S_IWUSR) != 0) {
        ::close(m_descriptor);
        m_descriptor = -1;
        return;
    }
    qint64 written = 0;
    while (written < content.size()) {
        const ssize_t wrote = ::write(m_descriptor, content.constData() + written, size_t(content.size() - written));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ::close(m_descriptor);
            m_descriptor = -1;
            return;
        }
        written += wrote;
    }
}

MemoryFile::~MemoryFile()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

QString MemoryFile::path() const
{
    return QStringLiteral("/dev/fd/%1").arg(m_descriptor);
}

} // namespace RService
