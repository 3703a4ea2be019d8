#pragma once

#include <rclientlib/RFarmConstants.h>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class job;
class jobsBaseModel;

// What the queue tests build a queue from and compare requests with,
// whether the views talk to a recording hub or through the console's link.

using Requests = QList<QPair<int, QByteArray>>;

// One expected request.
inline Requests one(int code, const char *payload)
{
    return {qMakePair(code, QByteArray(payload))};
}

// Requests as readable text ("841:12|" with newlines as '|'), for compares.
QString describe(const Requests &requests);

// A job record of alice's named "job <id>"; the caller owns its reference.
job *makeQueueJob(int id, int parentId, int type = 0, int status = RClientLib::JobStatus::InProgress);

// Replaces the model's queue with the given jobs in one rebuild.
void loadQueue(jobsBaseModel &model, const QList<job *> &jobs);
