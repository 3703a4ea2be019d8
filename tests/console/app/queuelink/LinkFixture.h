#pragma once

#include "ScriptedPeer.h"

#include <rclientlib/RFarmConstants.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class Console;

using Requests = QList<QPair<int, QByteArray>>;

// One expected request.
inline Requests one(int code, const char *payload)
{
    return {qMakePair(code, QByteArray(payload))};
}

// Requests as readable text ("841:12|" with newlines as '|'), for compares.
QString describe(const Requests &requests);
class job;
class jobsBaseModel;

// The console of the queue tests that go through its link: a real Console
// with a jobs model whose dispatcher socket is connected to a scripted peer
// on loopback.
class LinkFixture
{
public:
    LinkFixture();
    ~LinkFixture();

    bool connect();
    Console *console() const { return m_console; }
    jobsBaseModel *model() const;
    ScriptedPeer &peer() { return m_peer; }

    // A job record; the caller owns its reference.
    static job *makeJob(int id, int parentId, int type = 0,
                        int status = RClientLib::JobStatus::InProgress);
    // Replaces the model's queue with the given jobs in one rebuild.
    void load(const QList<job *> &jobs);

    // Every request sent from now until the marker request comes back:
    // sends a marker (server status request), waits for it and returns the
    // requests before it as (code, payload).
    QList<QPair<int, QByteArray>> takeRequests();

private:
    Console *m_console = nullptr;
    ScriptedPeer m_peer;
    int m_seen = 0;
};
