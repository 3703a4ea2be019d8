/*
 * Holds a simulated render farm built by generate from a seed: folders and jobs, each job's chunks
 * and chunk history, instances, an event log, pools and per-day log files. Every random value
 * comes from m_random, so the generate steps draw in a fixed order, and adding, removing or
 * reordering a draw changes all later values for the same seed. Requests and tick then mutate the
 * farm, stamping update times with m_now and emitting job, chunk, node and log signals.
 * refreshJobProgress derives a job's status, progress and times from its chunks, and mutators call
 * it after changing chunks. Removed job ids are kept with their removal time for jobsRemovedSince.
 */
#include "SimFarm.h"

#include <RovaneRelease.h>

#include <QDateTime>
#include <QSet>

#include <algorithm>

#include <rclientlib/RFarmConstants.h>

using namespace RClientLib;

namespace {

// Each array is indexed with bounded(4), so each must keep four entries.
const char *const Projects[] = {"castle", "harbour", "orbit", "meadow"};
const char *const Departments[] = {"lighting", "fx", "layout", "comp"};
const char *const Engines[] = {"Xeon E5", "Ryzen 9", "EPYC 7302", "Core i9"};

QByteArray hostAddress(int index)
{
    // Every host gets an address of its own inside 127/8, so usage datagrams
    // can be sent from the host's own address on one loopback interface.
    return QByteArray("127.0.") + QByteArray::number(1 + index / 254) + '.'
           + QByteArray::number(1 + index % 254);
}

bool isCompletedStatus(int status)
{
    return JobStatus::isCompleted(status);
}

bool isDoneChunk(int status)
{
    // Errors counts as done as well, so a job can finish with failed chunks.
    return status == ChunkStatus::Completed || status == ChunkStatus::Warnings
           || status == ChunkStatus::Errors;
}

// A farmhand's CPU text: one figure per logical thread, spread around the
// overall figure, then the overall figure itself.
QByteArray cpuText(int threads, int overall, int seed)
{
    QByteArrayList parts;
    // Each thread's figure is overall plus ((seed*7 + t*13) % 31) - 15, clamped to 0..100. With
    // two threads, overall 50 and seed 1, that gives 42 and 55, so the text is "42 55 50".
    for (int t = 0; t < threads; ++t)
        parts << QByteArray::number(qBound(0, overall + (seed * 7 + t * 13) % 31 - 15, 100));
    parts << QByteArray::number(overall);
    return parts.join(' ');
}

// A farmhand's memory text in MB: physical memory, allocated, swap, swap
// allocated, and the share of the rendering process.
QByteArray ramText(int threads, int percent)
{
    // Example: 8 threads at 50% give total 16384, used 8192, swap 8192, swap used 8192*12/100 =
    // 983 and a process share of 4096.
    const quint64 total = quint64(qMax(1, threads)) * 2048;
    const quint64 used = total * quint64(percent) / 100;
    const quint64 swap = total / 2;
    const quint64 swapUsed = swap * quint64(percent / 4) / 100;
    return QByteArray::number(total) + ' ' + QByteArray::number(used) + ' ' + QByteArray::number(swap)
           + ' ' + QByteArray::number(swapUsed) + ' ' + QByteArray::number(used / 2);
}

// The templates an instance can run: all of them, but every third instance
// lacks the last one.
QByteArray supportedTemplates(const QList<int> &templates, int nodeId)
{
    QByteArrayList ids;
    // Example: templates [5,6,7] give "5,6" for node 3 and "5,6,7" for node 4. An empty list gives
    // an empty string.
    for (int i = 0; i < templates.size(); ++i)
        if (nodeId % 3 != 0 || i + 1 < templates.size())
            ids << QByteArray::number(templates.at(i));
    return ids.join(',');
}

} // namespace

SimFarm::SimFarm(QObject *parent) : QObject(parent)
{
}

void SimFarm::generate(const SimFarmSettings &settings)
{
    m_settings = settings;
    // A default owner keeps owners.at and owners.first valid in the generators.
    if (m_settings.owners.isEmpty())
        m_settings.owners << QStringLiteral("admin");
    m_random.seed(settings.seed);
    // A non-positive setting starts the farm on the wall clock.
    m_now = settings.now > 0 ? settings.now : QDateTime::currentSecsSinceEpoch();
    m_startTime = m_now;
    m_nextJobId = 1;
    m_nextLogId = 1;
    m_jobs.clear();
    m_chunks.clear();
    m_history.clear();
    m_removed.clear();
    m_nodes.clear();
    m_logs.clear();
    m_pools.clear();
    m_logFiles[0].clear();
    m_logFiles[1].clear();

    // The order matters: folders must be the first jobs, so their ids start at 1 for
    // generateFolders. Exclusions, logs and pools read the jobs, chunks and nodes made before
    // them.
    generateNodes();
    const int jobs = qMax(0, settings.jobs);
    // One folder per eight jobs, e.g. 20 jobs give 2 folders.
    generateFolders(jobs / 8);
    const QList<int> folders = [this] {
        QList<int> ids;
        for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it)
            if (it->getJobType() == 1)
                ids << it.key();
        return ids;
    }();
    for (int i = 0; i < jobs; ++i) {
        // About a third of the jobs sit at the root.
        const int pick = int(m_random.bounded(quint32(folders.size() + folders.size() / 2 + 1)));
        generateJob(pick < folders.size() ? folders.at(pick) : -1);
    }
    generateExclusions();
    generateLogs();
    generatePools();
    generateLogFiles();
}

