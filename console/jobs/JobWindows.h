#pragma once

#include <QString>

#include <functional>

class QWidget;
class chunk;
class historyChunk;
class job;

// What a job needs of its chunks window. The queue view's window implements
// it; the job creates the window through the factory its caller hands it
// (job::prepareChunksView) and destroys it with itself.
class JobChunksWindow
{
public:
    virtual ~JobChunksWindow() = default;

    virtual QWidget *chunksWidget() = 0;
    virtual void setChunksTitle(const QString &title) = 0;
    virtual void clearTree() = 0;
    // Refreshes the row of a chunk the window shows; other chunks are ignored.
    virtual void updateChunk(chunk *updated) = 0;

    // The downloads of the job's chunks and chunk history, as the dispatcher
    // link reports them. A window that shows no download ignores them.
    virtual void chunksDownloadBegun(int count) { Q_UNUSED(count) }
    virtual void chunkReceived(int received) { Q_UNUSED(received) }
    virtual void chunksDownloadEnded() {}
    // The dispatcher says the chunks shown are out of date.
    virtual void chunksInvalidated() {}
    virtual void historyDownloadBegun(int count) { Q_UNUSED(count) }
    // Takes the caller's reference of the record over when it returns true.
    virtual bool historyChunkReceived(historyChunk *record)
    {
        Q_UNUSED(record)
        return false;
    }
    virtual void historyDownloadEnded() {}
    // The user closed the window since it was last shown: a download that
    // ends brings it back without the keyboard.
    virtual bool closedByUser() const { return false; }

    // Selects the chunk's row (the event log's "show chunk"), opening its
    // log when asked.
    virtual void selectChunk(int chunkId, bool openLog)
    {
        Q_UNUSED(chunkId)
        Q_UNUSED(openLog)
    }
};

// The window makers of one console: each makes the window of one job with
// that console's context, its main window as parent. The console hands them
// to its views, its link and its scripts, never to the process, so that
// with two consoles in one process each job opens its windows over its own.
// Without them a job opens no window.
struct JobWindowFactories
{
    std::function<JobChunksWindow *(job *)> chunksView;
    std::function<QWidget *(job *)> framesCheck;
};
