#pragma once

#include <rclientlib/RChunk.h>

#include <QObject>
#include <QPointer>

class job;

// One chunk of a job, reference counted like the job. It keeps a guarded
// link to its job, so a chunk held elsewhere (a script, a window) never
// points at a job that is gone.
class chunk : public QObject, public RClientLib::RChunk
{
    Q_OBJECT

public:
    chunk(job *owner, int id, QObject *parent = nullptr);
    ~chunk() override;

    job *ownerJob() const;
    void setOwnerJob(job *owner);

private:
    QPointer<job> m_job;
};