void SimFarm::advanceClock(qint64 seconds)
{
    // The clock moves at least one second, even for zero or negative input.
    m_now += qMax<qint64>(seconds, 1);
    // A farm started on the wall clock keeps up with it; one started at a
    // given time stays reproducible.
    if (m_settings.now <= 0)
        m_now = qMax(m_now, QDateTime::currentSecsSinceEpoch());
}

// ---- generation -------------------------------------------------------------

void SimFarm::generateFolders(int count)
{
    for (int i = 0; i < count; ++i) {
        // Folders nest: each may sit in an earlier one, down to three levels.
        int parent = -1;
        // There is a half chance of nesting. The candidate is one of the i earlier folders, whose
        // ids are 1..i because folders are generated first.
        if (i > 0 && m_random.bounded(2) == 1) {
            const int candidate = 1 + int(m_random.bounded(quint32(i)));
            // Depth counts the candidate and its ancestors. A root candidate gives 1 and one
            // ancestor gives 2; both are accepted. A depth of 3 is refused, which keeps folders at
            // most three levels deep.
            int depth = 0;
            for (int p = candidate; p > 0; p = m_jobs.value(p).getParentId())
                ++depth;
            if (depth < 3)
                parent = candidate;
        }
        // Folders take owners in turn and get a priority of 1..100.
        const QByteArray owner = m_settings.owners.at(i % m_settings.owners.size()).toUtf8();
        addFolder(parent, "folder_" + QByteArray::number(i + 1), 1 + int(m_random.bounded(100)),
                  owner);
    }
}

void SimFarm::generateJob(int parentId)
{
    RJob job(m_nextJobId);
    const int index = m_nextJobId;
    job.setParentId(parentId);
    job.setJobType(0);
    job.setName("job_" + QByteArray::number(index).rightJustified(4, '0'));
    job.setOwner(m_settings.owners.at(int(m_random.bounded(quint32(m_settings.owners.size())))).toUtf8());
    job.setProject(Projects[m_random.bounded(4)]);
    job.setDepartment(Departments[m_random.bounded(4)]);
    // Without configured templates every job uses template 0.
    const QList<int> templates = m_settings.templateIds.isEmpty() ? QList<int>{0} : m_settings.templateIds;
    job.setTemplateID(templates.at(int(m_random.bounded(quint32(templates.size())))));
    job.setPriority(1 + int(m_random.bounded(100)));
    job.setPacketType(int(m_random.bounded(3)));
    job.setPacketSize(1 + int(m_random.bounded(5)));
    // Submitted between 1 and about 25 hours before now.
    job.setSubmissionTime(m_now - 3600 - m_random.bounded(86400));
    // About one job in 10 is paused and one in 20 is locked.
    job.setPaused(m_random.bounded(10) == 0);
    job.setLocked(m_random.bounded(20) == 0);
    job.attributeSetString("memo", QByteArray(), true, false);
    job.attributeSetString("output_folder", "/renders/" + job.getProject() + '/' + job.getName(), true,
                           true);
    job.attributeSetString("job_project", "/projects/" + job.getProject(), true, true);
    // Between 1 and maxChunksPerJob chunks, with the maximum taken as at least 1.
    const int chunkCount = 1 + int(m_random.bounded(quint32(qMax(1, m_settings.maxChunksPerJob))));
    generateChunks(job, chunkCount);
    // Stored before refreshJobProgress, which looks the job up in m_jobs; generateChunks has
    // already stored its chunks.
    m_jobs.insert(index, job);
    ++m_nextJobId;
    refreshJobProgress(index);
    RJob &stored = m_jobs[index];
    // About a quarter of completed jobs are archived. This draw happens only for completed jobs.
    if (isCompletedStatus(stored.getStatus()) && m_random.bounded(4) == 0)
        stored.setArchivied(true);
    stored.setUpdateTime(m_now);
}

