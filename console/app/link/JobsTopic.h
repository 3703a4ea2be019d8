#pragma once

#include "LinkTopic.h"

#include <rframework/HeapGrowthHint.h>

#include <QCoreApplication>

struct DispatcherMessage;

// The dispatcher's job queue: its download (whole, or the changes since the
// local cache), the live job changes and the local queue cache.
//
// Whether a download of the queue runs is the jobs model's transfer flag,
// set here only: from the login until the jobs step is done, and during a
// resynchronisation. Meanwhile the model keeps live changes with the jobs
// waiting to be placed.
class JobsTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(JobsTopic)

public:
    JobsTopic(DispatcherLink &link, Console &console);

    // A download of the queue starts (login, resynchronisation); the jobs
    // step is skipped (no jobs flow or right).
    void beginDownload();
    void skipDownload();
    // The jobs step: the changes since the cache when it matches this
    // dispatcher (address and port) and user, else the whole queue.
    void requestQueue();
    // The link ended in that connection step.
    void linkEnded(bool wasConnected, int step);

    bool loadQueueCache();

private:
    // The dispatcher whose queue the cache holds: the link's address and
    // port, since two dispatchers on one host differ by their port alone.
    QString cacheAddress() const;
    void handleLiveChange(const DispatcherMessage &message);
    void handleDownload(const DispatcherMessage &message);
    // The progress text of the queue's items, translated once rather than
    // once an item.
    const QString &retrievingText();
    // A download of `count` jobs begins; the heap takes them in large steps.
    void expectJobs(int count);

    QString m_retrieving;
    RFramework::HeapGrowthHint m_heapGrowth;
};
