// The job documents: job files ("*.jxl"), Presets.xml and chunk archives
// ("*.axl"). Each input goes through every reader; whatever reads must write
// a document that reads back to the same records.
#include "FuzzTarget.h"

#include <jobs/HistoryChunkArchive.h>
#include <jobs/JobFiles.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobPreset.h>

#include <QBuffer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Wraps the bytes in a read-only in-memory buffer and a reader set up by initJobsXmlReader, then
// returns whatever the given reader function returns.
template <class Read> bool readFrom(const QByteArray &bytes, Read read)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    initJobsXmlReader(reader);
    return read(reader, &buffer);
}

// Runs the given writer function into an in-memory buffer with a writer set up by
// initJobsXmlWriter; a failed write aborts through fuzzCheck, so a caller only gets the bytes of a
// successful write.
template <class Write> QByteArray writeTo(Write write)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer;
    initJobsXmlWriter(writer);
    fuzzCheck(write(writer, &buffer));
    return buffer.data();
}

// Each job is given up with Release() rather than deleted, and the list is cleared so no released
// pointer stays in it.
void releaseAll(QList<job *> &jobs)
{
    for (job *item : qAsConst(jobs))
        item->Release();
    jobs.clear();
}

void releaseAll(QList<historyChunk *> &records)
{
    for (historyChunk *item : qAsConst(records))
        item->Release();
    records.clear();
}

// Both writes of a job file go through here with the same arguments, so the two documents can be
// compared byte for byte.
QByteArray writeJobs(const QList<job *> &jobs, const QString &address, const QString &user)
{
    return writeTo([&](QXmlStreamWriter &writer, QIODevice *device) {
        return writeJobsFile(writer, device, jobs, true, address, user);
    });
}

void jobFile(const QByteArray &input)
{
    QList<job *> jobs;
    QString address;
    QString user;
    // The address and user read from the file travel with the jobs into the written copy.
    const bool read = readFrom(input, [&](QXmlStreamReader &reader, QIODevice *device) {
        return readJobsFile(reader, device, jobs, address, user);
    });
    if (read) {
        const QByteArray written = writeJobs(jobs, address, user);
        QList<job *> again;
        QString addressAgain;
        QString userAgain;
        fuzzCheck(readFrom(written, [&](QXmlStreamReader &reader, QIODevice *device) {
            return readJobsFile(reader, device, again, addressAgain, userAgain);
        }));
        // The second write is compared with the first, not with the input, whose layout may differ
        // from what the writer produces.
        fuzzCheck(writeJobs(again, addressAgain, userAgain) == written);
        releaseAll(again);
    }
    // Runs after either branch, so whatever the reader appended is released even when it returned
    // false.
    releaseAll(jobs);
}

void presetsFile(const QByteArray &input)
{
    QList<jobPreset *> presets;
    const bool read = readFrom(input, [&](QXmlStreamReader &reader, QIODevice *device) {
        return readPresetsFile(reader, device, presets);
    });
    if (read) {
        // One lambda writes both lists, so both documents come from the same writer settings.
        auto write = [](const QList<jobPreset *> &list) {
            return writeTo([&](QXmlStreamWriter &writer, QIODevice *device) {
                return writePresetsFile(writer, device, list);
            });
        };
        const QByteArray written = write(presets);
        QList<jobPreset *> again;
        fuzzCheck(readFrom(written, [&](QXmlStreamReader &reader, QIODevice *device) {
            return readPresetsFile(reader, device, again);
        }));
        fuzzCheck(write(again) == written);
        // Presets are deleted with qDeleteAll, while jobs and chunks are given up through Release.
        qDeleteAll(again);
    }
    qDeleteAll(presets);
}

void chunkArchive(const QByteArray &input)
{
    QList<historyChunk *> records;
    const bool read = readFrom(input, [&](QXmlStreamReader &reader, QIODevice *device) {
        return readHistoryChunksArchive(reader, device, records);
    });
    if (read) {
        auto write = [](const QList<historyChunk *> &list) {
            return writeTo([&](QXmlStreamWriter &writer, QIODevice *device) {
                return writeHistoryChunksArchive(writer, device, list);
            });
        };
        const QByteArray written = write(records);
        QList<historyChunk *> again;
        fuzzCheck(readFrom(written, [&](QXmlStreamReader &reader, QIODevice *device) {
            return readHistoryChunksArchive(reader, device, again);
        }));
        // A chunk archive must also write again to exactly the bytes of its first write.
        fuzzCheck(write(again) == written);
        releaseAll(again);
    }
    releaseAll(records);
}

} // namespace

// Every input goes through all three readers in turn; each frees its own records before the next
// one starts.
ROVANE_FUZZ_TARGET(jobfiles)
{
    jobFile(input);
    presetsFile(input);
    chunkArchive(input);
}
