#include "UsageDatagramListener.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUdpSocket>
#include <QVector>

#include <cmath>

namespace {

const int CpuField = 5;
const int RamField = 6;
const int MinimumFields = 7;
// A node has at most this many logical threads, one CPU figure each.
const int MaxCpuFigures = 4096;

const QRegularExpression &whiteSpace()
{
    static const QRegularExpression pattern(QStringLiteral("\\s+"));
    return pattern;
}

// One percentage per logical thread, separated by white space.
bool soundCpu(const QString &text)
{
    const QStringList parts = text.split(whiteSpace(), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > MaxCpuFigures)
        return false;
    for (const QString &part : parts) {
        bool ok = false;
        const double value = part.toDouble(&ok);
        if (!ok || !std::isfinite(value) || value < 0.0 || value > 100.0)
            return false;
    }
    return true;
}

// Total and used memory, then total and used swap, in whole units.
bool soundRam(const QString &text)
{
    const QStringList parts = text.split(whiteSpace(), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    QVector<quint64> values;
    for (const QString &part : parts) {
        bool ok = false;
        const quint64 value = part.toULongLong(&ok);
        if (!ok)
            return false;
        values.append(value);
    }
    return values[1] <= values[0] && values[3] <= values[2];
}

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
    if (listen && !m_socket) {
        m_socket = new QUdpSocket(this);
        if (m_socket->bind(m_bindAddress, port, QAbstractSocket::ShareAddress)) {
            connect(m_socket, &QUdpSocket::readyRead, this,
                    &UsageDatagramListener::readPendingDatagrams);
        } else {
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
    if (datagram.size() > MaxDatagramSize)
        return false;
    const QStringList fields =
        QString::fromUtf8(datagram).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (fields.size() < MinimumFields || fields.at(0) != QLatin1String("ROVANE_BROADCAST"))
        return false;
    if (!soundCpu(fields.at(CpuField)) || !soundRam(fields.at(RamField)))
        return false;
    cpuUsage = fields.at(CpuField);
    ramUsage = fields.at(RamField);
    return true;
}

void UsageDatagramListener::readPendingDatagrams()
{
    // Every pending datagram is taken, or the socket may not signal again.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const qint64 size = m_socket->pendingDatagramSize();
        QByteArray buffer(int(qBound<qint64>(1, size, MaxDatagramSize + 1)), '\0');
        QHostAddress sender;
        const qint64 read = m_socket->readDatagram(buffer.data(), buffer.size(), &sender);
        if (read < 0)
            break;
        // An oversized datagram is not a usage datagram cut short: drop it.
        if (read == 0 || size > MaxDatagramSize)
            continue;
        buffer.truncate(int(read));
        QString cpu;
        QString ram;
        if (parse(buffer, cpu, ram))
            emit usageReceived(senderText(sender), cpu, ram);
    }
}
