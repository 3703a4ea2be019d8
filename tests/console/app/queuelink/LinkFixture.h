#pragma once

#include "QueueTestRecords.h"
#include "ScriptedPeer.h"

class Console;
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

    static job *makeJob(int id, int parentId, int type = 0,
                        int status = RClientLib::JobStatus::InProgress)
    {
        return makeQueueJob(id, parentId, type, status);
    }
    void load(const QList<job *> &jobs) { loadQueue(*model(), jobs); }

    // Every request sent from now until the marker request comes back:
    // sends a marker (server status request), waits for it and returns the
    // requests before it as (code, payload).
    Requests takeRequests();

private:
    Console *m_console = nullptr;
    ScriptedPeer m_peer;
    int m_seen = 0;
};
