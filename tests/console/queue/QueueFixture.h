#pragma once

#include "QueueTestRecords.h"

#include <QueueContext.h>
#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <core/JobsFeed.h>
#include <core/ViewHost.h>
#include <rclientlib/RFarmConstants.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QScopedPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class job;
class jobsBaseModel;

// The hub as the queue views see it: records every request, every "not
// available yet" and every switch of the jobs flow, and answers with the
// rights and online state the test sets.
class RecordingHub : public DispatcherSession, public ViewHost, public JobsFeed
{
    Q_OBJECT
public:
    bool sendRequest(int code, const QByteArray &payload = QByteArray()) override;
    unsigned long long rights() const override { return rightsMask; }
    bool isOnline() const override { return online; }

    QList<WorkspaceItem *> submissionPanels() const override { return {}; }
    QList<WorkspaceItem *> instancesViews() const override { return {}; }
    WorkspaceItem *findWorkspaceItem(int) const override { return nullptr; }

    void changeJobsNetFilter(bool enabled) override;
    void resyncJobs() override { feedCalls.append(QStringLiteral("resync")); }

    unsigned long long rightsMask = RClientLib::Rights::AllRights;
    bool online = true;
    Requests requests;
    QStringList feedCalls;
};

// What the queue tests hand the views: the recording hub, preferences, a
// jobs model, a parent for the job windows and the services a test fills in.
class QueueFixture
{
public:
    QueueFixture();
    ~QueueFixture();

    RecordingHub &hub() { return m_hub; }
    consolePreferences &preferences() { return m_preferences; }
    jobsBaseModel *model() const { return m_model; }
    QueueServices &services() { return m_services; }
    QueueContext context();
    // The makers of the jobs' windows the views are handed.
    const JobWindowFactories &jobWindows() const { return m_jobWindows; }

    static job *makeJob(int id, int parentId, int type = 0,
                        int status = RClientLib::JobStatus::InProgress)
    {
        return makeQueueJob(id, parentId, type, status);
    }
    void load(const QList<job *> &jobs) { loadQueue(*m_model, jobs); }

    // The requests sent since the last call, as (code, payload).
    Requests takeRequests();

private:
    RecordingHub m_hub;
    consolePreferences m_preferences;
    QWidget m_windowParent;
    QueueServices m_services;
    jobsBaseModel *m_model = nullptr;
    JobWindowFactories m_jobWindows;
};