void SimFarm::generateChunks(RJob &job, int count)
{
    // A job is queued, running or done; its chunks follow from that.
    const int phase = int(m_random.bounded(3));
    // Phase 0 leaves no chunk done, phase 2 finishes all of them, and phase 1 finishes 0..count-1.
    // For example, 5 chunks in phase 1 give 0 to 4 done.
    const int done = phase == 0 ? 0 : phase == 2 ? count : int(m_random.bounded(quint32(count)));
    QVector<RChunk> chunks;
    QVector<RHistoryChunk> history;
    const int size = job.getPacketSize();
    for (int i = 0; i < count; ++i) {
        RChunk chunk;
        chunk.setJobId(job.getJobId());
        chunk.setId(i + 1);
        chunk.setChunkId(i + 1);
        // Chunk i covers `size` frames: with size 3, chunk 1 is frames 1-3 and chunk 2 is frames
        // 4-6.
        chunk.setStartFrame(float(1 + i * size));
        chunk.setEndFrame(float((i + 1) * size));
        chunk.setByFrame(1);
        chunk.setFrameStart(1 + i * size);
        chunk.setFrameStep(1);
        chunk.setUpdateTime(m_now);
        if (i < done) {
            // About one done chunk in 20 has errors, one has warnings and the rest completed.
            const quint32 roll = m_random.bounded(20);
            chunk.setStatus(roll == 0   ? ChunkStatus::Errors
                            : roll == 1 ? ChunkStatus::Warnings
                                        : ChunkStatus::Completed);
            // Starts are staggered 60 s per chunk from submission, and each run lasts 30..329 s.
            const qint64 start = job.getSubmissionTime() + 60 * i;
            chunk.setStartingTime(start);
            chunk.setEndingTime(start + 30 + m_random.bounded(300));
            chunk.setElapsedTime(chunk.getEndingTime() - start);
            chunk.setRenderedBy("render" + QByteArray::number(m_random.bounded(quint32(qMax(1, m_settings.hosts)))));
            chunk.setResult(chunk.getStatus() == ChunkStatus::Errors ? "exit code 1"
                                                                     : "exit code 0");
            RHistoryChunk past;
            past.setJobId(job.getJobId());
            // History ids are jobId*1000 + chunk, e.g. job 12 chunk 3 gives 12003; they stay
            // distinct while a job has fewer than 1000 chunks.
            past.setId(job.getJobId() * 1000 + i + 1);
            past.setChunkId(i + 1);
            past.setJobName(job.getName());
            past.setJobProject(job.getProject());
            past.setJobDepartment(job.getDepartment());
            past.setStatus(chunk.getStatus());
            past.setRenderingHost(chunk.getRenderedBy());
            past.setResult(chunk.getResult());
            past.setPacketSize(size);
            past.setStartFrame(chunk.getStartFrame());
            past.setEndFrame(chunk.getEndFrame());
            past.setByFrame(1);
            past.setStartingNumber(chunk.getFrameStart());
            past.setStepBy(1);
            past.setStartTime(chunk.getStartingTime());
            past.setEndTime(chunk.getEndingTime());
            history << past;
        } else {
            // Chunks that are not done wait on hold in a paused job and are submitted otherwise.
            chunk.setStatus(job.getPaused() ? ChunkStatus::OnHold : ChunkStatus::Submitted);
        }
        chunks << chunk;
    }
    m_chunks.insert(job.getJobId(), chunks);
    m_history.insert(job.getJobId(), history);
}

void SimFarm::generateNodes()
{
    for (int h = 0; h < qMax(0, m_settings.hosts); ++h) {
        // The random count is drawn either way, so a fixed count leaves the
        // rest of the farm as the seed makes it.
        const int drawn = 1 + int(m_random.bounded(2));
        const int instances = m_settings.instancesPerHost > 0 ? m_settings.instancesPerHost : drawn;
        const QByteArray hostName = "render" + QByteArray::number(h);
        for (int i = 0; i < instances; ++i) {
            RNode node;
            // Instance ids run from 1 across all hosts, and every instance of a host shares that
            // host's address.
            const int id = m_nodes.size() + 1;
            node.setNodeId(id);
            node.setHostIP(hostAddress(h));
            node.setHostName(hostName);
            node.setInstanceName(hostName + '_' + QByteArray::number(i));
            // Platform is 1, 2 or 4; 4 falls to the last branch of the description below.
            node.setHostPlatform(1 << m_random.bounded(3));
            const quint32 roll = m_random.bounded(10);
            node.setStatus(roll == 0   ? NodeStatus::Offline
                           : roll == 1 ? NodeStatus::Paused
                                       : NodeStatus::Idle);
            node.setStatusDescription(roll == 0 ? "Offline" : roll == 1 ? "Paused" : "Idle");
            // 8, 16 or 32 threads, with half as many cores.
            node.setLogicalThreadsCount(8 << m_random.bounded(3));
            node.setPhysicalCoresCount(node.getLogicalThreadsCount() / 2);
            node.setPhysicalCpusCount(1);
            node.setPhysicalCoreType(Engines[m_random.bounded(4)]);
            // 2.5 to 3.9 GHz.
            node.setPhysicalCoreSpeed(2.5 + m_random.bounded(15) / 10.0);
            node.setProcessPriority(2);
            node.setCpuUsage(cpuText(node.getLogicalThreadsCount(), int(m_random.bounded(100)), id));
            node.setRamUsage(ramText(node.getLogicalThreadsCount(), int(m_random.bounded(100))));
            node.setSupportedTemplates(supportedTemplates(m_settings.templateIds, id));
            node.setClientVersion(ROVANE_RELEASE);
            node.setPlatformDescription(node.getHostPlatform() == 1   ? "Windows"
                                        : node.getHostPlatform() == 2 ? "Linux"
                                                                      : "Mac OS X");
            node.setProcessStartTime(m_now - 7200);
            RDrive disk;
            disk.setName("system");
            disk.setMountPoint(node.getHostPlatform() == 1 ? "C:" : "/");
            // 512 GiB total with 64..463 GiB free.
            disk.setMountPointTotalSize(quint64(512) << 30);
            disk.setMountPointFreeSpace(quint64(64 + m_random.bounded(400)) << 30);
            node.setPhysicalDisks({disk});
            m_nodes.insert(id, node);
        }
    }
}

