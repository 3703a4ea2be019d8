/*
 * Helpers the queue tests share. describe turns requests into one comparable string; for example,
 * (841, "12\n") becomes "841:12|". makeQueueJob builds a job named after its id. loadQueue clears
 * the incoming set, stores the jobs, then rebuilds the model once.
 */
#include "QueueTestRecords.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QStringList>

QString describe(const Requests &requests)
{
    QStringList lines;
    for (const auto &request : requests)
        lines << QStringLiteral("%1:%2").arg(request.first).arg(
            QString::fromUtf8(request.second).replace(QLatin1Char('\n'), QLatin1String("|")));
    return lines.join(QLatin1String(" ; "));
}

job *makeQueueJob(int id, int parentId, int type, int status)
{
    auto *item = new job(id);
    item->setParentId(parentId);
    item->setJobType(type);
    item->setStatus(status);
    item->setName(QByteArray("job ") + QByteArray::number(id));
    item->setOwner("alice");
    return item;
}

void loadQueue(jobsBaseModel &model, const QList<job *> &jobs)
{
    model.clearIncoming();
    for (job *item : jobs)
        model.storeIncoming(item);
    model.buildFromIncoming();
}
