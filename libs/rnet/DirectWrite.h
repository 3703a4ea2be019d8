#pragma once

#include <QtGlobal>

class QAbstractSocket;

// Writes bytes straight to a connected socket's descriptor while the socket
// holds nothing unwritten. A write through the socket is queued for its
// next write notice, and turning that notifier on and off wakes the event
// loop twice: per message of a list exchanged one record per acknowledgement,
// that is most of the cost. Returns how many bytes went out: 0 when the
// socket is not connected, still holds bytes, or the kernel takes none now
// (a failure is left to the socket's own write to report). The caller
// writes the rest through the socket as usual, which keeps the order.
qint64 writeDirect(QAbstractSocket *socket, const char *data, qint64 size);
