/*
 * Gives the preset its own job, a copy of the source with attributes but without id and parent id,
 * released with the preset.
 */
#include "jobPreset.h"

#include "job.h"

jobPreset::jobPreset(const ::job *source, QObject *parent)
    : QObject(parent), m_name(tr("Untitled"))
{
    if (source) {
        m_job = new ::job(-1);
        m_job->copyFrom(source, true, false);
    }
}

jobPreset::~jobPreset()
{
    if (m_job)
        m_job->Release();
}
