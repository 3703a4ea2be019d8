/*
 * Builds job records for the tests and checks a jobs model against values recomputed here. makeJob
 * names each new job after its id. checkModel walks the model's tree from its root rows using an
 * explicit stack. For each job it compares the model index, the id look-up, the parent link, and
 * the folder progress and working-node totals with a recount. At the end it compares the model's
 * counters with a fresh model that was fed every visited job through countJob.
 */
#include "JobsTestSupport.h"

#include <QSet>
#include <QTextStream>

#include <cmath>

job *makeJob(int id, int parentId, int type, int status)
{
    // The job is created with only its id; parent id, type and status are set after. The name "job
    // <id>" (id 7 gives "job 7") tells jobs apart in failure messages.
    job *item = new job(id);
    item->setParentId(parentId);
    item->setJobType(type);
    item->setStatus(status);
    item->setName(QByteArray("job ") + QByteArray::number(id));
    return item;
}

namespace {

// A folder counts each child's progress as a percentage and its working
// nodes as never below 0.
double expectedProgress(const job *item)
{
    // Type 0 is a leaf, so its expected progress is its own value. The qualified call reads the
    // value held in the RClientLib::RJob base directly.
    if (item->getJobType() == 0)
        return item->RClientLib::RJob::getProgress();
    // An empty folder counts as complete, 100, not 0.
    if (item->children().isEmpty())
        return 100.0;
    double sum = 0;
    for (const job *child : item->children()) {
        const double progress = expectedProgress(child);
        // A NaN or infinite child adds 0, and every other child is clamped to 0..100. Children at
        // 150 and -20 add 100 + 0.
        sum += std::isfinite(progress) ? qBound(0.0, progress, 100.0) : 0.0;
    }
    // The sum is divided by all children, including those that added 0. Children at 100, 50 and
    // NaN give 150 / 3 = 50.
    return sum == 0 ? 0.0 : sum / item->children().size();
}

int expectedWorking(const job *item)
{
    if (item->getJobType() == 0)
        return item->RClientLib::RJob::getWorkingNodes();
    // The sum is kept in 64 bits with negative children counted as 0. It is then capped at
    // INT_MAX, so many large children cannot overflow the int result.
    qint64 sum = 0;
    for (const job *child : item->children())
        sum += qMax(0, expectedWorking(child));
    return int(qMin<qint64>(sum, INT_MAX));
}

} // namespace

QString checkModel(const jobsBaseModel &model)
{
    QString problems;
    QTextStream out(&problems);
    QSet<int> seen;
    // Each pending entry pairs a job with the index the model should give it. The roots are seeded
    // from rootJobs in row order.
    QVector<QPair<const job *, QModelIndex>> pending;
    for (int row = 0; row < model.rowCount(); ++row)
        pending.append(qMakePair(model.rootJobs().at(row), model.index(row, 0)));

    // This model is used only for its counters. Each visited job goes through countJob, so its
    // tallies can be compared with the model's after the walk.
    jobsBaseModel recount;
    while (!pending.isEmpty()) {
        // Entries are taken from the back, so the walk is depth-first. The order does not matter,
        // since every check is per job.
        const auto entry = pending.takeLast();
        const job *item = entry.first;
        const QModelIndex index = entry.second;
        const int id = item->getJobId();
        // A job reached twice sits under two parents or appears twice in a row list.
        if (seen.contains(id))
            out << "job " << id << " held twice; ";
        seen.insert(id);
        if (jobsBaseModel::jobAt(index) != item)
            out << "index of job " << id << " points elsewhere; ";
        if (model.findJob(id) != item)
            out << "look-up of job " << id << " differs; ";
        if (model.indexOfJob(id) != index)
            out << "indexOfJob " << id << " differs; ";
        const job *parent = item->parentJob();
        const int parentId = item->getParentId();
        // With a parent, the recorded parent id must equal that parent's id. Without one, the
        // recorded id must be below 1, so a root may carry 0 or a negative parent id.
        if (parent ? parent->getJobId() != parentId : parentId >= 1)
            out << "job " << id << " has parent id " << parentId << " but sits under "
                << (parent ? parent->getJobId() : 0) << "; ";
        // Compared within 1e-6 rather than exactly, since floating-point averages may differ in
        // their last bits.
        if (std::abs(item->getProgress() - expectedProgress(item)) > 1e-6)
            out << "progress of " << id << " is " << item->getProgress() << " not "
                << expectedProgress(item) << "; ";
        if (item->getWorkingNodes() != expectedWorking(item))
            out << "working nodes of " << id << " wrong; ";
        recount.countJob(item);
        // The model's row count under this index must match the job's own child list.
        if (model.rowCount(index) != item->children().size())
            out << "row count of " << id << " wrong; ";
        for (int row = 0; row < item->children().size(); ++row)
            pending.append(qMakePair(item->children().at(row), model.index(row, 0, index)));
    }
    // Given no duplicates, a job that is in the look-up but not reachable in the tree shows up
    // here as a count mismatch.
    if (seen.size() != model.jobCount())
        out << "look-up holds " << model.jobCount() << " jobs, tree " << seen.size() << "; ";
    // Every counter kind, from 0 up to CounterCount, is compared against the recount.
    for (int which = 0; which < jobsBaseModel::CounterCount; ++which) {
        const auto counter = jobsBaseModel::Counter(which);
        if (recount.counter(counter) != model.counter(counter))
            out << "counter " << which << " is " << model.counter(counter) << " not "
                << recount.counter(counter) << "; ";
    }
    // Empty means every check held. Each problem found adds one clause ending in "; ".
    return problems;
}
