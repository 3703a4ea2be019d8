/*
 * Builds and serves a simulated past for a SimFarm: a run of statistics samples spaced
 * PastInterval apart up to the farm's clock, and history chunks copied from the farm's jobs with
 * an outcome and project paths filled in. generate reads the farm's node count, clock, jobs and
 * history chunks, and uses its own generator derived from the farm's seed, so one seed always
 * gives one history. Queries and clears take inclusive time ranges, and chunk queries also take a
 * key/value filter. sampleFrom and chunkAfter return pointers into the stored vectors, which stay
 * valid only until the next generate, addSample or clear.
 */
#include "SimHistory.h"

#include "SimFarm.h"

#include <rclientlib/RFarmConstants.h>

#include <algorithm>
#include <cmath>

using namespace RClientLib;

namespace {

// A sample of a farm of `instances` instances at a moment of the day: busy
// by day, quieter at night, with some noise.
RStatisticsSample pastSample(QRandomGenerator &random, qint64 time, int instances, quint64 *bytes)
{
    RStatisticsSample sample;
    sample.setSampleTime(time);
    // The fraction of the UTC day, e.g. time 43200 gives 0.5.
    const double day = double(time % 86400) / 86400.0;
    const double noise = (int(random.bounded(17)) - 8) / 100.0;
    // The sine peaks at day 0.55 with load 0.9 and bottoms at day 0.05 with load 0.2; noise shifts
    // either by up to ±0.08 before clamping to [0, 1].
    const double load = qBound(0.0, 0.55 + 0.35 * std::sin(2 * M_PI * (day - 0.3)) + noise, 1.0);
    // E.g. 10 instances at load 0.9 gives 9 used.
    const int used = qRound(instances * load);
    // Paused is never more than what used leaves free; with 10 instances the draw is 0..2 and is
    // then capped at 1.
    const int paused = qMin(instances - used, int(random.bounded(quint32(instances / 8 + 2))));
    const int unavailable =
        qMin(instances - used - paused, int(random.bounded(quint32(instances / 12 + 2))));
    sample.setUsedNodes(used);
    sample.setPausedNodes(paused);
    sample.setUnavailableNodes(unavailable);
    // Idle takes the remainder, so used, paused, unavailable and idle always add up to the
    // instance count.
    sample.setIdleNodes(instances - used - paused - unavailable);
    sample.setConnectedNodes(instances - unavailable);
    sample.setConnectedManagements(1 + int(random.bounded(4)));
    sample.setConnectedNotificators(int(random.bounded(3)));
    sample.setActiveWebSessions(int(random.bounded(5)));
    sample.setActiveWebConnections(int(random.bounded(8)));
    sample.setActiveWebSSLConnections(int(random.bounded(4)));
    const double seconds = double(SimHistory::PastInterval);
    // Render node traffic follows the work; the rest does not.
    const double busy = 0.2 + load;
    // Adds a random step below `most` to the running total in bytes[slot] and sets both the total
    // and the step as KiB per second over one interval; the caller keeps the array across samples,
    // so the totals only grow.
    auto moved = [&](int slot, quint32 most, void (RStatisticsSample::*setBytes)(const quint64 &),
                     void (RStatisticsSample::*setRate)(const double &)) {
        const quint64 step = random.bounded(most);
        bytes[slot] += step;
        (sample.*setBytes)(bytes[slot]);
        (sample.*setRate)(double(step) / 1024.0 / seconds);
    };
    moved(0, quint32(40000000 * busy), &RStatisticsSample::setNodesInBytes,
          &RStatisticsSample::setNodesInKbs);
    moved(1, quint32(60000000 * busy), &RStatisticsSample::setNodesOutBytes,
          &RStatisticsSample::setNodesOutKbs);
    moved(2, 8000000, &RStatisticsSample::setManagementsInBytes,
          &RStatisticsSample::setManagementInKbs);
    moved(3, 30000000, &RStatisticsSample::setManagementsOutBytes,
          &RStatisticsSample::setManagementOutKbs);
    moved(4, 500000, &RStatisticsSample::setNotificatorsInBytes,
          &RStatisticsSample::setNotificatorsInKbs);
    moved(5, 2000000, &RStatisticsSample::setNotificatorsOutBytes,
          &RStatisticsSample::setNotificatorsOutKbs);
    moved(6, 3000000, &RStatisticsSample::setWebInBytes, &RStatisticsSample::setWebInKbs);
    moved(7, 9000000, &RStatisticsSample::setWebOutBytes, &RStatisticsSample::setWebOutKbs);
    return sample;
}

// The history's outcome of a chunk the farm rendered, now and then timed
// out or aborted instead.
int outcomeOf(int chunkStatus, QRandomGenerator &random)
{
    // One roll in 20 times out and one in 20 aborts; the other 18 follow the chunk's own status.
    const quint32 roll = random.bounded(20);
    if (roll == 0)
        return HistoryStatus::TimedOut;
    if (roll == 1)
        return 0; // aborted
    switch (chunkStatus) {
    case ChunkStatus::Warnings:
        return HistoryStatus::CompletedWarnings;
    case ChunkStatus::Errors:
        return HistoryStatus::CompletedErrors;
    default:
        return HistoryStatus::Completed;
    }
}

} // namespace

