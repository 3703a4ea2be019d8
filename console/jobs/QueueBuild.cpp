#include "QueueBuild.h"

#include "job.h"
#include "jobsBaseModel.h"

#include <rframework/Pacer.h>

#include <algorithm>
#include <utility>

static_assert(QueueBuild::SetCount == jobsBaseModel::CounterCount,
              "one status set per counter of the queue bar");

namespace {
// Jobs handled between two looks at the clock.
constexpr int ClockStride = 256;
} // namespace

QueueBuild::QueueBuild(JobIdIndex &&incoming) : m_ids(std::exchange(incoming, JobIdIndex()))
{
    // Only reserved here: the download's last turn takes no fresh pages.
    const int count = m_ids.size();
    m_pending.reserve(size_t(count));
    m_order.reserve(count);
}

QueueBuild::~QueueBuild()
{
    // Until the jobs are in id order, the index alone holds them all.
    if (m_phase == Phase::Gather || m_phase == Phase::IdOrder) {
        for (job *item : m_ids)
            item->Release();
        return;
    }
    // Then each job is in one place only: not yet sorted, waiting for its
    // folder, or in the tree under a root.
    for (size_t at = size_t(m_pendingCursor); at < m_pending.size(); ++at)
        m_pending.at(at).second->Release();
    for (const QVector<job *> &children : qAsConst(m_byFolder)) {
        for (job *item : children)
            item->Release();
    }
    for (job *item : qAsConst(m_roots))
        item->Release();
}

QVector<job *> QueueBuild::takeJobs()
{
    QVector<job *> jobs;
    if (m_phase == Phase::Gather || m_phase == Phase::IdOrder) {
        for (job *item : m_ids)
            jobs.append(item);
    } else {
        for (size_t at = size_t(m_pendingCursor); at < m_pending.size(); ++at)
            jobs.append(m_pending.at(at).second);
        for (const QVector<job *> &children : qAsConst(m_byFolder))
            jobs += children;
        jobs += m_roots;
    }
    m_ids = JobIdIndex();
    m_pending.clear();
    m_byFolder.clear();
    m_roots.clear();
    m_phase = Phase::Done;
    return jobs;
}

void QueueBuild::NameTally::add(const QByteArray &name)
{
    auto it = m_counts.find(name);
    if (it == m_counts.end()) {
        m_names.append(name);
        m_counts.insert(name, 1);
    } else {
        ++it.value();
    }
}

bool QueueBuild::run(const RFramework::PaceSlice &slice, int items)
{
    int handled = 0;
    while (m_phase != Phase::Done) {
        if (items >= 0 && handled >= items)
            return false;
        if (handled % ClockStride == ClockStride - 1 && slice.expired())
            return false;
        ++handled;
        switch (m_phase) {
        case Phase::Gather:
            gatherSome();
            break;
        case Phase::IdOrder:
            orderIds();
            break;
        case Phase::Sort:
            sortOne();
            break;
        case Phase::Link:
            linkOne();
            break;
        case Phase::Index:
            indexOne();
            break;
        case Phase::Sum:
            sumOne();
            break;
        case Phase::Orphans:
            releaseOrphans();
            break;
        case Phase::Names:
            nameOne();
            break;
        case Phase::Order:
            orderOne();
            break;
        case Phase::Done:
            break;
        }
    }
    return true;
}

// A slot of the id index at a time.
void QueueBuild::gatherSome()
{
    if (m_pendingCursor >= m_ids.slotCount()) {
        m_pendingCursor = 0;
        m_phase = Phase::IdOrder;
        return;
    }
    const int slot = m_pendingCursor++;
    if (job *item = m_ids.jobAt(slot))
        m_pending.emplace_back(m_ids.idAt(slot), item);
}

void QueueBuild::orderIds()
{
    std::sort(m_pending.begin(), m_pending.end(),
              [](const std::pair<int, job *> &a, const std::pair<int, job *> &b) { return a.first < b.first; });
    m_phase = Phase::Sort;
}

