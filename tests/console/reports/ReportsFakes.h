/*
 * Gives the report windows a dispatcher session and console links that only record what they are
 * asked, plus a helper that bundles them into a ReportsContext. A test builds a RecordingSession,
 * adjusts rightsMask or online, hands context() to a report, and then reads sent, sentWith or
 * lastPayload. A RecordingLinks is filled with views, jobs and scripts beforehand, and its calls
 * list is checked afterwards. The session owns the preferences and status its contexts point to,
 * so it has to outlive every window built from them.
 */
#pragma once

#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <rclientlib/RFarmConstants.h>
#include <rclientlib/RServerStatus.h>
#include <reports/LogViewLinks.h>
#include <reports/ReportsContext.h>

#include <QByteArray>
#include <QList>
#include <QMenu>
#include <QPair>
#include <QSignalMapper>
#include <QStringList>
#include <QWidget>

class job;
class logsBaseModel;

// What a report window is given: a session with its preferences and the
// dispatcher status it keeps, and optionally the event log and its links.
inline ReportsContext reportsContext(DispatcherSession *session, consolePreferences *preferences,
                                     RClientLib::RServerStatus *status, logsBaseModel *logs,
                                     LogViewLinks *links)
{
    // Only the pointers are copied, so whatever they point to has to outlive the windows that use
    // the context.
    ReportsContext context;
    context.session = session;
    context.preferences = preferences;
    context.serverStatus = status;
    context.logs = logs;
    context.links = links;
    return context;
}

// The console's dispatcher session as the reports see it: records every
// request and answers rights and the online state as told. It also holds
// the preferences and the dispatcher status a context hands out.
class RecordingSession : public DispatcherSession
{
    Q_OBJECT
public:
    // One recorded call: the message code and the payload exactly as the report passed them.
    struct Request
    {
        int code;
        QByteArray payload;
    };

    // The preferences start from resetColors, so windows built from context() read colours from
    // that reset state.
    RecordingSession() { preferences.resetColors(); }

    // The request is recorded even while offline. The return value follows online, so clearing
    // online makes every send report failure while the test can still see what was attempted.
    bool sendRequest(int code, const QByteArray &payload = QByteArray()) override
    {
        sent << Request{code, payload};
        return online;
    }
    // Reports test their rights against rightsMask, which a test can narrow to see controls
    // disabled or requests withheld.
    unsigned long long rights() const override { return rightsMask; }
    bool isOnline() const override { return online; }

    // Both the preferences and the status handed out are members of this session, so every context
    // from one session shares them.
    ReportsContext context(logsBaseModel *logs = nullptr, LogViewLinks *links = nullptr)
    {
        return reportsContext(this, &preferences, &status, logs, links);
    }

    // Keeps the order in which the requests were sent; the result is empty when none carried this
    // code.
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
    // By default the session holds AllRights together with ClearDispatcherLogs, so log clearing is
    // allowed unless a test removes that bit.
    unsigned long long rightsMask =
        RClientLib::Rights::AllRights | RClientLib::Rights::ClearDispatcherLogs;
    bool online = true;
    RClientLib::RServerStatus status;
    consolePreferences preferences;
};

// The rest of the console as a log view reaches it: records each call.
class RecordingLinks : public LogViewLinks
{
public:
    // Answers with flow, which changeLogsNetFilter updates, so a view reading it back sees the
    // last change it asked for.
    bool logsFlowEnabled() const override { return flow; }
    void changeLogsNetFilter(bool enabled) override
    {
        // The call is recorded before flow is updated.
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
    // Linear search over jobs that returns the first pair with this id, or nullptr when the id was
    // never registered.
    job *findJob(int jobId) const override
    {
        for (const QPair<int, job *> &known : jobs)
            if (known.first == jobId)
                return known.second;
        return nullptr;
    }
    // The job pointer is not recorded; only the chunk id and whether the log was asked to open.
    void selectChunk(job *, int chunkId, bool openLog) override
    {
        calls << QStringLiteral("chunk %1 log %2").arg(chunkId).arg(openLog);
    }
    // Rebuilds the menu from scratch on each call. Every script becomes one action labelled with
    // its object name and mapped to the script object, so triggering it makes the mapper emit that
    // script.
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
    // Records the script by object name and keeps the view it was launched from in launchedFrom.
    void launchScript(QObject *script, QObject *logsView) override
    {
        calls << QStringLiteral("launch %1").arg(script->objectName());
        launchedFrom = logsView;
    }
    bool flow = true;
    QList<View> queues;
    QList<View> instances;
    QList<QPair<int, job *>> jobs;
    QList<QObject *> scripts;
    QObject *launchedFrom = nullptr;
    // One readable line per call, in call order, for tests to check with contains or compare
    // outright.
    QStringList calls;
};
