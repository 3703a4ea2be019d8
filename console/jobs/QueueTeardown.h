#pragma once

#include "JobIdIndex.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class QObject;
class QThread;
class QueueFileWriter;
class job;

namespace RFramework {
class PaceSlice;
}

// The queue of an ended link taken apart a slice at a time, the way a
// download's tree is built: so that the window answers while a large queue
// is written as the cache, copied as the jobs the next link starts from
// and released. The model has already let go of the jobs; nothing here is
// shown.
//
// It holds one reference of every job it was given: trees (a job holding
// its children) and jobs of their own. Each job is written (its children
// first, the file's order), copied, then released with nothing left
// pointing at it. The file is put on the disk by a thread of its own (that
// waits for the disk, and can take seconds); the teardown is done once it
// is. A teardown dropped before its end releases all it holds.
class QueueTeardown
{
public:
    struct Cache
    {
        QString path;
        QString address;
        QString user;
        qint64 stamp = 0;
    };

    // With a cache, the jobs `kept` are written to its file and copied,
    // those `dropped` only released; `wake` runs on the thread of `context`
    // once the file is on the disk.
    QueueTeardown(QVector<job *> kept, QVector<job *> dropped, const Cache *cache, QObject *context,
                  std::function<void()> wake);
    ~QueueTeardown();
    QueueTeardown(const QueueTeardown &) = delete;
    QueueTeardown &operator=(const QueueTeardown &) = delete;

    // Works until done, `items` jobs were handled (any number when
    // negative) or the slice expired; true when done. While the file is on
    // its way to the disk it does nothing and isWaiting() tells so; an
    // unbounded slice waits for the disk and runs to the end.
    bool run(const RFramework::PaceSlice &slice, int items = -1);
    bool isWaiting() const;

    // Once done: the copies, and whether the cache file was written (else
    // why not).
    JobIdIndex takeCopies();
    bool hasCache() const { return m_hasCache; }
    const Cache &cache() const { return m_cache; }
    bool cacheWritten() const { return m_written; }
    QString cacheError() const { return m_error; }

private:
    enum class Phase { Order, Write, Copy, Commit, Release, Done };
    void orderOne();
    void writeOne();
    void copyOne();
    void startCommit();
    bool commitDone();
    void releaseOne();
    static void release(job *item);

    Phase m_phase = Phase::Order;
    // The jobs given, those kept first; then every job, each after its
    // children, those kept before the rest.
    QVector<job *> m_given;
    int m_keptGiven = 0;
    QVector<job *> m_order;
    int m_keptCount = 0;
    struct Step
    {
        job *item;
        int next;
    };
    QVector<Step> m_stack;
    int m_cursor = 0;
    bool m_hasCache = false;
    Cache m_cache;
    std::unique_ptr<QueueFileWriter> m_writer;
    QThread *m_committer = nullptr;
    QObject *m_context = nullptr;
    std::function<void()> m_wake;
    bool m_written = false;
    QString m_error;
    JobIdIndex m_copies;
};
