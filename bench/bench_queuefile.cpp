// The local queue cache: queue.xml written from a model holding 100,000 jobs
// and read back into a fresh model, in seconds per 10,000 jobs, against
// writing (through QSaveFile, as the cache is written) and reading the same
// number of bytes as a plain file.

#include "BenchReport.h"
#include "FarmRecords.h"

#include <SimFarm.h>

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace {

// Builds a job model from a simulated farm's payloads, then times three steps: writing it to
// queue.xml with saveCache, reading it back into a fresh model with loadCache, and building that
// model's tree from what was read. fill decodes each payload into a new job, stores the ones that
// decode, releases the rest, and builds the tree once at the end. Each repeat also writes and
// reads a plain file the size of queue.xml, through QSaveFile and QFile, as a floor for moving the
// same bytes. The best time of each step is reported, with the queue steps scaled to 10,000 held
// jobs.
void fill(jobsBaseModel &model, const QVector<QByteArray> &payloads)
{
    for (const QByteArray &payload : payloads) {
        job *item = new job(-1);
        if (unmarshallJob(payload, item))
            model.storeIncoming(item);
        else
            item->Release();
    }
    model.buildFromIncoming();
}

// Returns -1 if the file cannot be opened, writes short, or fails to commit; the time includes the
// commit that puts the finished file in place.
double writePlain(const QString &path, const QByteArray &bytes)
{
    const double start = benchNow();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return -1;
    return benchNow() - start;
}

// read is set only on success, so a caller that starts it at 0 sees a size mismatch when opening
// fails.
double readPlain(const QString &path, qint64 &read)
{
    const double start = benchNow();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    read = file.readAll().size();
    return benchNow() - start;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("queuefile"), argc, argv);
    const int plainJobs = report.isSmall() ? 10000 : 100000;

    SimFarm farm;
    FarmRecords::generate(&farm, plainJobs);
    jobsBaseModel model;
    fill(model, FarmRecords::jobPayloads(farm));
    // held counts every entry in the model, so held minus the generated jobs is reported as
    // folders.
    const int held = model.jobCount();
    report.note(QStringLiteral("%1 jobs and %2 folders").arg(plainJobs).arg(held - plainJobs));

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("queue.xml"));
    const int repeats = report.repeats(report.isSmall() ? 1 : 3);
    // Each best starts at 0, is replaced unconditionally on the first repeat, and after that only
    // by a smaller time.
    double bestWrite = 0;
    double bestRead = 0;
    double bestBuild = 0;
    double bestPlainWrite = 0;
    double bestPlainRead = 0;
    const QString plainPath = folder.filePath(QStringLiteral("plain.bin"));
    for (int i = 0; i < repeats; ++i) {
        double start = benchNow();
        if (!model.saveCache(path, QStringLiteral("127.0.0.1"), QStringLiteral("admin")))
            report.note(QStringLiteral("ERROR: queue.xml not written"));
        const double write = benchNow() - start;

        // A fresh model each repeat, so loadCache always starts from an empty model.
        jobsBaseModel reread;
        start = benchNow();
        QString error;
        if (!reread.loadCache(path, &error))
            report.note(QStringLiteral("ERROR: queue.xml not read: %1").arg(error));
        const double read = benchNow() - start;
        // Building the tree is timed apart from reading; the limit below applies to their sum.
        start = benchNow();
        reread.buildFromIncoming();
        const double build = benchNow() - start;
        if (reread.jobCount() != held)
            report.note(QStringLiteral("ERROR: read %1 jobs of %2").arg(reread.jobCount()).arg(held));
        if (i == 0 || write < bestWrite)
            bestWrite = write;
        if (i == 0 || read < bestRead)
            bestRead = read;
        if (i == 0 || build < bestBuild)
            bestBuild = build;

        // The same number of bytes as a plain file.
        const QByteArray bytes(int(QFileInfo(path).size()), 'x');
        const double plainWrite = writePlain(plainPath, bytes);
        qint64 plainBytes = 0;
        const double plainRead = readPlain(plainPath, plainBytes);
        if (plainWrite < 0 || plainRead < 0 || plainBytes != bytes.size())
            report.note(QStringLiteral("ERROR: the plain file was not written and read back"));
        if (i == 0 || plainWrite < bestPlainWrite)
            bestPlainWrite = plainWrite;
        if (i == 0 || plainRead < bestPlainRead)
            bestPlainRead = plainRead;
    }
    // For example, 100,250 held entries give 10,000 / 100,250 ≈ 0.0998, so a 0.8 s write is
    // reported as about 0.08 s per 10,000 jobs.
    const double per10k = 10000.0 / double(held);
    report.figure(QStringLiteral("file size"), double(QFileInfo(path).size()) / 1048576.0, QStringLiteral("MiB"), 1);
    report.figure(QStringLiteral("write"), bestWrite * per10k, QStringLiteral("s per 10,000 jobs"), 3);
    report.figure(QStringLiteral("read"), bestRead * per10k, QStringLiteral("s per 10,000 jobs"), 3);
    report.figure(QStringLiteral("tree built from what was read"), bestBuild * per10k,
                  QStringLiteral("s per 10,000 jobs"), 3);
    // The plain-file figures are whole-file times and are not scaled.
    report.figure(QStringLiteral("plain file of the same size: write"), bestPlainWrite, QStringLiteral("s"), 3);
    report.figure(QStringLiteral("plain file of the same size: read"), bestPlainRead, QStringLiteral("s"), 3);
    report.atMost(QStringLiteral("write, whole queue"), bestWrite, 1.0, QStringLiteral("s"), 2);
    report.atMost(QStringLiteral("read and build, whole queue"), bestRead + bestBuild, 1.0, QStringLiteral("s"), 2);
    // Both ratios use whole times; a 0.6 s write against a 0.1 s plain write gives 6, within the
    // limit of 10.
    report.atMost(QStringLiteral("ratio write / plain write"), bestWrite / bestPlainWrite, 10.0, QString(), 1);
    report.atMost(QStringLiteral("ratio read and build / plain read"), (bestRead + bestBuild) / bestPlainRead, 10.0,
                  QString(), 1);
    return report.finish();
}