void SimHistory::generate(const SimFarm &farm)
{
    // A generator of its own, mixed from the farm's seed, so building the history does not consume
    // the farm's random stream.
    QRandomGenerator random(farm.settings().seed ^ 0x5A17u);
    m_samples.clear();
    m_chunks.clear();
    m_nextSampleId = 1;
    quint64 bytes[8] = {};
    // At least one instance, so an empty farm still yields samples with counts to split.
    const int instances = qMax(1, farm.nodeCount());
    // The last sample lands at now - PastInterval, one interval before the farm's clock.
    const qint64 first = farm.now() - PastInterval * PastSamples;
    for (int i = 0; i < PastSamples; ++i)
        addSample(pastSample(random, first + i * PastInterval, instances, bytes));

    for (int jobId : farm.jobIds()) {
        const RJob job = farm.job(jobId);
        // Each chunk is a copy; the farm's own history is left as it was.
        for (RHistoryChunk past : farm.historyChunks(jobId)) {
            past.setStatus(outcomeOf(past.getStatus(), random));
            past.setJobGroup(job.getProject());
            past.setJobProject("/projects/" + job.getProject());
            past.setJobFile("/projects/" + job.getProject() + '/' + job.getName() + ".scn");
            past.setIsAssembler(random.bounded(25) == 0);
            m_chunks << past;
        }
    }
    // chunkAfter's binary search needs the chunks in id order; this sort sets that order.
    std::sort(m_chunks.begin(), m_chunks.end(),
              [](const RHistoryChunk &a, const RHistoryChunk &b) { return a.getId() < b.getId(); });
}

int SimHistory::addSample(const RStatisticsSample &sample)
{
    // Ids rise by one per sample and are not reused after clearSamples removes entries.
    m_samples << Sample{m_nextSampleId, sample};
    return m_nextSampleId++;
}

// Samples stand in the order they were added, so this returns the earliest-added sample with id at
// least fromId whose time lies in [from, to], or null.
const SimHistory::Sample *SimHistory::sampleFrom(int fromId, qint64 from, qint64 to) const
{
    for (const Sample &stored : m_samples) {
        const qint64 time = stored.sample.getSampleTime();
        if (stored.id >= fromId && time >= from && time <= to)
            return &stored;
    }
    return nullptr;
}

int SimHistory::countSamples(qint64 from, qint64 to) const
{
    return int(std::count_if(m_samples.cbegin(), m_samples.cend(), [&](const Sample &stored) {
        const qint64 time = stored.sample.getSampleTime();
        return time >= from && time <= to;
    }));
}