void SimFarm::generateExclusions()
{
    // Some instances refuse a job or a template.
    const QList<int> jobs = m_jobs.keys();
    const QList<int> templates = m_settings.templateIds;
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
        // About a quarter of instances each exclude one random job id and one random template,
        // stored as text. Draws are skipped when either list is empty.
        if (m_random.bounded(4) != 0)
            continue;
        if (!jobs.isEmpty())
            it->setJobsExclusion(QByteArray::number(jobs.at(int(m_random.bounded(quint32(jobs.size()))))));
        if (!templates.isEmpty())
            it->setTemplatesExclusion(
                QByteArray::number(templates.at(int(m_random.bounded(quint32(templates.size()))))));
    }
}

void SimFarm::generateLogs()
{
    const QList<int> nodes = m_nodes.keys();
    for (int i = 0; i < qMax(0, m_settings.logs); ++i) {
        // Generated ids are contiguous from 1, so this names an existing job or folder; 0 when
        // there are none.
        const int jobId = m_jobs.isEmpty() ? 0 : 1 + int(m_random.bounded(quint32(m_jobs.size())));
        RLog entry;
        entry.setEventID(m_nextLogId++);
        // Entries are 30 s apart, and the last one is 30 s before now. With 3 logs, the times are
        // now-90, now-60 and now-30.
        entry.setTime(m_now - (m_settings.logs - i) * 30);
        // Type 1, 2 or 4.
        entry.setType(1 << m_random.bounded(3));
        entry.setSourceIp("127.0.0.1");
        entry.setSourceHost("dispatcher");
        entry.setUser(m_settings.owners.first().toUtf8());
        entry.setDescription("Event " + QByteArray::number(i + 1) + " of job "
                             + QByteArray::number(jobId));
        entry.setJobID(jobId);
        // Lines that name a chunk and an instance too, chosen without the
        // generator so the rest of the farm stays as the seed makes it.
        const int chunks = m_chunks.value(jobId).size();
        // Even entries name chunk 1 + i % chunks, and every third entry names an instance.
        if (chunks > 0 && i % 2 == 0)
            entry.setChunkID(1 + i % chunks);
        if (!nodes.isEmpty() && i % 3 == 0)
            entry.setInstanceID(nodes.at(i % nodes.size()));
        m_logs << entry;
    }
}

void SimFarm::generatePools()
{
    const QList<int> nodes = m_nodes.keys();
    for (int p = 0; p < qMax(0, m_settings.pools); ++p) {
        RPool pool;
        pool.setId(p + 1);
        pool.setName("pool_" + QByteArray::number(p + 1));
        pool.setNodesPriority(1 + p);
        pool.setJobsPriority(1);
        // Nodes are dealt out in turn: with 2 pools and 5 nodes, pool 1 gets positions 0, 2 and 4,
        // and pool 2 gets 1 and 3.
        for (int n = p; n < nodes.size(); n += qMax(1, m_settings.pools)) {
            const RNode &node = m_nodes[nodes.at(n)];
            pool.addNode(node.getInstanceName(), node.getHostIP());
        }
        m_pools << pool;
    }
}

