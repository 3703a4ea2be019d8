// Live job updates: 20,000 updates of a 50,000-job queue reach the model
// while a queue view is open on a sorted and filtered proxy (folders closed,
// or all open with --expanded), against unmarshalling the same updates
// alone. The updates arrive 64 per event-loop turn, as one socket read of
// about 17 KiB would bring them; the longest turn is what the user sees as
// a stall.

#include "BenchReport.h"
#include "TurnWatch.h"
#include "FarmRecords.h"

#include <SimFarm.h>

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>

namespace {

constexpr int UpdatesPerTurn = 64;

int intOption(const QString &name)
{
    for (const QString &arg : QCoreApplication::arguments())
        if (arg.startsWith(name))
            return arg.mid(name.size()).toInt();
    return 0;
}

// For --flush-every=MS: the model's change notices wait MS milliseconds
// for others to join them (the model's own choice otherwise).
int flushInterval()
{
    return intOption(QStringLiteral("--flush-every="));
}

// For --resort-every=MS: live changes wait MS milliseconds before the proxy
// sorts and filters again (the proxy's own choice otherwise).
int resortInterval()
{
    return intOption(QStringLiteral("--resort-every="));
}

// The baseline: each update read into a fresh job, as the message handler
// does before it hands the job to the model.
__attribute__((noinline)) double unmarshalOnly(const QVector<QByteArray> &updates)
{
    const double start = benchNow();
    for (const QByteArray &payload : updates) {
        job *item = new job(-1);
        unmarshallJob(payload, item);
        item->Release();
    }
    return benchNow() - start;
}

// The subject: the same updates applied to the model turn by turn, with
// the proxy and the view doing their part between turns.
double applyToModel(jobsBaseModel &model, jobsProxyModel &proxy, const QVector<QByteArray> &updates,
                    TurnWatch &watch)
{
    QEventLoop loop;
    QTimer feed;
    feed.setInterval(0);
    int next = 0;
    double end = 0;
    QObject::connect(&feed, &QTimer::timeout, &loop, [&] {
        const int last = qMin(next + UpdatesPerTurn, updates.size());
        for (; next < last; ++next) {
            job *item = new job(-1);
            if (unmarshallJob(updates.at(next), item))
                model.updateJob(item);
            else
                item->Release();
        }
        if (next < updates.size())
            return;
        feed.stop();
        // Whatever the model and the proxy still hold back goes to the
        // view now, and the view paints it.
        QTimer::singleShot(0, &loop, [&] {
            model.flushPendingChanges();
            proxy.applyPendingResort();
            QCoreApplication::processEvents();
            end = benchNow();
            loop.quit();
        });
    });
    const double start = benchNow();
    watch.start();
    feed.start();
    loop.exec();
    watch.stop();
    return end - start;
}

// Entry of the subject for instruction counts: a name that the lambdas
// inside applyToModel do not carry, since callgrind's toggle matches names.
__attribute__((noinline)) double timeUpdates(jobsBaseModel &model, jobsProxyModel &proxy,
                                             const QVector<QByteArray> &updates, TurnWatch &watch)
{
    const double seconds = applyToModel(model, proxy, updates, watch);
    __asm__ __volatile__("" ::: "memory");
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("updates"), argc, argv);
    const int plainJobs = report.isSmall() ? 5000 : 50000;
    const int updateCount = report.isSmall() ? 2000 : 20000;

    SimFarm farm;
    FarmRecords::generate(&farm, plainJobs);
    const QVector<QByteArray> records = FarmRecords::jobPayloads(farm);
    const QVector<QByteArray> updates = FarmRecords::jobUpdates(farm, updateCount);

    jobsBaseModel model;
    for (const QByteArray &payload : records) {
        job *item = new job(-1);
        if (unmarshallJob(payload, item))
            model.storeIncoming(item);
        else
            item->Release();
    }
    model.buildFromIncoming();

