/*
 * Sends bytes with send() on the socket's own descriptor, around Qt's write buffer. Returns 0
 * where that could reorder bytes, and off Unix.
 */
#include "DirectWrite.h"

#include <QAbstractSocket>

#ifdef Q_OS_UNIX
#include <sys/socket.h>

#include <cerrno>
#endif

qint64 writeDirect(QAbstractSocket *socket, const char *data, qint64 size)
{
    if (size <= 0 || socket->state() != QAbstractSocket::ConnectedState || socket->bytesToWrite() > 0)
        return 0;
#ifdef Q_OS_UNIX
    const qintptr descriptor = socket->socketDescriptor();
    if (descriptor < 0)
        return 0;
    for (;;) {
        // No SIGPIPE for a peer that is gone: the socket reports it.
        const ssize_t written = ::send(int(descriptor), data, size_t(size), MSG_NOSIGNAL);
        if (written >= 0)
            return written;
        // EINTR retries; EAGAIN and every other error give 0.
        if (errno != EINTR)
            return 0;
    }
#else
    Q_UNUSED(data)
    return 0;
#endif
}
