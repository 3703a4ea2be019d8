#pragma once

#include <rclientlib/RStatisticsSample.h>

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

class SimConnection;
class SimDispatcherServer;

// The dispatcher's live statistics: a sample of the farm (instances by
// state, consoles connected, bytes moved since the last counter reset)
// every interval, sent to every console past its connection steps
// (message 1019) and kept in the stored history. The traffic figures come
// from a generator seeded from the farm's seed.
class SimStatistics : public QObject
{
    Q_OBJECT
public:
    explicit SimStatistics(SimDispatcherServer *server, QObject *parent = nullptr);

    // Milliseconds between two samples; 0 stops them.
    void setInterval(int milliseconds);

    // Takes the next sample, stores it and sends it to every console past
    // its connection steps.
    RClientLib::RStatisticsSample sendSample();
    // The newest sample (a first one when none was taken) to one console.
    void sendLatestTo(SimConnection *connection);
    // Message 872: the byte counters start again from 0.
    void resetCounters();

    // The payload of 1019 for a sample: its text form in base64.
    static QByteArray livePayload(const RClientLib::RStatisticsSample &sample);

private:
    RClientLib::RStatisticsSample takeSample();

    SimDispatcherServer *m_server;
    QTimer m_timer;
    QRandomGenerator m_random;
    RClientLib::RStatisticsSample m_latest;
    bool m_taken = false;
    quint64 m_bytes[8] = {};
    qint64 m_lastTime = 0;
};
