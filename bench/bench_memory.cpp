// Memory the console spends per held job and per held instance: the growth
// of the resident size while the models take 100,000 job records and 5,000
// instance records of a generated farm; and what a host's log window holds
// after a log that never ends streamed 1,000 frames of 50 KB into it.

#include "BenchReport.h"
#include "FarmRecords.h"
#include "ProcessMemory.h"

#include <SimFarm.h>

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <nodes/instancesBaseModel.h>

#include <remote/logsInspector.h>

#include <rframework/RStringHelper.h>

#include <QApplication>

#include <memory>

namespace {

// Keeps the text before the first NUL (or all of it when there is none) and splits it at newlines
// into the fields one instance record is made of.
QList<QByteArray> fieldsOf(const QByteArray &payload)
{
    const int end = payload.indexOf('\0');
    return RFramework::RStringHelper::TokenizeString(end < 0 ? payload : payload.left(end), '\n');
}

} // namespace

// Each measurement is the growth of the settled resident size from a baseline taken just before
// its models are filled; each model is freed before the next baseline.
int main(int argc, char **argv)
{
    // The offscreen platform lets the widgets below be made without a display, unless the caller
    // already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("memory"), argc, argv);
    const int jobCount = report.isSmall() ? 10000 : 100000;
    const int instanceCount = report.isSmall() ? 500 : 5000;

    QVector<QByteArray> jobRecords;
    QVector<QByteArray> instanceRecords;
    {
        // The generating farm lives only in this block, so its memory is released before the first
        // baseline is taken.
        SimFarm farm;
        FarmRecords::generate(&farm, jobCount, 64);
        jobRecords = FarmRecords::jobPayloads(farm);
        // Keeps exactly jobCount records, so the per-job division below matches what is fed in.
        jobRecords.resize(jobCount);
        instanceRecords = FarmRecords::instancePayloads(farm, instanceCount);
    }
    qint64 recordBytes = 0;
    for (const QByteArray &record : qAsConst(jobRecords))
        recordBytes += record.size();
    report.note(QStringLiteral("%1 job records (folders among them) of %2 bytes on average; %3 instance records")
                    .arg(jobCount)
                    .arg(double(recordBytes) / jobCount, 0, 'f', 0)
                    .arg(instanceRecords.size()));

    // Jobs: the model as a download leaves it.
    const qint64 beforeJobs = ProcessMemory::settledResidentBytes();
    // Held by pointer so reset() can free it before the instance baseline.
    auto model = std::make_unique<jobsBaseModel>();
    for (const QByteArray &payload : qAsConst(jobRecords)) {
        // A record that fails to unmarshal is released, not stored; the count check below then
        // reports the shortfall.
        job *item = new job(-1);
        if (unmarshallJob(payload, item))
            model->storeIncoming(item);
        else
            item->Release();
    }
    model->buildFromIncoming();
    const qint64 withJobs = ProcessMemory::settledResidentBytes();
    if (model->jobCount() != jobCount)
        report.note(QStringLiteral("ERROR: the model holds %1 jobs of %2").arg(model->jobCount()).arg(jobCount));
    // For example, 100,000 jobs that add 150 MiB give 153,600 KiB / 100,000 = 1.536 KiB a job,
    // within the 2 KiB limit.
    report.atMost(QStringLiteral("per held job"), double(withJobs - beforeJobs) / jobCount / 1024.0, 2.0,
                  QStringLiteral("KiB"), 3);

    // The same with one open queue view's sorted proxy on top.
    HeaderColumnList columns{new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 200),
                             new HeaderColumn(QStringLiteral("Progress"), QStringLiteral("_builtin_progress"), 132, 80)};
    {
        // The proxy gets a pointer to columns, so the columns are cleared only after this block
        // has destroyed it.
        jobsProxyModel proxy(nullptr, &columns, false, nullptr);
        proxy.setSourceModel(model.get());
        proxy.sort(1, Qt::DescendingOrder);
        // Map every folder so the proxy holds what an expanded view needs.
        for (int row = 0; row < proxy.rowCount(); ++row)
            proxy.rowCount(proxy.index(row, 0));
        // Measured from the same baseline as the bare model, so this figure covers model and proxy
        // together; it is reported, not limited.
        const qint64 withProxy = ProcessMemory::settledResidentBytes();
        report.figure(QStringLiteral("per held job with a sorted proxy, all folders open"),
                      double(withProxy - beforeJobs) / jobCount / 1024.0, QStringLiteral("KiB"), 3);
    }
    clearHeaderColumns(columns);
    model.reset();

    const qint64 beforeInstances = ProcessMemory::settledResidentBytes();
    auto instances = std::make_unique<instancesBaseModel>();
    // Records are added between beginHostsTransfer and commitPendingInstances, and the count is
    // checked only after the commit.
    instances->beginHostsTransfer();
    for (const QByteArray &payload : qAsConst(instanceRecords))
        instances->addTransferredRecord(fieldsOf(payload));
    instances->commitPendingInstances();
    const qint64 withInstances = ProcessMemory::settledResidentBytes();
    if (instances->instances().size() != instanceRecords.size())
        report.note(QStringLiteral("ERROR: the model holds %1 instances of %2")
                        .arg(instances->instances().size())
                        .arg(instanceRecords.size()));
    report.atMost(QStringLiteral("per held instance (with its host)"),
                  double(withInstances - beforeInstances) / instanceRecords.size() / 1024.0, 4.0,
                  QStringLiteral("KiB"), 3);
    instances.reset();

    // A log streamed without end: the window keeps its last part only.
    const int frames = report.isSmall() ? 100 : 1000;
    const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\n');
    // 500 lines of 100 characters: 50,000 characters a frame.
    const QString frame = line.repeated(500); // 50 KB
    const qint64 beforeLog = ProcessMemory::settledResidentBytes();
    {
        logsInspector window(nullptr);
        // The total is one frame more than is ever sent, so the stream never ends; with 1,000
        // frames the total is 50,050,000 and the last offset passed is 50,000,000.
        const long total = long(frames + 1) * frame.size();
        for (int i = 0; i < frames; ++i)
            window.logContent(total, long(i + 1) * frame.size(), frame);
        const qint64 withLog = ProcessMemory::settledResidentBytes();
        // The window is still alive here, so the growth counts what it keeps after all frames; the
        // limit is 64 MiB.
        report.atMost(QStringLiteral("log window after %1 frames of 50 KB").arg(frames),
                      double(withLog - beforeLog) / (1024.0 * 1024.0), 64.0, QStringLiteral("MiB"), 1);
    }
    return report.finish();
}
