#pragma once

#include "NodeServiceControl.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <atomic>

namespace RService {

// One status query of a host's farmhand service, on its own thread. It
// keeps copies of the address, the platform and the remote shell settings,
// never the host itself.
class QueryServiceThread : public QThread
{
    Q_OBJECT
public:
    QueryServiceThread(const QString &address, int platform, const NodeServiceControl &control);
    ~QueryServiceThread() override;

    QString address() const { return m_address; }
    int platform() const { return m_platform; }
    // Asks the query to end early; it then reports nothing.
    void requestStop() { m_stop = true; }

signals:
    // A result to keep on the host; emitted from the worker thread.
    void serviceToBeUpdated(const QString &address, int status);
    // The query gave no result, or one the user is told of (a service
    // that is not installed); `reason` says why (empty when unknown).
    void serviceQueryFailed(const QString &address, const QString &reason);
    // The host refused the query (its result, access denied, came with
    // serviceToBeUpdated); `reason` is what it said.
    void serviceQueryRefused(const QString &address, const QString &reason);

protected:
    void run() override;

private:
    QString m_address;
    int m_platform;
    NodeServiceControl m_control;
    std::atomic_bool m_stop{false};
};

// The console's service queries: a waiting queue and at most five running
// threads. Results come back queued on this object's thread.
class ServiceQueryPool : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxRunning = 5;

    explicit ServiceQueryPool(QObject *parent = nullptr);
    ~ServiceQueryPool() override;

    // Appends a query to the queue (the pool owns it) and starts the next.
    void enqueue(QueryServiceThread *query);
    // Starts the oldest waiting query when fewer than five run.
    void startNextServiceQuery();
    // Drops the waiting queries and ends the running ones without their
    // results; used at shutdown.
    void stopAll();

    // Counts a start or stop under way among the running threads until it
    // has ended; its owner keeps it.
    void follow(QThread *request);

    int runningCount() const { return m_running.size() + m_followed.size(); }
    int waitingCount() const { return m_waiting.size(); }

signals:
    void serviceToBeUpdated(const QString &address, int status);
    void serviceQueryFailed(const QString &address, const QString &reason);
    void serviceQueryRefused(const QString &address, const QString &reason);

private slots:
    void threadFinished();

private:
    QList<QueryServiceThread *> m_waiting;
    QList<QueryServiceThread *> m_running;
    QList<QThread *> m_followed;
};

} // namespace RService
