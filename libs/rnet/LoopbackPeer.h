#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

class QAbstractSocket;
class QHostAddress;

// Who holds the other end of a TCP connection made on this machine. A port
// above 1023 is open to every local user: before trusting what answers on
// one, a program asks whose it is.
namespace LoopbackPeer {

// The user id owning the other end of the connected socket, read from the
// kernel's tables of TCP sockets; none when it cannot be told (a remote
// peer, a connection already gone, no such tables).
std::optional<uint> owner(const QAbstractSocket &socket);

// The kernel's tables: IPv4 sockets (/proc/net/tcp) and IPv6 ones
// (/proc/net/tcp6), which hold IPv4 connections too, mapped into IPv6.
enum class Table { Ipv4, Ipv6 };

// The same, from one table's text: the user id of the row whose own end is
// `near` and whose remote end is `far`.
std::optional<uint> ownerInTable(const QByteArray &table, Table kind, const QHostAddress &nearAddress,
                                 quint16 nearPort, const QHostAddress &farAddress, quint16 farPort);

} // namespace LoopbackPeer
