/*
 * Runs each host's service-status query on its own QueryServiceThread and meters those threads
 * through ServiceQueryPool. enqueue appends to a waiting list, and startNextServiceQuery moves the
 * oldest waiting query into the running list while fewer than MaxRunning run, forwarding the
 * thread's three result signals as the pool's own. When a thread finishes, threadFinished drops
 * it, schedules its deletion and starts the next one, so the queue drains one finish at a time.
 * Threads added through follow are only counted by runningCount until they finish or are
 * destroyed.
 */
#include "ServiceQueries.h"

namespace RService {

QueryServiceThread::QueryServiceThread(const QString &address, int platform,
                                       const NodeServiceControl &control)
    : m_address(address)
    , m_platform(platform)
    , m_control(control)
{
}

QueryServiceThread::~QueryServiceThread()
{
    // The flag is set before waiting: it is the one handed to queryServiceStatus, and run() checks
    // it again after the call, so a stopped query emits nothing.
    requestStop();
    wait();
}

void QueryServiceThread::run()
{
    // Stays NotQueried unless queryServiceStatus writes a status into it.
    int status = NodeServiceStatus::NotQueried;
    const bool kept = m_control.queryServiceStatus(m_address, m_platform, status, &m_stop);
    if (m_stop)
        return;
    if (!kept) {
        emit serviceQueryFailed(m_address, m_control.lastDetail());
        return;
    }
    // A kept status is always reported first; a refusal or a non-empty detail then adds a second
    // signal, so AccessDenied arrives as serviceToBeUpdated followed by serviceQueryRefused.
    emit serviceToBeUpdated(m_address, status);
    if (status == NodeServiceStatus::AccessDenied)
        emit serviceQueryRefused(m_address, m_control.lastDetail());
    else if (!m_control.lastDetail().isEmpty())
        emit serviceQueryFailed(m_address, m_control.lastDetail());
}

ServiceQueryPool::ServiceQueryPool(QObject *parent)
    : QObject(parent)
{
}

ServiceQueryPool::~ServiceQueryPool()
{
    stopAll();
}

void ServiceQueryPool::enqueue(QueryServiceThread *query)
{
    m_waiting.append(query);
    startNextServiceQuery();
}

void ServiceQueryPool::startNextServiceQuery()
{
    // Only threads in m_running count here, not those added through follow.
    if (m_running.size() >= MaxRunning || m_waiting.isEmpty())
        return;
    QueryServiceThread *query = m_waiting.takeFirst();
    connect(query, &QThread::finished, this, &ServiceQueryPool::threadFinished);
    connect(query, &QueryServiceThread::serviceToBeUpdated, this,
            &ServiceQueryPool::serviceToBeUpdated);
    connect(query, &QueryServiceThread::serviceQueryFailed, this,
            &ServiceQueryPool::serviceQueryFailed);
    connect(query, &QueryServiceThread::serviceQueryRefused, this,
            &ServiceQueryPool::serviceQueryRefused);
    m_running.append(query);
    query->start(QThread::InheritPriority);
}

void ServiceQueryPool::follow(QThread *request)
{
    m_followed.append(request);
    auto forget = [this, request]() { m_followed.removeOne(request); };
    connect(request, &QThread::finished, this, forget);
    connect(request, &QObject::destroyed, this, forget);
}

void ServiceQueryPool::threadFinished()
{
    auto *query = qobject_cast<QueryServiceThread *>(sender());
    if (!query || !m_running.removeOne(query))
        return;
    // finished is delivered to this thread while the worker may still be unwinding; wait() returns
    // once it has ended, before deletion is scheduled.
    query->wait();
    query->deleteLater();
    startNextServiceQuery();
}

void ServiceQueryPool::stopAll()
{
    qDeleteAll(m_waiting);
    m_waiting.clear();
    // The copy is cleared first so that threadFinished finds nothing left to remove for these
    // threads; their signals are blocked before they stop.
    const QList<QueryServiceThread *> running = m_running;
    m_running.clear();
    for (QueryServiceThread *query : running) {
        query->blockSignals(true);
        query->requestStop();
    }
    for (QueryServiceThread *query : running) {
        query->wait();
        delete query;
    }
}

} // namespace RService
