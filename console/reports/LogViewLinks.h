#pragma once

#include <QList>
#include <QString>

class QMenu;
class QObject;
class QSignalMapper;
class job;

// What a log view reaches of the rest of the console besides the dispatcher
// session: the event log's network flow, the queue and instances views of
// the current workspace, the jobs and their chunks windows and the user
// scripts. The console implements it; tests give a recording fake.
class LogViewLinks
{
public:
    // A view of the current workspace: its id and title.
    struct View
    {
        int id = 0;
        QString title;
    };

    virtual ~LogViewLinks() = default;

    // Whether the dispatcher sends event log notifications (the logs bit of
    // the data-flow filter).
    virtual bool logsFlowEnabled() const = 0;
    // Sets or clears that bit: every log view's bar shows it
    // (LogViewBar::changeNetFilter) and the dispatcher is told.
    virtual void changeLogsNetFilter(bool enabled) = 0;
    // Asks the dispatcher for the whole event log, unless that runs already.
    virtual void resyncLogs() = 0;

    // Queue views and instances views of the current workspace, in order.
    virtual QList<View> queueViews() const = 0;
    virtual QList<View> instancesViews() const = 0;
    // In the view of that id, when it still is a queue (instances) view:
    // selects the job (instance) alone and scrolls to it.
    virtual void selectJobInView(int viewId, int jobId) = 0;
    virtual void selectInstanceInView(int viewId, int instanceId) = 0;

    // The console's job or folder of that id, or null.
    virtual job *findJob(int jobId) const = 0;
    // The job's chunks window selects the chunk and scrolls to it, opening
    // its log when asked; a window still waiting for its chunks remembers it.
    virtual void selectChunk(job *owner, int chunkId, bool openLog) = 0;

    // Fills the menu with the user scripts of the location, each mapped to
    // its script item on the mapper.
    virtual void buildScriptsMenu(QMenu *menu, QSignalMapper *mapper, int location) = 0;
    // Runs the script item; while it runs, the script context's logs view is
    // the given view.
    virtual void launchScript(QObject *script, QObject *logsView) = 0;
};