void SimFarm::generateLogFiles()
{
    // Three UTC days ending today, with 200, 350 and 500 lines.
    for (int day = 0; day < 3; ++day) {
        const QString date = QDateTime::fromSecsSinceEpoch(m_now - day * 86400, Qt::UTC)
                                 .toString(QStringLiteral("yyyy-MM-dd"));
        QByteArray actions;
        QByteArray activity;
        for (int line = 0; line < 200 + 150 * day; ++line) {
            actions += date.toUtf8() + " action " + QByteArray::number(line)
                       + ": job queue checked, nothing to do\n";
            activity += date.toUtf8() + " activity " + QByteArray::number(line)
                        + ": instance heartbeat received\n";
        }
        m_logFiles[int(LogKind::Actions)].insert(QStringLiteral("dispatcher_%1.log").arg(date), actions);
        m_logFiles[int(LogKind::Activity)].insert(QStringLiteral("activity_%1.log").arg(date), activity);
    }
}

// ---- jobs -------------------------------------------------------------------

int SimFarm::folderCount() const
{
    return int(std::count_if(m_jobs.cbegin(), m_jobs.cend(),
                             [](const RJob &job) { return job.getJobType() == 1; }));
}

RJob *SimFarm::mutableJob(int id)
{
    auto it = m_jobs.find(id);
    return it == m_jobs.end() ? nullptr : &it.value();
}

void SimFarm::touchJob(int id)
{
    auto it = m_jobs.find(id);
    if (it == m_jobs.end())
        return;
    // Unknown ids are ignored. Otherwise the job is stamped with the current time and jobChanged
    // is emitted.
    it->setUpdateTime(m_now);
    emit jobChanged(id);
}

bool SimFarm::isFolder(int id) const
{
    auto it = m_jobs.constFind(id);
    return it != m_jobs.cend() && it->getJobType() == 1;
}

QList<int> SimFarm::childrenOf(int parentId) const
{
    QList<int> ids;
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        const int parent = it->getParentId();
        // Any non-positive parent means the root, so childrenOf(-1) and childrenOf(0) both list
        // the root items.
        if (parent == parentId || (parentId < 1 && parent < 1))
            ids << it.key();
    }
    return ids;
}

QList<int> SimFarm::subtree(int id) const
{
    QList<int> ids;
    // Post-order, with descendants before the id: folder 1 holding job 5 gives [5, 1]. An unknown
    // id gives an empty list.
    if (!m_jobs.contains(id))
        return ids;
    for (int child : childrenOf(id))
        ids << subtree(child);
    ids << id;
    return ids;
}

// Only strictly later updates count.
QList<int> SimFarm::jobsChangedSince(qint64 time) const
{
    QList<int> ids;
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it)
        if (it->getUpdateTime() > time)
            ids << it.key();
    return ids;
}

QList<int> SimFarm::jobsRemovedSince(qint64 time) const
{
    QList<int> ids;
    for (auto it = m_removed.cbegin(); it != m_removed.cend(); ++it)
        if (it.value() > time)
            ids << it.key();
    return ids;
}

int SimFarm::addJob(RJob job, int chunkCount)
{
    // The id is taken from the shared counter before anything else. A parent that is not a folder
    // sends the item to the root.
    const int id = m_nextJobId++;
    job.setJobId(id);
    if (job.getParentId() >= 1 && !isFolder(job.getParentId()))
        job.setParentId(-1);
    // Jobs always start queued at 0 progress; folders keep the status given to them.
    if (job.getJobType() != 1) {
        job.setStatus(JobStatus::OnQueue);
        job.setProgress(0);
    }
    job.setSubmissionTime(m_now);
    job.setUpdateTime(m_now);
    m_jobs.insert(id, job);
    QVector<RChunk> chunks;
    // New chunks cover one frame each, frame i+1.
    for (int i = 0; i < chunkCount; ++i) {
        RChunk chunk;
        chunk.setJobId(id);
        chunk.setId(i + 1);
        chunk.setChunkId(i + 1);
        chunk.setStartFrame(float(i + 1));
        chunk.setEndFrame(float(i + 1));
        chunk.setByFrame(1);
        chunk.setFrameStart(i + 1);
        chunk.setFrameStep(1);
        chunk.setStatus(job.getPaused() ? ChunkStatus::OnHold : ChunkStatus::Submitted);
        chunk.setUpdateTime(m_now);
        chunks << chunk;
    }
    m_chunks.insert(id, chunks);
    // Emitted after the chunks are stored, so listeners can read them.
    emit jobAdded(id);
    return id;
}

int SimFarm::addFolder(int parentId, const QByteArray &name, int priority, const QByteArray &owner)
{
    RJob folder;
    folder.setJobType(1);
    folder.setParentId(parentId < 1 ? -1 : parentId);
    folder.setName(name);
    folder.setPriority(priority);
    folder.setOwner(owner);
    folder.setStatus(JobStatus::OnQueue);
    return addJob(folder);
}

