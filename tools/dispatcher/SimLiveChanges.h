#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>

class QUdpSocket;
class SimDispatcherServer;
class SimFarm;

// Drives the farm's live changes at a rate, and sends a usage datagram for
// every change of an instance's usage figures to the management port on
// 127.0.0.1, from the host's own loopback address when the system has it.
class SimLiveChanges : public QObject
{
    Q_OBJECT
public:
    SimLiveChanges(SimFarm *farm, SimDispatcherServer *server, quint16 managementPort,
                   QObject *parent = nullptr);

    // Changes per second; 0 stops them.
    void setRate(double perSecond);
    double rate() const { return m_rate; }

    // The datagram of one host as the nodes send it.
    static QByteArray usageDatagram(const QByteArray &hostName, const QByteArray &address,
                                    int instances, int platform, const QByteArray &cpu,
                                    const QByteArray &ram);
    int datagramsSent() const { return m_datagramsSent; }

private:
    void sendUsage(int nodeId);
    QUdpSocket *socketFor(const QString &address);

    SimFarm *m_farm = nullptr;
    SimDispatcherServer *m_server = nullptr;
    quint16 m_managementPort = 9785;
    QTimer m_timer;
    double m_rate = 0;
    QHash<QString, QUdpSocket *> m_sockets;
    int m_datagramsSent = 0;
};
