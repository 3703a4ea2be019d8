/*
 * Implements the recording hub and the fixture that owns the jobs model. The hub logs every
 * request and jobs-flow switch, and its return value reports its online flag. takeRequests empties
 * that log, so each check sees only the requests sent since the last call.
 */
#include "QueueFixture.h"

#include <QueueWindows.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

bool RecordingHub::sendRequest(int code, const QByteArray &payload)
{
    requests.append(qMakePair(code, payload));
    // The request is logged even when offline, so a test can see that it was attempted and
    // refused.
    return online;
}

void RecordingHub::changeJobsNetFilter(bool enabled)
{
    feedCalls.append(enabled ? QStringLiteral("jobs on") : QStringLiteral("jobs off"));
}

QueueFixture::QueueFixture() : m_model(new jobsBaseModel)
{
    job::setLoginName(QStringLiteral("alice"));
    // The window makers hold a callback instead of a copy, so each use builds a fresh context from
    // the fixture's current members.
    m_jobWindows = queueWindows([this] { return context(); });
}

QueueFixture::~QueueFixture()
{
    delete m_model;
}

QueueContext QueueFixture::context()
{
    QueueContext context;
    context.session = &m_hub;
    context.preferences = &m_preferences;
    context.jobs = m_model;
    context.host = &m_hub;
    context.feed = &m_hub;
    context.windowParent = &m_windowParent;
    context.jobWindows = m_jobWindows;
    context.services = &m_services;
    return context;
}

Requests QueueFixture::takeRequests()
{
    Requests taken;
    taken.swap(m_hub.requests);
    return taken;
}