QList<int> SimFarm::removeJobs(const QList<int> &ids)
{
    QList<int> removed;
    for (int id : ids) {
        // Each id takes its whole subtree. Ids already removed through an earlier entry are
        // skipped, and unknown ids add nothing. One jobsRemoved carries the full list and is not
        // emitted when nothing was removed.
        for (int gone : subtree(id)) {
            if (removed.contains(gone))
                continue;
            m_jobs.remove(gone);
            m_chunks.remove(gone);
            m_history.remove(gone);
            m_removed.insert(gone, m_now);
            removed << gone;
        }
    }
    if (!removed.isEmpty())
        emit jobsRemoved(removed);
    return removed;
}

bool SimFarm::moveJob(int id, int newParentId)
{
    RJob *job = mutableJob(id);
    if (!job)
        return false;
    const int target = newParentId < 1 ? -1 : newParentId;
    // Moving into a non-folder, into the item itself or into one of its descendants is refused,
    // because the subtree includes the id itself.
    if (target != -1 && (!isFolder(target) || subtree(id).contains(target)))
        return false;
    const int old = job->getParentId();
    // Returns false without a signal when the parent would not change, treating any two
    // non-positive parents as the root.
    if (old == target || (old < 1 && target < 1))
        return false;
    job->setParentId(target);
    job->setUpdateTime(m_now);
    emit jobMoved(id, old, target);
    return true;
}

void SimFarm::refreshJobProgress(int jobId)
{
    RJob *job = mutableJob(jobId);
    if (!job || job->getJobType() == 1)
        return;
    // operator[] inserts an empty list for a job without chunks; such a job ends queued at 0
    // progress.
    const QVector<RChunk> &chunks = m_chunks[jobId];
    int done = 0;
    int errors = 0;
    int warnings = 0;
    int working = 0;
    qint64 firstStart = 0;
    for (const RChunk &chunk : chunks) {
        const qint64 chunkStart = chunk.getStartingTime();
        // Keeps the earliest non-zero chunk start.
        if (chunkStart != 0 && (firstStart == 0 || chunkStart < firstStart))
            firstStart = chunkStart;
        if (isDoneChunk(chunk.getStatus()))
            ++done;
        if (chunk.getStatus() == ChunkStatus::Errors)
            ++errors;
        if (chunk.getStatus() == ChunkStatus::Warnings)
            ++warnings;
        // A submitted chunk with a renderer is one that tickJobProgress has started.
        if (chunk.getStatus() == ChunkStatus::Submitted && !chunk.getRenderedBy().isEmpty())
            ++working;
    }
    // Example: 2 of 5 chunks done gives 40.
    job->setProgress(chunks.isEmpty() ? 0 : 100.0 * done / chunks.size());
    job->setWorkingNodes(working);
    // A job started when its first chunk did, also one that is done at once.
    if ((done > 0 || working > 0) && job->getStartTime() == 0)
        job->setStartTime(firstStart != 0 ? firstStart : m_now);
    if (!chunks.isEmpty() && done == chunks.size()) {
        // Errors outrank warnings in the final status.
        job->setStatus(errors     ? JobStatus::CompletedErrors
                       : warnings ? JobStatus::CompletedWarnings
                                  : JobStatus::Completed);
        if (job->getEndTime() == 0)
            job->setEndTime(m_now);
    } else if (done > 0 || working > 0) {
        job->setStatus(JobStatus::InProgress);
        job->setEndTime(0);
    } else {
        job->setStatus(JobStatus::OnQueue);
        job->setEndTime(0);
    }
}

// ---- chunks -----------------------------------------------------------------

bool SimFarm::changeChunks(int jobId, const QList<int> &chunkIds, bool emptyMeansAll,
                           const std::function<void(RChunk &)> &change)
{
    auto it = m_chunks.find(jobId);
    if (it == m_chunks.end())
        return false;
    for (RChunk &chunk : *it) {
        // With emptyMeansAll, an empty list selects every chunk; otherwise only listed chunk ids
        // are changed. Each changed chunk is stamped and announced. The result is false only for
        // an unknown job.
        if (!(emptyMeansAll && chunkIds.isEmpty()) && !chunkIds.contains(chunk.getChunkId()))
            continue;
        change(chunk);
        chunk.setUpdateTime(m_now);
        emit chunkChanged(jobId, chunk.getChunkId());
    }
    return true;
}

void SimFarm::requeueChunks(int jobId, const QList<int> &chunkIds, bool resetCounter)
{
    // An empty list requeues every chunk. The requeue counter is reset or increased by one.
    const bool known = changeChunks(jobId, chunkIds, true, [&](RChunk &chunk) {
        chunk.setStatus(ChunkStatus::Submitted);
        chunk.setRenderedBy(QByteArray());
        chunk.setResult(QByteArray());
        chunk.setRequeued(resetCounter ? 0 : chunk.getRequeued() + 1);
    });
    if (known) {
        // Refreshed before the touch, so jobChanged announces the new status.
        refreshJobProgress(jobId);
        touchJob(jobId);
    }
}

