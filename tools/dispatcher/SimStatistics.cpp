/*
 * Builds periodic statistics samples from the farm's node states and the logged-in connections,
 * and fills the traffic figures with random values. A timer drives sendSample, which takes a
 * sample, adds it to the server's history and sends its base64 line to every logged-in connection
 * whose steps are done. sendLatestTo serves one connection and takes a first sample if none exists
 * yet. The byte totals and the last sample time persist between samples, so each rate is measured
 * over the real gap since the previous sample.
 */
#include "SimStatistics.h"

#include "SimConnection.h"
#include "SimDispatcherServer.h"
#include "SimFarm.h"
#include "SimHistory.h"

#include <rclientlib/RFarmConstants.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QSet>

using namespace RClientLib;

SimStatistics::SimStatistics(SimDispatcherServer *server, QObject *parent)
    : QObject(parent), m_server(server), m_random(server->farm()->settings().seed ^ 0x57A7u)
{
    connect(&m_timer, &QTimer::timeout, this, [this] { sendSample(); });
}

void SimStatistics::setInterval(int milliseconds)
{
    // Zero or a negative interval stops the timer. A positive one restarts it, so calling again
    // changes the period.
    if (milliseconds <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(milliseconds);
}

RStatisticsSample SimStatistics::takeSample()
{
    SimFarm *farm = m_server->farm();
    RStatisticsSample sample;
    // Never two samples at the same second, even on a still farm clock.
    const qint64 time = qMax(farm->now(), m_lastTime + 1);
    // The first sample has no previous time, so its rates are taken over one second. Later samples
    // divide by the gap, which the qMax above keeps at 1 or more; for example, last time 100 and
    // now 104 gives 4 seconds.
    const double seconds = m_lastTime > 0 ? double(time - m_lastTime) : 1.0;
    m_lastTime = time;
    sample.setSampleTime(time);

    int used = 0, paused = 0, idle = 0, unavailable = 0;
    QSet<QByteArray> hosts;
    for (int id : farm->nodeIds()) {
        const RNode node = farm->node(id);
        switch (node.getStatus()) {
        case NodeStatus::Working:
            ++used;
            break;
        case NodeStatus::Paused:
            ++paused;
            break;
        case NodeStatus::Offline:
            ++unavailable;
            break;
        default:
            ++idle;
            break;
        }
        // Hosts are counted once per distinct IP among nodes that are not offline, so two working
        // instances on one host count as one connected node.
        if (node.getStatus() != NodeStatus::Offline)
            hosts.insert(node.getHostIP());
    }
    sample.setUsedNodes(used);
    sample.setPausedNodes(paused);
    sample.setIdleNodes(idle);
    sample.setUnavailableNodes(unavailable);
    sample.setConnectedNodes(hosts.size());
    int consoles = 0;
    for (const SimConnection *connection : m_server->connections())
        consoles += connection->isLoggedIn() ? 1 : 0;
    sample.setConnectedManagements(consoles);
    // These counts are drawn at random below the bound: 0 to 2 notificators, 0 to 4 web sessions,
    // and so on.
    sample.setConnectedNotificators(int(m_random.bounded(3)));
    sample.setActiveWebSessions(int(m_random.bounded(5)));
    sample.setActiveWebConnections(int(m_random.bounded(8)));
    sample.setActiveWebSSLConnections(int(m_random.bounded(4)));

    // Each call draws a byte step below most, adds it to its slot's running total, and sets both
    // the total and the rate in KiB per second. For example, a step of 51200 over 2 seconds gives
    // 25 KiB/s.
    auto moved = [&](int slot, quint32 most, void (RStatisticsSample::*setBytes)(const quint64 &),
                     void (RStatisticsSample::*setRate)(const double &)) {
        const quint64 step = m_random.bounded(most);
        m_bytes[slot] += step;
        (sample.*setBytes)(m_bytes[slot]);
        (sample.*setRate)(double(step) / 1024.0 / seconds);
    };
    // Node traffic scales with working nodes plus one, so an idle farm still shows some. With 3
    // working nodes, the inbound step stays below 800000 bytes.
    const quint32 busy = quint32(1 + used);
    moved(0, 200000 * busy, &RStatisticsSample::setNodesInBytes, &RStatisticsSample::setNodesInKbs);
    moved(1, 300000 * busy, &RStatisticsSample::setNodesOutBytes,
          &RStatisticsSample::setNodesOutKbs);
    moved(2, 40000, &RStatisticsSample::setManagementsInBytes,
          &RStatisticsSample::setManagementInKbs);
    moved(3, 150000, &RStatisticsSample::setManagementsOutBytes,
          &RStatisticsSample::setManagementOutKbs);
    moved(4, 2500, &RStatisticsSample::setNotificatorsInBytes,
          &RStatisticsSample::setNotificatorsInKbs);
    moved(5, 10000, &RStatisticsSample::setNotificatorsOutBytes,
          &RStatisticsSample::setNotificatorsOutKbs);
    moved(6, 15000, &RStatisticsSample::setWebInBytes, &RStatisticsSample::setWebInKbs);
    moved(7, 45000, &RStatisticsSample::setWebOutBytes, &RStatisticsSample::setWebOutKbs);
    return sample;
}

RStatisticsSample SimStatistics::sendSample()
{
    m_latest = takeSample();
    m_taken = true;
    m_server->history().addSample(m_latest);
    const QByteArray payload = livePayload(m_latest);
    // Connections not yet past their connection steps get nothing from this broadcast.
    for (SimConnection *connection : m_server->connections())
        if (connection->isLoggedIn() && connection->stepsDone())
            connection->send(MessageCode::LiveStatsSample, payload);
    return m_latest;
}

void SimStatistics::sendLatestTo(SimConnection *connection)
{
    // Without a sample yet, one is taken and stored, so the console never receives a default-built
    // sample. Later calls resend m_latest without advancing the counters.
    if (!m_taken) {
        m_latest = takeSample();
        m_taken = true;
        m_server->history().addSample(m_latest);
    }
    connection->send(MessageCode::LiveStatsSample, livePayload(m_latest));
}

void SimStatistics::resetCounters()
{
    // Only the byte totals restart; m_lastTime stays, so the next rate still spans the real gap.
    for (quint64 &counter : m_bytes)
        counter = 0;
}

QByteArray SimStatistics::livePayload(const RStatisticsSample &sample)
{
    return sample.Marshall().toBase64() + '\n';
}
