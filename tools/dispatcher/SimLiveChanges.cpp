/*
 * Drives the simulated farm and reports node usage over UDP. A timer calls SimFarm::tick at the
 * rate set by setRate. Each nodeUsageChanged from the farm becomes one datagram sent to the
 * management port on loopback. It leaves from a socket kept per host address.
 */
#include "SimLiveChanges.h"

#include "SimDispatcherServer.h"
#include "SimFarm.h"

#include <QUdpSocket>

SimLiveChanges::SimLiveChanges(SimFarm *farm, SimDispatcherServer *server, quint16 managementPort,
                               QObject *parent)
    : QObject(parent), m_farm(farm), m_server(server), m_managementPort(managementPort)
{
    // The farm advances once per timer timeout.
    connect(&m_timer, &QTimer::timeout, m_farm, &SimFarm::tick);
    connect(m_farm, &SimFarm::nodeUsageChanged, this, &SimLiveChanges::sendUsage);
}

void SimLiveChanges::setRate(double perSecond)
{
    m_rate = qMax(0.0, perSecond);
    if (m_rate <= 0) {
        m_timer.stop();
        return;
    }
    // 1000 divided by the rate gives the period: 4 per second gives 250 ms. Rates above 1000 per
    // second are clamped to 1 ms.
    m_timer.start(qMax(1, int(1000.0 / m_rate)));
}

QByteArray SimLiveChanges::usageDatagram(const QByteArray &hostName, const QByteArray &address,
                                         int instances, int platform, const QByteArray &cpu,
                                         const QByteArray &ram)
{
    // Line 0 the tag, 1 to 4 the host, 5 the CPU usage, 6 the RAM usage.
    return "ROVANE_BROADCAST\n" + hostName + '\n' + address + '\n' + QByteArray::number(instances) + '\n'
           + QByteArray::number(platform) + '\n' + cpu + '\n' + ram + '\n';
}

QUdpSocket *SimLiveChanges::socketFor(const QString &address)
{
    if (QUdpSocket *known = m_sockets.value(address))
        return known;
    auto *socket = new QUdpSocket(this);
    // Datagrams only ever leave from and go to loopback addresses.
    const QHostAddress source(address);
    // An address that is not loopback, or a failed bind, falls back to any port on 127.0.0.1.
    if (source.isNull() || !source.isLoopback() || !socket->bind(source, 0)) {
        socket->close();
        if (!socket->bind(QHostAddress::LocalHost, 0)) {
            delete socket;
            // Nothing is cached on failure, so the next call tries again.
            return nullptr;
        }
    }
    m_sockets.insert(address, socket);
    return socket;
}

void SimLiveChanges::sendUsage(int nodeId)
{
    const RClientLib::RNode node = m_farm->node(nodeId);
    const QString address = QString::fromUtf8(node.getHostIP());
    QUdpSocket *socket = socketFor(address);
    if (!socket)
        return;
    const QByteArray datagram =
        usageDatagram(node.getHostName(), node.getHostIP(), m_farm->nodesOfHost(address).size(),
                      node.getHostPlatform(), node.getCpuUsage(), node.getRamUsage());
    // Only whole datagrams are counted; a failure is logged when a server is set.
    if (socket->writeDatagram(datagram, QHostAddress::LocalHost, m_managementPort) == datagram.size())
        ++m_datagramsSent;
    else if (m_server)
        m_server->log(QStringLiteral("usage datagram of %1 not sent: %2").arg(address, socket->errorString()));
}