void SimFarm::completeChunks(int jobId, const QList<int> &chunkIds)
{
    // An empty list completes nothing here.
    const bool known = changeChunks(jobId, chunkIds, false, [this](RChunk &chunk) {
        chunk.setStatus(ChunkStatus::Completed);
        chunk.setEndingTime(m_now);
    });
    if (known) {
        refreshJobProgress(jobId);
        touchJob(jobId);
    }
}

void SimFarm::resetRequeueCounters(int jobId, const QList<int> &chunkIds)
{
    // Only chunkChanged is emitted; the job is neither refreshed nor touched.
    changeChunks(jobId, chunkIds, false, [](RChunk &chunk) { chunk.setRequeued(0); });
}

// ---- instances --------------------------------------------------------------

RNode *SimFarm::mutableNode(int id)
{
    auto it = m_nodes.find(id);
    return it == m_nodes.end() ? nullptr : &it.value();
}

void SimFarm::touchNode(int id)
{
    // Announces an instance that was changed in place, e.g. through mutableNode.
    if (m_nodes.contains(id))
        emit nodeChanged(id);
}

bool SimFarm::removeNode(int id)
{
    if (!m_nodes.remove(id))
        return false;
    emit nodeRemoved(id);
    return true;
}

bool SimFarm::selecting() const
{
    // The farm is selecting when at least one instance is idle and at least one job is runnable:
    // not a folder, paused or archived, and queued or in progress.
    const bool idleNode = std::any_of(m_nodes.cbegin(), m_nodes.cend(), [](const RNode &node) {
        return node.getStatus() == NodeStatus::Idle;
    });
    return idleNode && std::any_of(m_jobs.cbegin(), m_jobs.cend(), [](const RJob &job) {
        return job.getJobType() != 1 && !job.getPaused() && !job.getArchivied()
               && (job.getStatus() == JobStatus::OnQueue || job.getStatus() == JobStatus::InProgress);
    });
}

int SimFarm::addNode(RNode node)
{
    // The next id follows the largest key, so removing the highest instance lets its id be handed
    // out again.
    const int id = m_nodes.isEmpty() ? 1 : m_nodes.lastKey() + 1;
    node.setNodeId(id);
    m_nodes.insert(id, node);
    emit nodeAdded(id);
    return id;
}

QStringList SimFarm::hostAddresses() const
{
    QStringList addresses;
    for (const RNode &node : m_nodes) {
        // Distinct addresses in node order.
        const QString address = QString::fromUtf8(node.getHostIP());
        if (!addresses.contains(address))
            addresses << address;
    }
    return addresses;
}

QList<int> SimFarm::nodesOfHost(const QString &address) const
{
    QList<int> ids;
    for (auto it = m_nodes.cbegin(); it != m_nodes.cend(); ++it)
        if (QString::fromUtf8(it->getHostIP()) == address)
            ids << it.key();
    return ids;
}

// ---- event log, pools, log files --------------------------------------------

void SimFarm::addLog(int type, const QByteArray &description, int jobId, int instanceId,
                     const QByteArray &user)
{
    RLog entry;
    entry.setEventID(m_nextLogId++);
    entry.setTime(m_now);
    entry.setType(type);
    entry.setSourceIp("127.0.0.1");
    entry.setSourceHost("dispatcher");
    entry.setUser(user);
    entry.setDescription(description);
    entry.setJobID(jobId);
    entry.setInstanceID(instanceId);
    m_logs << entry;
    // The signal carries the index of the new entry.
    emit logAdded(m_logs.size() - 1);
}

void SimFarm::clearLogs()
{
    m_logs.clear();
    emit logsCleared();
}

void SimFarm::setPools(const QVector<RPool> &pools)
{
    m_pools = pools;
    emit poolsChanged();
}

bool SimFarm::hasLogFile(LogKind kind, const QString &name) const
{
    return m_logFiles[int(kind)].contains(name);
}

QByteArray SimFarm::logFile(LogKind kind, const QString &name) const
{
    return m_logFiles[int(kind)].value(name);
}

bool SimFarm::removeLogFile(LogKind kind, const QString &name)
{
    return m_logFiles[int(kind)].remove(name) > 0;
}

// ---- live changes -----------------------------------------------------------

void SimFarm::tick()
{
    advanceClock();
    // Half of the ticks advance a job, two in ten change an instance's status, two in ten change
    // usage, and the rest add a log entry. pickJob(0) gives 0 when no job is runnable.
    const quint32 roll = m_random.bounded(10);
    if (roll < 5)
        tickJobProgress();
    else if (roll < 7)
        tickNodeStatus();
    else if (roll < 9)
        tickUsage();
    else if (!m_jobs.isEmpty())
        addLog(1, "Queue checked at " + QByteArray::number(m_now), pickJob(0));
}

