// The queue cache (queue.xml) as the console reads it at start-up: loaded
// into the jobs model, built into the tree, every column of every job
// shown, then saved and loaded again.
#include "FuzzTarget.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QFile>
#include <QTemporaryDir>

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
