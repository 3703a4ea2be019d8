// The queue cache (queue.xml) as the console reads it at start-up: loaded
// into the jobs model, built into the tree, every column of every job
// shown, then saved and loaded again. The fast reader and writer must agree
// with the stream ones byte for byte, errors included.
#include "FuzzTarget.h"

#include <jobs/JobFiles.h>
#include <jobs/QueueFile.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void releaseAll(QList<job *> &jobs)
{
    for (job *item : qAsConst(jobs))
        item->Release();
    jobs.clear();
}

struct Read
{
    bool ok = false;
    QList<job *> jobs;
    QString address;
    QString user;
    qint64 stamp = 0;
};

// What the stream writer makes of what was read: the measure of "the same".
QByteArray streamText(const Read &read)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer;
    initJobsXmlWriter(writer);
    fuzzCheck(writeJobsFile(writer, &buffer, read.jobs, true, read.address, read.user, &read.stamp,
                            true));
    return buffer.data();
}

void fastAndStreamAgree(const QString &path)
{
    Read fast;
    QString error;
    fast.ok = readQueueFile(path, fast.jobs, fast.address, fast.user, &fast.stamp, &error);
    Read stream;
    stream.ok = loadJobsFile(path, stream.jobs, stream.address, stream.user, &stream.stamp, true,
                             &error);
    fuzzCheck(fast.ok == stream.ok);
    if (fast.ok) {
        fuzzCheck(fast.address == stream.address && fast.user == stream.user
                  && fast.stamp == stream.stamp);
        const QByteArray text = streamText(stream);
        fuzzCheck(streamText(fast) == text);
        // And the fast writer writes what the stream writer does.
        const QString written = folder().filePath(QStringLiteral("fast.xml"));
        fuzzCheck(writeQueueFile(written, fast.jobs, fast.address, fast.user, fast.stamp, &error));
        fuzzCheck(readFile(written) == text);
    }
    releaseAll(fast.jobs);
    releaseAll(stream.jobs);
}

void showEveryJob(const jobsBaseModel &model, const QVector<job *> &jobs)
{
    for (const job *item : jobs) {
        for (int column = 0; column < jobsBaseModel::ColumnCount; ++column)
            model.displayValue(item, column);
        if (item->isFolder()) {
            // A folder's figures are its children's, whatever they say.
            const double progress = item->getProgress();
            fuzzCheck(std::isfinite(progress) && progress >= 0 && progress <= 100);
            fuzzCheck(item->getWorkingNodes() >= 0);
        }
        showEveryJob(model, item->children());
    }
}

} // namespace

ROVANE_FUZZ_TARGET(queuecache)
{
    const QString path = folder().filePath(QStringLiteral("queue.xml"));
    fuzzCheck(writeFile(path, input));
    fastAndStreamAgree(path);

    jobsBaseModel model;
    if (!model.loadCache(path))
        return;
    model.buildFromIncoming();
    showEveryJob(model, model.rootJobs());

    const QString savedPath = folder().filePath(QStringLiteral("saved.xml"));
    fuzzCheck(model.saveCache(savedPath, model.cacheAddress(), model.cacheUser()));
    jobsBaseModel again;
    fuzzCheck(again.loadCache(savedPath));
    again.buildFromIncoming();
    fuzzCheck(again.jobCount() == model.jobCount());
    fuzzCheck(again.cacheAddress() == model.cacheAddress() && again.cacheUser() == model.cacheUser());
}