int SimFarm::pickJob(int status)
{
    QList<int> candidates;
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        // Folders, paused and archived jobs are never picked. Status 0 accepts any status.
        if (it->getJobType() == 1 || it->getPaused() || it->getArchivied())
            continue;
        if (status == 0 || it->getStatus() == status)
            candidates << it.key();
    }
    if (candidates.isEmpty())
        return 0;
    return candidates.at(int(m_random.bounded(quint32(candidates.size()))));
}

void SimFarm::tickJobProgress()
{
    // Jobs in progress are preferred over queued ones.
    int jobId = pickJob(JobStatus::InProgress);
    if (!jobId)
        jobId = pickJob(JobStatus::OnQueue);
    if (!jobId)
        return;
    QVector<RChunk> &chunks = m_chunks[jobId];
    // Only the first submitted chunk moves one step: an unstarted chunk starts on a host, and a
    // started one finishes. A job with no submitted chunk is still refreshed and touched.
    for (RChunk &chunk : chunks) {
        if (chunk.getStatus() != ChunkStatus::Submitted)
            continue;
        if (chunk.getRenderedBy().isEmpty()) {
            // Start it on some instance first; it finishes on a later tick.
            chunk.setRenderedBy("render" + QByteArray::number(m_random.bounded(quint32(qMax(1, m_settings.hosts)))));
            chunk.setStartingTime(m_now);
        } else {
            chunk.setStatus(m_random.bounded(15) == 0 ? ChunkStatus::Warnings
                                                      : ChunkStatus::Completed);
            chunk.setEndingTime(m_now);
            chunk.setElapsedTime(m_now - chunk.getStartingTime());
            chunk.setResult("exit code 0");
        }
        chunk.setUpdateTime(m_now);
        emit chunkChanged(jobId, chunk.getChunkId());
        break;
    }
    const int before = m_jobs.value(jobId).getStatus();
    refreshJobProgress(jobId);
    touchJob(jobId);
    const int after = m_jobs.value(jobId).getStatus();
    // Logged only when this tick moved the job into a completed status.
    if (before != after && isCompletedStatus(after))
        addLog(1, "Job " + m_jobs.value(jobId).getName() + " completed", jobId);
}

void SimFarm::tickNodeStatus()
{
    if (m_nodes.isEmpty())
        return;
    const QList<int> ids = m_nodes.keys();
    const int id = ids.at(int(m_random.bounded(quint32(ids.size()))));
    RNode &node = m_nodes[id];
    switch (node.getStatus()) {
    case NodeStatus::Idle:
        // If no job is available, the instance stays idle, but nodeChanged is still emitted.
        assignWork(id);
        break;
    case NodeStatus::Working:
        node.setStatus(NodeStatus::Idle);
        node.setStatusDescription("Idle");
        node.setCurrentJobName(QByteArray());
        node.setCurrentChunkName(QByteArray());
        node.setCurrentJobTotalProgress(0);
        break;
    case NodeStatus::Offline:
        node.setStatus(NodeStatus::Idle);
        node.setStatusDescription("Idle");
        node.setProcessStartTime(m_now);
        break;
    default:
        return;  // paused and locked instances wait for a user
    }
    emit nodeChanged(id);
}

void SimFarm::assignWork(int nodeId)
{
    RNode &node = m_nodes[nodeId];
    int jobId = pickJob(JobStatus::InProgress);
    if (!jobId)
        jobId = pickJob(JobStatus::OnQueue);
    if (!jobId)
        return;
    // The instance copies the job's name and progress; no chunk changes status here.
    const RJob &job = m_jobs[jobId];
    node.setStatus(NodeStatus::Working);
    node.setStatusDescription("Rendering");
    node.setCurrentJobName(job.getName());
    node.setCurrentChunkName(job.getName() + " chunk");
    node.setCurrentJobTotalProgress(job.getProgress());
}

void SimFarm::tickUsage()
{
    if (m_nodes.isEmpty())
        return;
    const QList<int> ids = m_nodes.keys();
    const int id = ids.at(int(m_random.bounded(quint32(ids.size()))));
    RNode &node = m_nodes[id];
    if (node.getStatus() == NodeStatus::Offline)
        return;
    // Working instances get 60..99% CPU and others 2..99%; memory is drawn from 10..89%. Offline
    // instances are left unchanged.
    const int base = node.getStatus() == NodeStatus::Working ? 60 : 2;
    node.setCpuUsage(cpuText(node.getLogicalThreadsCount(),
                             base + int(m_random.bounded(quint32(100 - base))), id));
    node.setRamUsage(ramText(node.getLogicalThreadsCount(), 10 + int(m_random.bounded(80))));
    emit nodeUsageChanged(id);
}
