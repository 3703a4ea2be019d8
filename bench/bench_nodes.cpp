// A nodes view at farm scale: 5,000 instances in a view sorted by CPU
// usage (busiest first) while usage reports arrive at 5,000 a second, as
// the nodes' datagrams bring them. The longest event-loop turn is what the
// user sees as a stall; the share of the time the updates and the view
// take is what the rest of the console has left.

#include "BenchReport.h"
#include "FarmRecords.h"

#include <SimFarm.h>

#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <nodes/nodeColumns.h>

#include <rframework/RStringHelper.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>
#include <QTreeView>

namespace {

constexpr int Instances = 5000;
constexpr int UpdatesPerSecond = 5000;

QList<QByteArray> fieldsOf(const QByteArray &payload)
{
    const int end = payload.indexOf('\0');
    return RFramework::RStringHelper::TokenizeString(end < 0 ? payload : payload.left(end), '\n');
}

struct Usage
{
    int node;
    QByteArray cpu;
    QByteArray ram;
};

// Usage reports of random nodes: 16 thread loads and a RAM text each.
QVector<Usage> usageReports(int count)
{
    QRandomGenerator random(11);
    QVector<Usage> reports;
    reports.reserve(count);
    for (int i = 0; i < count; ++i) {
        QByteArray cpu;
        for (int t = 0; t < 16; ++t) {
            if (t)
                cpu += ' ';
            cpu += QByteArray::number(double(random.bounded(1000)) / 10.0, 'f', 1);
        }
        const quint64 total = Q_UINT64_C(68719476736);
        const QByteArray ram = QByteArray::number(total) + ' ' + QByteArray::number(random.generate64() % total)
                               + " 8589934592 " + QByteArray::number(random.generate64() % Q_UINT64_C(8589934592));
        reports.append({1 + int(random.bounded(Instances)), cpu, ram});
    }
    return reports;
}

struct Run
{
    double longestTurn = 0;
    double busy = 0;
    double seconds = 0;
    int applied = 0;
};

// Feeds the reports at their rate for as long as they last, one batch per
// turn of what is due by then, and watches every turn.
Run feed(instancesBaseModel &model, const QVector<Usage> &reports)
{
    Run run;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QTimer watch;
    watch.setInterval(0);
    QElapsedTimer clock;
    double last = 0;
    int next = 0;
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        const double now = benchNow();
        run.longestTurn = qMax(run.longestTurn, now - last);
        last = now;
    });
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const double start = benchNow();
        const int due = qMin(reports.size(), int(clock.nsecsElapsed() * UpdatesPerSecond / 1000000000));
        for (; next < due; ++next) {
            const Usage &usage = reports.at(next);
            model.applyUsage(usage.node, usage.cpu, usage.ram);
        }
        run.busy += benchNow() - start;
        if (next >= reports.size())
            loop.quit();
    });
    clock.start();
    const double start = benchNow();
    last = start;
    tick.start();
    watch.start();
    loop.exec();
    run.seconds = benchNow() - start;
    run.applied = next;
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchReport report(QStringLiteral("nodes"), argc, argv);
    const int seconds = report.isSmall() ? 1 : 3;

    SimFarm farm;
    FarmRecords::generate(&farm, 10, 16);
    instancesBaseModel model;
    model.beginHostsTransfer();
    for (const QByteArray &payload : FarmRecords::instancePayloads(farm, Instances))
        model.addTransferredRecord(fieldsOf(payload));
    model.commitPendingInstances();
    const QVector<Usage> reports = usageReports(UpdatesPerSecond * seconds);
    for (int node = 1; node <= Instances; ++node)
        model.applyUsage(node, reports.at(node % reports.size()).cpu, reports.at(node % reports.size()).ram);

    HeaderColumnList columns;
    for (int c : {nodeColumns::InstanceName, nodeColumns::Status, nodeColumns::CpuUsage,
                  nodeColumns::MemoryUsage, nodeColumns::IpAddress})
        columns.append(new HeaderColumn(QString::fromLatin1(nodeColumns::title(c)), nodeColumns::key(c), 1, 100));
    instancesProxyModel proxy(nullptr, &columns);
    proxy.setSourceModel(&model);
    QTreeView view;
    view.setUniformRowHeights(true);
    view.setRootIsDecorated(false);
    view.setModel(&proxy);
    view.setSortingEnabled(true);
    view.sortByColumn(2, Qt::DescendingOrder);
    view.resize(1200, 900);
    view.show();
    QCoreApplication::processEvents();
    report.note(QStringLiteral("%1 instances shown sorted by CPU, %2 usage reports a second for %3 s")
                    .arg(proxy.rowCount())
                    .arg(UpdatesPerSecond)
                    .arg(seconds));

    const Run run = feed(model, reports);
    QCoreApplication::processEvents();
    report.figure(QStringLiteral("reports applied"), run.applied, QString(), 0);
    report.figure(QStringLiteral("share of the time spent on reports and the view's changes"),
                  100.0 * run.busy / run.seconds, QStringLiteral("%"), 1);
    report.atMost(QStringLiteral("longest event-loop turn"), run.longestTurn * 1000, 50.0, QStringLiteral("ms"), 1);
    clearHeaderColumns(columns);
    return report.finish();
}
