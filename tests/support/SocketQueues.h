#pragma once

#include <QtGlobal>

class QAbstractSocket;

// What a connected TCP socket still holds on this machine: on loopback a
// byte the kernel has sent is already in the peer's receive queue, so these
// tell whether a peer has taken everything and left nothing to take.
namespace SocketQueues {

// Bytes written that the peer's kernel has not taken yet: the socket's own
// buffer and the kernel's send queue. 0 for a socket that is not connected
// (nothing more travels on it), -1 when the kernel cannot tell.
qint64 unsent(const QAbstractSocket &socket);
// Bytes arrived that the socket's owner has not read yet: the kernel's
// receive queue and the socket's own buffer. 0 and -1 as for unsent().
qint64 unread(const QAbstractSocket &socket);

} // namespace SocketQueues
