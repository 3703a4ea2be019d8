#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>

class QUdpSocket;

// Listens for the usage datagrams render nodes broadcast on the management
// port and reports each one with the sender's address. The first 512 bytes
// of a datagram are read as UTF-8 lines; its non-empty lines are the tag
// "ROVANE_BROADCAST", four fields the console does not read, the CPU usage
// text, the RAM usage text and any further fields. The two texts are handed
// on as received, unchecked: what draws or sorts them reads what it can. A
// datagram without the tag or with fewer lines is dropped with a warning;
// anyone on the network can send them, so after one warning the next comes
// a minute later at the soonest, counting those dropped in between.
class UsageDatagramListener : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxDatagramSize = 512;

    explicit UsageDatagramListener(QObject *parent = nullptr);
    ~UsageDatagramListener() override;

    // Opens the socket when asked to listen and none is open (shared bind
    // on the port; a failed bind leaves a warning and is retried at the
    // next call),
    // and closes it when asked not to.
    void setListening(bool listen, quint16 port);
    bool isListening() const { return m_socket != nullptr; }
    // The port actually bound (useful when 0 was asked for), 0 when closed.
    quint16 boundPort() const;
    // The address to bind; any IPv4 address unless set (tests use loopback).
    void setBindAddress(const QHostAddress &address) { m_bindAddress = address; }

    // The CPU and RAM texts of a datagram's first 512 bytes, or false when
    // they are not a usage datagram.
    static bool parse(const QByteArray &datagram, QString &cpuUsage, QString &ramUsage);

signals:
    void usageReceived(const QString &ip, const QString &cpuUsage, const QString &ramUsage);

private slots:
    void readPendingDatagrams();

private:
    static constexpr qint64 DropWarningIntervalMs = 60 * 1000;
    void warnDropped(qint64 size, const QString &sender);

    QUdpSocket *m_socket = nullptr;
    QElapsedTimer m_lastDropWarning;
    int m_droppedUnwarned = 0;
    QHostAddress m_bindAddress = QHostAddress(QHostAddress::AnyIPv4);
};