// An empty key matches every chunk and an unknown key matches none; text keys match as
// case-insensitive substrings, while jobid needs an exact number after trimming, e.g. " 42 "
// matches job 42.
bool SimHistory::matches(const RHistoryChunk &chunk, const QByteArray &key, const QByteArray &value)
{
    if (key.isEmpty())
        return true;
    auto contains = [&value](const QByteArray &text) {
        return QString::fromUtf8(text).contains(QString::fromUtf8(value), Qt::CaseInsensitive);
    };
    if (key == "project")
        return contains(chunk.getJobProject());
    if (key == "jobname")
        return contains(chunk.getJobName());
    if (key == "jobfile")
        return contains(chunk.getJobFile());
    if (key == "jobgroup")
        return contains(chunk.getJobGroup());
    if (key == "jobdepartment")
        return contains(chunk.getJobDepartment());
    if (key == "jobid")
        return value.trimmed() == QByteArray::number(chunk.getJobId());
    return false;
}

const RHistoryChunk *SimHistory::chunkAfter(int afterId, qint64 from, qint64 to,
                                            const QByteArray &key, const QByteArray &value) const
{
    // The chunks stand in id order: each page starts where the last ended
    // instead of walking every chunk before it again.
    auto chunk = std::upper_bound(m_chunks.cbegin(), m_chunks.cend(), afterId,
                                  [](int id, const RHistoryChunk &stored) { return id < stored.getId(); });
    // Walks on from the first id above afterId and returns the first chunk that started within
    // [from, to] and passes the filter.
    for (; chunk != m_chunks.cend(); ++chunk)
        if (chunk->getStartTime() >= from && chunk->getStartTime() <= to && matches(*chunk, key, value))
            return &*chunk;
    return nullptr;
}

// Counts over all chunks, independent of any paging position.
int SimHistory::countChunks(qint64 from, qint64 to, const QByteArray &key,
                            const QByteArray &value) const
{
    return int(std::count_if(m_chunks.cbegin(), m_chunks.cend(), [&](const RHistoryChunk &chunk) {
        return chunk.getStartTime() >= from && chunk.getStartTime() <= to &&
               matches(chunk, key, value);
    }));
}

// Returns how many samples were removed.
int SimHistory::clearSamples(qint64 from, qint64 to)
{
    const int before = m_samples.size();
    m_samples.erase(std::remove_if(m_samples.begin(), m_samples.end(),
                                   [&](const Sample &stored) {
                                       const qint64 time = stored.sample.getSampleTime();
                                       return time >= from && time <= to;
                                   }),
                    m_samples.end());
    return before - m_samples.size();
}

// Chunks are selected by start time alone, and the remaining chunks keep their id order.
int SimHistory::clearChunks(qint64 from, qint64 to)
{
    const int before = m_chunks.size();
    m_chunks.erase(std::remove_if(m_chunks.begin(), m_chunks.end(),
                                  [&](const RHistoryChunk &chunk) {
                                      return chunk.getStartTime() >= from &&
                                             chunk.getStartTime() <= to;
                                  }),
                   m_chunks.end());
    return before - m_chunks.size();
}

QByteArray SimHistory::statusPayload() const
{
    // A from-value of 0 means "none seen yet", so the first time found replaces it.
    qint64 samplesFrom = 0, samplesTo = 0, chunksFrom = 0, chunksTo = 0;
    for (const Sample &stored : m_samples) {
        const qint64 time = stored.sample.getSampleTime();
        samplesFrom = samplesFrom == 0 ? time : qMin(samplesFrom, time);
        samplesTo = qMax(samplesTo, time);
    }
    for (const RHistoryChunk &chunk : m_chunks) {
        chunksFrom =
            chunksFrom == 0 ? chunk.getStartTime() : qMin(chunksFrom, chunk.getStartTime());
        // The chunk range ends at the latest end time, not start time.
        chunksTo = qMax(chunksTo, chunk.getEndTime());
    }
    auto n = [](qint64 value) { return QByteArray::number(value); };
    // Six newline-terminated numbers: sample range, sample count, chunk range, chunk count; an
    // empty list gives zeros for its three.
    return n(samplesFrom) + '\n' + n(samplesTo) + '\n' + n(m_samples.size()) + '\n' +
           n(chunksFrom) + '\n' + n(chunksTo) + '\n' + n(m_chunks.size()) + '\n';
}
