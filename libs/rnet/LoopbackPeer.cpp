#include "LoopbackPeer.h"

#include <QAbstractSocket>
#include <QFile>
#include <QHostAddress>
#include <QList>

#include <cstring>

namespace LoopbackPeer {

namespace {

// An address as the tables print it: each 32-bit word of the address as it
// lies in memory, read as a number of this machine, in hexadecimal.
QByteArray tableAddress(const QByteArray &networkOrder)
{
    QByteArray text;
    for (int i = 0; i + 4 <= networkOrder.size(); i += 4) {
        quint32 word = 0;
        std::memcpy(&word, networkOrder.constData() + i, 4);
        text += QByteArray::number(word, 16).rightJustified(8, '0').toUpper();
    }
    return text;
}

// The address's bytes for a table of IPv4 (4 bytes) or IPv6 (16) sockets;
// empty when it has no form there. An IPv4 address reaches an IPv6 socket
// mapped into IPv6.
QByteArray addressBytes(const QHostAddress &address, bool ipv6Table)
{
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        QByteArray bytes;
        if (ipv6Table)
            bytes = QByteArray(10, '\0') + QByteArray(2, '\xff');
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((ipv4 >> shift) & 0xff);
        return bytes;
    }
    if (!ipv6Table || address.protocol() != QAbstractSocket::IPv6Protocol)
        return QByteArray();
    const Q_IPV6ADDR ipv6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(ipv6.c), 16);
}

QByteArray endpoint(const QHostAddress &address, quint16 port, bool ipv6Table)
{
    const QByteArray bytes = addressBytes(address, ipv6Table);
    if (bytes.isEmpty())
        return QByteArray();
    return tableAddress(bytes) + ':' + QByteArray::number(port, 16).rightJustified(4, '0').toUpper();
}

std::optional<uint> ownerIn(const QByteArray &table, const QByteArray &nearEnd, const QByteArray &farEnd)
{
    if (nearEnd.isEmpty() || farEnd.isEmpty())
        return std::nullopt;
    const QList<QByteArray> rows = table.split('\n');
    // The first row names the columns.
    for (int i = 1; i < rows.size(); ++i) {
        const QList<QByteArray> fields = rows.at(i).simplified().split(' ');
        // sl, local, remote, state, queues, timer, retransmits, uid, ...
        if (fields.size() < 8)
            continue;
        if (fields.at(1).toUpper() != nearEnd || fields.at(2).toUpper() != farEnd)
            continue;
        bool ok = false;
        const uint uid = fields.at(7).toUInt(&ok);
        if (ok)
            return uid;
    }
    return std::nullopt;
}

QByteArray readTable(const QString &path)
{
    QFile file(path);
    // Files of /proc tell no size: read to their end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

std::optional<uint> ownerInTable(const QByteArray &table, Table kind, const QHostAddress &nearAddress,
                                 quint16 nearPort, const QHostAddress &farAddress, quint16 farPort)
{
    const bool ipv6Table = kind == Table::Ipv6;
    return ownerIn(table, endpoint(nearAddress, nearPort, ipv6Table), endpoint(farAddress, farPort, ipv6Table));
}

std::optional<uint> owner(const QAbstractSocket &socket)
{
    if (socket.state() != QAbstractSocket::ConnectedState)
        return std::nullopt;
    // The other end's row is the one whose own end is our peer.
    const QHostAddress peer = socket.peerAddress();
    const QHostAddress self = socket.localAddress();
    for (const Table kind : {Table::Ipv4, Table::Ipv6}) {
        const QByteArray table =
            readTable(kind == Table::Ipv6 ? QStringLiteral("/proc/net/tcp6") : QStringLiteral("/proc/net/tcp"));
        if (const std::optional<uint> found =
                ownerInTable(table, kind, peer, socket.peerPort(), self, socket.localPort()))
            return found;
    }
    return std::nullopt;
}

} // namespace LoopbackPeer
