// Job ids a dispatcher chooses: 100,000 ids picked to land together in a
// table hashed the way the job id table once was (a fixed multiplier, no
// seed), or spaced by large powers of two, against ids in a row. Timed:
// inserting them into the job id table as live adds do (growing it), each
// looked up and removed again; and a queue of jobs with those ids stored
// as a download stores them and built. Rounds alternate the families; the
// median round of each counts.

#include "BenchReport.h"

#include <jobs/JobIdIndex.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QCoreApplication>
#include <QVector>

#include <algorithm>

namespace {

constexpr double RatioLimit = 1.5;

// The inverse of an odd number modulo 2^32 (Newton's iteration).
quint32 inverse(quint32 odd)
{
    quint32 x = odd;
    for (int i = 0; i < 5; ++i)
        x *= 2 - odd * x;
    return x;
}

struct Family
{
    QString name;
    QVector<int> ids;
};

QVector<Family> families(int count)
{
    QVector<Family> result(4);
    result[0].name = QStringLiteral("ids in a row");
    result[1].name = QStringLiteral("ids chosen against a fixed multiplier");
    result[2].name = QStringLiteral("ids spaced by 2^12");
    result[3].name = QStringLiteral("ids spaced by 2^20 (wrapping)");
    // The old table's slot was bits 7 and up of id * 0x9E3779B1: ids whose
    // products differ only in bits 0-9 and 25-31 fall into 8 slots of any
    // table of up to 2^18 slots.
    const quint32 back = inverse(0x9E3779B1u);
    for (int i = 0; i < count; ++i) {
        const quint32 product = (quint32(i) >> 10) << 25 | (quint32(i) & 1023);
        result[0].ids << i + 1;
        result[1].ids << int(product * back);
        result[2].ids << (i + 1) * 4096;
        result[3].ids << int(quint32(i + 1) << 20 | quint32(i >> 12));
    }
    return result;
}

job *fakeJob(int i)
{
    // The table never reads a job: any pointer but null will do.
    return reinterpret_cast<job *>(quintptr(16) * quintptr(i + 1));
}

double timeIndex(const QVector<int> &ids)
{
    const double start = benchNow();
    JobIdIndex index;
    for (int i = 0; i < ids.size(); ++i)
        index.insert(ids.at(i), fakeJob(i));
    int found = 0;
    for (int id : ids)
        found += index.contains(id);
    for (int id : ids)
        index.remove(id);
    const double seconds = benchNow() - start;
    return found == ids.size() && index.size() == 0 ? seconds : -1;
}

double timeQueue(const QVector<int> &ids)
{
    // The jobs made first: only the model's part is timed.
    QVector<job *> jobs;
    jobs.reserve(ids.size());
    for (int id : ids) {
        job *item = new job(id);
        item->setParentId(0);
        jobs << item;
    }
    jobsBaseModel model;
    const double start = benchNow();
    model.reserveIncoming(ids.size());
    for (job *item : qAsConst(jobs))
        model.storeIncoming(item);
    model.buildFromIncoming();
    int found = 0;
    for (int id : ids)
        found += model.hasJob(id);
    const double seconds = benchNow() - start;
    return found == ids.size() ? seconds : -1;
}

double median(QVector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchReport report(QStringLiteral("jobindex"), argc, argv);
    const int count = report.isSmall() ? 10000 : 100000;
    const int rounds = report.repeats(5);
    const QVector<Family> all = families(count);
    QVector<QVector<double>> index(all.size());
    QVector<QVector<double>> queue(all.size());
    for (int round = 0; round < rounds; ++round) {
        for (int at = 0; at < all.size(); ++at) {
            // Each round starts from another family.
            const int which = (at + round) % all.size();
            index[which] << timeIndex(all.at(which).ids);
            queue[which] << timeQueue(all.at(which).ids);
        }
    }
    for (int which = 0; which < all.size(); ++which) {
        report.note(QStringLiteral("%1: table %2 s, queue %3 s (median of %4)")
                        .arg(all.at(which).name, -40)
                        .arg(median(index.at(which)), 0, 'f', 3)
                        .arg(median(queue.at(which)), 0, 'f', 3)
                        .arg(rounds));
    }
    const double rowTable = median(index.at(0));
    const double rowQueue = median(queue.at(0));
    for (int which = 1; which < all.size(); ++which) {
        const QString ids = QStringLiteral(" (%1 %2)").arg(count).arg(all.at(which).name);
        report.atMost(QStringLiteral("table: chosen ids / ids in a row") + ids, median(index.at(which)) / rowTable,
                      RatioLimit, QString());
        report.atMost(QStringLiteral("queue stored and built: chosen ids / ids in a row") + ids,
                      median(queue.at(which)) / rowQueue, RatioLimit, QString());
    }
    return report.finish();
}
