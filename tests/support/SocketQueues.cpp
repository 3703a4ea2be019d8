/*
 * Adds the counts the kernel reports through ioctl on the socket's descriptor to the bytes Qt
 * still buffers, so a test sees all that a connected socket holds on this machine.
 */
#include "SocketQueues.h"

#include <QAbstractSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>

namespace SocketQueues {

namespace {

// The kernel's count of a queue (SIOCOUTQ or FIONREAD); -1 when unknown.
qint64 kernelQueue(const QAbstractSocket &socket, unsigned long request)
{
    int queued = 0;
    // The descriptor is narrowed to int for ioctl; any non-zero return, such as for an invalid
    // descriptor, reports the count as unknown.
    if (::ioctl(int(socket.socketDescriptor()), request, &queued) != 0)
        return -1;
    return queued;
}

} // namespace

qint64 unsent(const QAbstractSocket &socket)
{
    // Checked before the ioctl, so a closed or still-connecting socket never reaches the kernel
    // query.
    if (socket.state() != QAbstractSocket::ConnectedState)
        return 0;
    const qint64 queued = kernelQueue(socket, SIOCOUTQ);
    // For example, 10 bytes in Qt's write buffer and 30 in the send queue give 40; a failed query
    // makes the whole answer -1, not just Qt's share.
    return queued < 0 ? -1 : socket.bytesToWrite() + queued;
}

qint64 unread(const QAbstractSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return 0;
    const qint64 queued = kernelQueue(socket, FIONREAD);
    // Same sum for the inbound side, with FIONREAD's count of what the kernel has received but not
    // yet handed to Qt.
    return queued < 0 ? -1 : socket.bytesAvailable() + queued;
}

} // namespace SocketQueues
