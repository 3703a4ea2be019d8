// The local queue cache: the queue written when the connection ends, read
// at start-up and offered to the dispatcher when it connects again.
#include "jobsBaseModel.h"

#include "QueueFile.h"
#include "job.h"

#include <QDateTime>
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcJobsModel)

bool jobsBaseModel::saveCache(const QString &path, const QString &dispatcherAddress,
                              const QString &userName, QString *error)
{
    // Stamped one second back: the dispatcher sends what changed after the
    // stamp, and a change later within this same second must still count.
    settle();
    const qint64 now = QDateTime::currentSecsSinceEpoch() - 1;
    QString reason;
    // The flags travel with the cache: jobs that did not change since are
    // not sent again, so the cache is their only record.
    if (!writeQueueFile(path, m_rootJobs.toList(), dispatcherAddress, userName, now, &reason)) {
        qCWarning(lcJobsModel) << "queue cache" << path << "not written:" << reason;
        if (error)
            *error = reason;
        return false;
    }
    m_lastUpdateTime = now;
    m_cacheAddress = dispatcherAddress;
    m_cacheUser = userName;
    return true;
}

void jobsBaseModel::cacheJobs()
{
    settle();
    QVector<QPair<job *, int>> stack;
    for (job *top : qAsConst(m_rootJobs)) {
        stack.append(qMakePair(top, 0));
        while (!stack.isEmpty()) {
            const int last = stack.size() - 1;
            job *item = stack.at(last).first;
            const int next = stack.at(last).second;
            if (next < item->children().size()) {
                stack[last].second = next + 1;
                stack.append(qMakePair(item->children().at(next), 0));
                continue;
            }
            stack.removeLast();
            job *copy = new job(-1);
            copy->copyFrom(item, true, true);
            storeIncoming(copy);
        }
    }
}

bool jobsBaseModel::loadCache(const QString &path, QString *error)
{
    settle();
    m_lastUpdateTime = 0;
    QList<job *> jobs;
    QString address;
    QString user;
    qint64 updateTime = 0;
    QString reason;
    if (!readQueueFile(path, jobs, address, user, &updateTime, &reason)) {
        // Unreadable: no later connection may ask for the changes since it.
        for (job *item : qAsConst(jobs))
            item->Release();
        m_cacheAddress.clear();
        m_cacheUser.clear();
        qCWarning(lcJobsModel) << "queue cache" << path << "not read:" << reason;
        if (error)
            *error = reason;
        return false;
    }
    clearIncoming();
    for (job *item : qAsConst(jobs))
        storeIncoming(item);
    m_cacheAddress = address;
    m_cacheUser = user;
    m_lastUpdateTime = updateTime;
    return true;
}

bool jobsBaseModel::cacheMatches(const QString &dispatcherAddress, const QString &userName) const
{
    return dispatcherAddress == m_cacheAddress && userName == m_cacheUser && m_incoming.size() > 0;
}
