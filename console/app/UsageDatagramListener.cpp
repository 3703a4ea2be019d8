/*
 * Opens a UDP socket on request, drains every waiting datagram when the socket signals, and parses
 * each one into newline-separated UTF-8 fields. A usage datagram yields its CPU and RAM texts,
 * which are emitted with the sender's address, written as a dotted quad for IPv4. Any other
 * datagram goes to a rate-limited warning. Nothing is read until setListening has bound the
 * socket, and closing it deletes the socket.
 */
#include "UsageDatagramListener.h"

#include "link/LinkLog.h"

#include <QStringList>
#include <QUdpSocket>

namespace {

// These are indexes after empty lines are skipped: 0 holds the tag and 5 and 6 the usage texts, so
// seven lines is the fewest that carries both.
const int CpuField = 5;
const int RamField = 6;
const int MinimumFields = 7;

QString senderText(const QHostAddress &address)
{
    // A dual-stack socket reports IPv4 senders as mapped IPv6 addresses;
    // hosts are filed under the dotted quad.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

UsageDatagramListener::UsageDatagramListener(QObject *parent)
    : QObject(parent)
{
}

UsageDatagramListener::~UsageDatagramListener() = default;

void UsageDatagramListener::setListening(bool listen, quint16 port)
{
    // A listen call while a socket is open does nothing, even if the port differs; the port only
    // changes after a close.
    if (listen && !m_socket) {
        m_socket = new QUdpSocket(this);
        // ShareAddress lets other services bind the same address and port.
        if (m_socket->bind(m_bindAddress, port, QAbstractSocket::ShareAddress)) {
            connect(m_socket, &QUdpSocket::readyRead, this,
                    &UsageDatagramListener::readPendingDatagrams);
        } else {
            qCWarning(lcLink) << "usage datagrams: port" << port << "not bound, retried at the next change of link or preferences:"
                              << m_socket->errorString();
            // After a failed bind the socket is deleted, so isListening is false and the next
            // listen call builds a fresh one.
            delete m_socket;
            m_socket = nullptr;
        }
    }
    if (!listen && m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
}

quint16 UsageDatagramListener::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

bool UsageDatagramListener::parse(const QByteArray &datagram, QString &cpuUsage,
                                  QString &ramUsage)
{
    // A longer datagram is read as its first bytes, as the socket hands it.
    const QStringList fields = QString::fromUtf8(datagram.left(MaxDatagramSize))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Example: "ROVANE_BROADCAST\na\nb\n\nc\nd\n45%\n2GB" loses its empty line, giving seven
    // fields, so cpu is "45%" and ram is "2GB".
    if (fields.size() < MinimumFields || fields.at(0) != QLatin1String("ROVANE_BROADCAST"))
        return false;
    cpuUsage = fields.at(CpuField);
    ramUsage = fields.at(RamField);
    return true;
}

void UsageDatagramListener::readPendingDatagrams()
{
    // Every pending datagram is taken, or the socket may not signal again.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // The rest of a longer datagram is dropped by the read.
        QByteArray buffer(MaxDatagramSize, '\0');
        QHostAddress sender;
        // read is at most the buffer size of 512; a negative value means a read error and ends the
        // loop.
        const qint64 read = m_socket->readDatagram(buffer.data(), buffer.size(), &sender);
        if (read < 0)
            break;
        // An empty datagram carries no fields, so it is skipped without a warning.
        if (read == 0)
            continue;
        // Truncating to the bytes read keeps the zero fill out of the parse.
        buffer.truncate(int(read));
        QString cpu;
        QString ram;
        if (parse(buffer, cpu, ram))
            emit usageReceived(senderText(sender), cpu, ram);
        else
            warnDropped(read, senderText(sender));
    }
}

void UsageDatagramListener::warnDropped(qint64 size, const QString &sender)
{
    // The first drop always warns, because the timer is still invalid; a drop within a minute of
    // the last warning is only counted.
    if (m_lastDropWarning.isValid() && !m_lastDropWarning.hasExpired(DropWarningIntervalMs)) {
        ++m_droppedUnwarned;
        return;
    }
    if (m_droppedUnwarned > 0)
        qCWarning(lcLink).nospace().noquote() << "usage datagram of " << size << " bytes from " << sender
                                    << " dropped: not a usage datagram (and " << m_droppedUnwarned
                                    << " more since the last warning)";
    else
        qCWarning(lcLink).nospace().noquote() << "usage datagram of " << size << " bytes from " << sender
                                    << " dropped: not a usage datagram";
    m_droppedUnwarned = 0;
    m_lastDropWarning.start();
}