    HeaderColumnList columns{
        new HeaderColumn(QStringLiteral("Name"), QStringLiteral("_builtin_name"), 1, 200),
        new HeaderColumn(QStringLiteral("Id"), QStringLiteral("_builtin_id"), 132, 60),
        new HeaderColumn(QStringLiteral("Status"), QStringLiteral("_builtin_status"), 132, 100),
        new HeaderColumn(QStringLiteral("Progress"), QStringLiteral("_builtin_progress"), 132, 100),
        new HeaderColumn(QStringLiteral("Owner"), QStringLiteral("_builtin_submittedby"), 1, 100),
        new HeaderColumn(QStringLiteral("Priority"), QStringLiteral("_builtin_priority"), 132, 60),
        new HeaderColumn(QStringLiteral("Submitted"), QStringLiteral("_builtin_submissiontime"), 132, 140),
        new HeaderColumn(QStringLiteral("Total"), QStringLiteral("_builtin_totaltime"), 132, 80)};
    jobsProxyModel proxy(nullptr, &columns, false, nullptr);
    proxy.setSourceModel(&model);
    if (flushInterval() > 0)
        model.setFlushInterval(flushInterval());
    if (resortInterval() > 0)
        proxy.setResortDelay(resortInterval());
    // Completed and archived jobs hidden; queued, running, paused and locked
    // shown; the most advanced first.
    proxy.setStatusFilter(1 | 2 | jobsProxyModel::PausedBit | jobsProxyModel::LockedBit);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.sortByColumn(3, Qt::DescendingOrder);
    // Folders start closed, as a new view shows them; --expanded opens
    // every one (the view then holds a persistent index per folder).
    const bool expanded = QCoreApplication::arguments().contains(QStringLiteral("--expanded"));
    if (expanded)
        view.expandAll();
    view.resize(1400, 900);
    view.show();
    QCoreApplication::processEvents();

    report.note(QStringLiteral("the model's change notices wait %1 ms, the proxy re-sorts %2 ms after a change")
                    .arg(model.flushInterval())
                    .arg(proxy.resortDelay()));
    report.note(QStringLiteral("%1 jobs and folders held, folders %6, %2 top rows shown, %3 updates of %4 bytes, %5 per turn")
                    .arg(model.jobCount())
                    .arg(proxy.rowCount())
                    .arg(updates.size())
                    .arg(updates.isEmpty() ? 0 : updates.first().size())
                    .arg(UpdatesPerTurn)
                    .arg(expanded ? QStringLiteral("all expanded") : QStringLiteral("closed")));

    const int repeats = report.repeats(report.isSmall() ? 1 : 3);
    double bestBaseline = 0;
    double bestSubject = 0;
    double longestTurn = 0;
    TurnWatch watch;
    for (int i = 0; i < repeats; ++i) {
        if (report.runsBaseline()) {
            const double seconds = unmarshalOnly(updates);
            if (i == 0 || seconds < bestBaseline)
                bestBaseline = seconds;
        }
        if (report.runsSubject()) {
            const double seconds = timeUpdates(model, proxy, updates, watch);
            if (i == 0 || seconds < bestSubject)
                bestSubject = seconds;
            longestTurn = qMax(longestTurn, watch.longest());
        }
    }
    if (report.runsBaseline())
        report.figure(QStringLiteral("unmarshalling alone"), bestBaseline * 1000, QStringLiteral("ms"));
    if (report.runsSubject()) {
        report.figure(QStringLiteral("applied with the open view"), bestSubject * 1000, QStringLiteral("ms"));
        report.note(QStringLiteral("%1 top rows shown after the updates").arg(proxy.rowCount()));
        report.atMost(QStringLiteral("longest event-loop turn"), longestTurn * 1000, 50.0, QStringLiteral("ms"), 1);
    }
    // Every open folder is a row the view lays out again when rows move.
    if (report.runsBoth())
        report.atMost(QStringLiteral("ratio applied / unmarshalling alone"), bestSubject / bestBaseline,
                      expanded ? 4.0 : 3.0, QString());
    clearHeaderColumns(columns);
    return report.finish();
}
