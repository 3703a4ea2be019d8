#pragma once

#include <reports/LogViewLinks.h>
#include <reports/ReportRequests.h>

#include <rclientlib/RServerStatus.h>

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QSignalMapper>
#include <QStringList>
#include <QWidget>

class job;

// The console's dispatcher link as the reports see it: records every
// request and answers rights and the online state as told.
class RecordingRequests : public ReportRequests
{
public:
    struct Request
    {
        int code;
        QByteArray payload;
    };

    bool sendRequest(int code, const QByteArray &payload) override
    {
        sent << Request{code, payload};
        return online;
    }
    unsigned long long rights() const override { return rightsMask; }
    bool isOnline() const override { return online; }
    const RClientLib::RServerStatus *serverStatus() const override { return &status; }

    QList<Request> sentWith(int code) const
    {
        QList<Request> found;
        for (const Request &request : sent)
            if (request.code == code)
                found << request;
        return found;
    }
    QByteArray lastPayload(int code) const
    {
        const QList<Request> found = sentWith(code);
        return found.isEmpty() ? QByteArray("<none>") : found.last().payload;
    }

    QList<Request> sent;
    unsigned long long rightsMask = ReportRights::AllRights | ReportRights::ClearLogs;
    bool online = true;
    RClientLib::RServerStatus status;
};

// The rest of the console as a log view reaches it: records each call.
class RecordingLinks : public LogViewLinks
{
public:
    bool logsFlowEnabled() const override { return flow; }
    void changeLogsNetFilter(bool enabled) override
    {
        calls << QStringLiteral("flow %1").arg(enabled);
        flow = enabled;
    }
    void resyncLogs() override { calls << QStringLiteral("resync"); }
    QList<View> queueViews() const override { return queues; }
    QList<View> instancesViews() const override { return instances; }
    void selectJobInView(int viewId, int jobId) override
    {
        calls << QStringLiteral("job %1 in view %2").arg(jobId).arg(viewId);
    }
    void selectInstanceInView(int viewId, int instanceId) override
    {
        calls << QStringLiteral("instance %1 in view %2").arg(instanceId).arg(viewId);
    }
    job *findJob(int jobId) const override
    {
        for (const QPair<int, job *> &known : jobs)
            if (known.first == jobId)
                return known.second;
        return nullptr;
    }
    void selectChunk(job *, int chunkId, bool openLog) override
    {
        calls << QStringLiteral("chunk %1 log %2").arg(chunkId).arg(openLog);
    }
    void buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location) override
    {
        calls << QStringLiteral("scripts menu %1").arg(location);
        menu->clear();
        for (QObject *script : scripts) {
            QAction *action = menu->addAction(script->objectName());
            mapper->setMapping(action, script);
            QObject::connect(action, &QAction::triggered, mapper, qOverload<>(&QSignalMapper::map));
        }
    }
    void launchScript(QObject *script, QObject *logsView) override
    {
        calls << QStringLiteral("launch %1").arg(script->objectName());
        launchedFrom = logsView;
    }
    QWidget *createDenyWidget(QWidget *parent) override
    {
        auto *deny = new QWidget(parent);
        deny->setObjectName(QStringLiteral("deny"));
        return deny;
    }

    bool flow = true;
    QList<View> queues;
    QList<View> instances;
    QList<QPair<int, job *>> jobs;
    QList<QObject *> scripts;
    QObject *launchedFrom = nullptr;
    QStringList calls;
};
