#pragma once

#include <rclientlib/RHistoryChunk.h>
#include <rclientlib/RStatisticsSample.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QVector>

class SimFarm;

// What the scripted dispatcher stores of its past: statistics samples (one
// every ten minutes over the two days before the farm's clock, then every
// live sample) and the chunk history of every job. Generated from the
// farm's seed with a generator of its own, so the farm's own sequence is
// untouched.
class SimHistory
{
public:
    struct Sample
    {
        int id = 0;
        RClientLib::RStatisticsSample sample;
    };

    // Seconds between two stored samples of the generated past.
    static constexpr qint64 PastInterval = 600;
    static constexpr int PastSamples = 288;

    void generate(const SimFarm &farm);

    const QVector<Sample> &samples() const { return m_samples; }
    const QVector<RClientLib::RHistoryChunk> &chunks() const { return m_chunks; }
    // Appends a sample under the next id; returns the id.
    int addSample(const RClientLib::RStatisticsSample &sample);

    // The first stored sample with an id of at least `fromId` whose time
    // lies in [from, to]; null when none is left.
    const Sample *sampleFrom(int fromId, qint64 from, qint64 to) const;
    int countSamples(qint64 from, qint64 to) const;
    // Chunks filtered by one of "project", "jobname", "jobfile", "jobid",
    // "jobgroup" or "jobdepartment" (texts as substrings, ignoring case;
    // the id exactly); an empty key filters nothing, an unknown one
    // matches nothing.
    const RClientLib::RHistoryChunk *chunkAfter(int afterId, qint64 from, qint64 to,
                                                const QByteArray &key,
                                                const QByteArray &value) const;
    int countChunks(qint64 from, qint64 to, const QByteArray &key, const QByteArray &value) const;

    // Removes what lies in [from, to]; the number removed.
    int clearSamples(qint64 from, qint64 to);
    int clearChunks(qint64 from, qint64 to);

    // The fields of 1000, 1010 and 1011: first and last sample time, sample
    // count, first chunk start, last chunk end, chunk count.
    QByteArray statusPayload() const;

private:
    static bool matches(const RClientLib::RHistoryChunk &chunk, const QByteArray &key,
                        const QByteArray &value);

    QVector<Sample> m_samples;
    QVector<RClientLib::RHistoryChunk> m_chunks;
    int m_nextSampleId = 1;
};