// Walks the received jobs in ascending id order: roots take their rows,
// the others wait under their folder's id.
void QueueBuild::sortOne()
{
    if (size_t(m_pendingCursor) >= m_pending.size()) {
        m_pending = std::vector<std::pair<int, job *>>();
        m_pendingCursor = 0;
        m_phase = Phase::Link;
        m_cursor = 0;
        return;
    }
    job *item = m_pending.at(size_t(m_pendingCursor++)).second;
    item->m_parent = nullptr;
    item->m_children.clear();
    item->m_row = -1;
    item->m_progressSum = item->m_workingSum = 0;
    item->m_progressShare = item->m_workingShare = 0;
    item->m_pendingColumns = 0;
    if (item->getParentId() < 1) {
        item->m_row = m_roots.size();
        m_roots.append(item);
        m_order.append(item);
    } else {
        m_byFolder[item->getParentId()].append(item);
    }
}

// Parents before children, level by level: the list grows behind the
// cursor as folders take their children.
void QueueBuild::linkOne()
{
    if (m_cursor >= m_order.size()) {
        m_phase = Phase::Index;
        m_cursor = 0;
        return;
    }
    job *folder = m_order.at(m_cursor++);
    auto it = m_byFolder.find(folder->getJobId());
    if (it == m_byFolder.end())
        return;
    const QVector<job *> children = it.value();
    m_byFolder.erase(it);
    folder->m_children.reserve(children.size());
    for (job *child : children) {
        child->m_parent = folder;
        child->m_row = folder->m_children.size();
        folder->m_children.append(child);
        m_order.append(child);
    }
}

void QueueBuild::indexOne()
{
    if (m_cursor >= m_order.size()) {
        m_phase = Phase::Sum;
        m_cursor = m_order.size() - 1;
        return;
    }
    job *item = m_order.at(m_cursor++);
    const int id = item->getJobId();
    const quint16 sets = jobsBaseModel::statusSetsOf(item);
    for (int counter = 0; counter < SetCount; ++counter) {
        if (sets & (1u << counter))
            m_sets[counter].insert(id);
    }
    item->m_countedIn = sets;
    m_owners.add(item->record().owner);
    m_projects.add(item->record().project);
    m_departments.add(item->record().department);
}

// Folder sums from the leaves up: every child comes after its folder.
void QueueBuild::sumOne()
{
    if (m_cursor < 0) {
        m_phase = Phase::Orphans;
        return;
    }
    job *item = m_order.at(m_cursor--);
    item->m_progressShare = item->progressShare();
    item->m_workingShare = item->workingShare();
    if (job *folder = item->m_parent) {
        folder->m_progressSum += item->m_progressShare;
        folder->m_workingSum += item->m_workingShare;
    }
}

// Jobs whose folder never arrived (or whose parent ids loop).
void QueueBuild::releaseOrphans()
{
    for (const QVector<job *> &children : qAsConst(m_byFolder)) {
        for (job *item : children) {
            ++m_orphans;
            m_ids.remove(item->getJobId());
            item->Release();
        }
    }
    m_byFolder.clear();
    m_phase = Phase::Names;
    m_cursor = 0;
    m_rootNames.resize(m_roots.size());
    m_foldedRootNames.resize(m_roots.size());
}

// Each root's name read and folded once, a job at a time like the phases
// before; the sort then only compares.
void QueueBuild::nameOne()
{
    if (m_cursor >= m_roots.size()) {
        m_rootSorting.reset(new JobNameOrder::Sorting(std::exchange(m_rootNames, QVector<QString>()),
                                                      std::exchange(m_foldedRootNames, QVector<QString>())));
        m_phase = Phase::Order;
        return;
    }
    const QString name = QString::fromUtf8(m_roots.at(m_cursor)->getName());
    m_foldedRootNames[m_cursor] = name.toCaseFolded();
    m_rootNames[m_cursor] = name;
    ++m_cursor;
}

// A row of the name order at a time, like the phases before: a level of a
// hundred thousand names takes tens of milliseconds to sort.
void QueueBuild::orderOne()
{
    if (!m_rootSorting->step())
        return;
    m_rootOrder = m_rootSorting->takeRows();
    m_rootSorting.reset();
    m_phase = Phase::Done;
}

QVector<int> QueueBuild::takeRootOrder()
{
    return std::exchange(m_rootOrder, QVector<int>());
}

QVector<job *> QueueBuild::takeRoots()
{
    return std::exchange(m_roots, QVector<job *>());
}

JobIdIndex QueueBuild::takeIds()
{
    return std::exchange(m_ids, JobIdIndex());
}

QSet<int> QueueBuild::takeSet(int counter)
{
    return std::exchange(m_sets[counter], QSet<int>());
}
