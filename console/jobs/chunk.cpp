/*
 * A new chunk uses the given id as both ids, and takes its owner's job id, or -1 without an owner.
 */
#include "chunk.h"

#include "job.h"

chunk::chunk(job *owner, int id, QObject *parent) : QObject(parent), m_job(owner)
{
    setId(id);
    setChunkId(id);
    setJobId(owner ? owner->getJobId() : -1);
}

chunk::~chunk() = default;

job *chunk::ownerJob() const
{
    return m_job.data();
}

void chunk::setOwnerJob(job *owner)
{
    m_job = owner;
}
