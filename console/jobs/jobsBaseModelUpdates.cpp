// The jobs model's side of the dispatcher's queue messages: the incoming
// map, placing, changing, moving and removing jobs, and building the tree
// at the end of a download.
#include "jobsBaseModel.h"

#include "job.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcJobsModel, "rovane.jobs.model")

namespace {

// Parent ids below 1 all name the root of the queue.
int folderIdOf(int parentId)
{
    return parentId < 1 ? 0 : parentId;
}

} // namespace

// ---- incoming map --------------------------------------------------------

void jobsBaseModel::storeIncoming(job *item)
{
    if (!item)
        return;
    item->setParent(nullptr);
    // Remembered while the record is fresh in the cache; the first live
    // update then needs none of its texts.
    item->rememberVariableFields(item->variableFieldsDigest());
    const int id = item->getJobId();
    auto it = m_incoming.find(id);
    if (it != m_incoming.end()) {
        if (it->second != item)
            it->second->Release();
        it->second = item;
    } else {
        m_incoming.emplace(id, item);
    }
}

void jobsBaseModel::dropIncoming(int id)
{
    auto it = m_incoming.find(id);
    if (it == m_incoming.end())
        return;
    job *item = it->second;
    m_incoming.erase(it);
    item->Release();
}

void jobsBaseModel::replaceIncoming(job *item)
{
    if (!item)
        return;
    auto it = m_incoming.find(item->getJobId());
    if (it == m_incoming.end()) {
        item->Release();
        return;
    }
    item->setParent(nullptr);
    item->rememberVariableFields(item->variableFieldsDigest());
    if (it->second != item)
        it->second->Release();
    it->second = item;
}

void jobsBaseModel::clearIncoming()
{
    std::map<int, job *> pending;
    pending.swap(m_incoming);
    for (auto &entry : pending)
        entry.second->Release();
}

job *jobsBaseModel::findIncoming(int id) const
{
    auto it = m_incoming.find(id);
    return it == m_incoming.end() ? nullptr : it->second;
}

// ---- tree ----------------------------------------------------------------

void jobsBaseModel::placeJob(job *item, job *folder)
{
    // Changes held back go first: a sorting view finds the new row's place
    // among the others by the values it was told.
    flushPendingChanges();
    QVector<job *> &list = listOf(folder);
    const int row = list.size();
    beginInsertRows(indexFor(folder), row, row);
    if (folder) {
        folder->appendChild(item);
    } else {
        item->m_parent = nullptr;
        item->m_row = row;
        m_rootJobs.append(item);
    }
    endInsertRows();
    if (folder)
        markAggregateChain(folder, folder->refreshContribution());
}

void jobsBaseModel::takeJob(job *item)
{
    job *folder = item->m_parent;
    const int row = item->m_row;
    Q_ASSERT(row >= 0 && listOf(folder).value(row) == item);
    beginRemoveRows(indexFor(folder), row, row);
    if (folder) {
        folder->removeChildAt(row);
    } else {
        m_rootJobs.remove(row);
        for (int i = row; i < m_rootJobs.size(); ++i)
            m_rootJobs.at(i)->m_row = i;
        item->m_row = -1;
    }
    endRemoveRows();
    if (folder)
        markAggregateChain(folder, folder->refreshContribution());
}

bool jobsBaseModel::isInSubtree(const job *candidate, const job *root) const
{
    for (const job *walk = candidate; walk; walk = walk->m_parent) {
        if (walk == root)
            return true;
    }
    return false;
}

bool jobsBaseModel::addJob(job *item)
{
    if (!item)
        return false;
    item->setParent(nullptr);
    if (m_transferRunning) {
        // The tree is rebuilt from incoming when the download ends; a job
        // placed in the tree now would be lost then.
        storeIncoming(item);
        return true;
    }
    const int id = item->getJobId();
    if (job *held = findJob(id)) {
        qCWarning(lcJobsModel) << "job" << id << "added while already held; applied as a change";
        const bool applied = applyUpdate(held, item);
        item->Release();
        return applied;
    }
    job *folder = nullptr;
    if (item->getParentId() >= 1) {
        folder = findJob(item->getParentId());
        if (!folder) {
            qCWarning(lcJobsModel) << "job" << id << "added under folder" << item->getParentId()
                                   << "which is not held; dropped";
            item->Release();
            return false;
        }
    }
    countJob(item);
    item->rememberVariableFields(item->variableFieldsDigest());
    m_jobsById.insert(id, item);
    placeJob(item, folder);
    enterNames(item);
    return true;
}

bool jobsBaseModel::updateJob(job *update)
{
    if (!update)
        return false;
    update->setParent(nullptr);
    if (m_transferRunning) {
        replaceIncoming(update);
        return true;
    }
    job *held = findJob(update->getJobId());
    if (!held) {
        update->Release();
        return false;
    }
    const bool applied = applyUpdate(held, update);
    update->Release();
    return applied;
}

bool jobsBaseModel::applyUpdate(job *held, job *update)
{
    const int id = held->getJobId();
    const int oldParentId = held->getParentId();
    quint64 columns = 0;
    // The texts and attributes are read only when their digest says they
    // changed: they lie in allocations of their own, which a held job
    // seldom has in the cache.
    const quint64 digest = update->variableFieldsDigest();
    if (held->variableFieldsUnchanged(digest) &&
        held->record().jobType == update->record().jobType) {
        columns = changedScalarColumns(held, update);
        held->takeScalarFields(update);
    } else {
        if (held->record().owner != update->record().owner) {
            removeOwner(QString::fromUtf8(held->getOwner()));
            addOwner(QString::fromUtf8(update->getOwner()));
        }
        if (held->record().department != update->record().department) {
            removeDepartment(QString::fromUtf8(held->getDepartment()));
            addDepartment(QString::fromUtf8(update->getDepartment()));
        }
        if (held->record().project != update->record().project) {
            removeGroup(QString::fromUtf8(held->getProject()));
            addGroup(QString::fromUtf8(update->getProject()));
        }
        columns = changedColumns(held, update);
        held->takeRecord(update);
        held->rememberVariableFields(digest);
    }
    held->setJobId(id);
    refileJob(held);

    // The row follows the record: a changed parent id moves it, or, when
    // the new folder cannot take it, the record keeps the parent it has.
    const int wantedParentId = held->getParentId();
    if (folderIdOf(wantedParentId) != folderIdOf(oldParentId)) {
        held->setParentId(oldParentId);
        relocate(held, wantedParentId, "change");
    }

    markChanged(held, columns);
    if (job *top = held->refreshContribution())
        markAggregateChain(held->m_parent, top);
    // A search finds folders by the names and notes of the jobs inside, so
    // the folders above a renamed job are looked at again.
    constexpr quint64 searchedColumns = (quint64(1) << 0) | (quint64(1) << 33);
    if (columns & searchedColumns) {
        for (job *folder = held->m_parent; folder; folder = folder->m_parent)
            markChanged(folder, quint64(1) << 33);
    }
    emit jobUpdated(id);
    return true;
}

bool jobsBaseModel::relocate(job *item, int newParentId, const char *context)
{
    const int id = item->getJobId();
    job *target = nullptr;
    if (newParentId >= 1) {
        target = findJob(newParentId);
        if (!target) {
            qCWarning(lcJobsModel) << context << "of job" << id << "into folder" << newParentId
                                   << "which is not held; refused";
            return false;
        }
        if (isInSubtree(target, item)) {
            qCWarning(lcJobsModel) << context << "of job" << id << "into its own subtree ("
                                   << newParentId << "); refused";
            return false;
        }
    }
    job *source = item->m_parent;
    if (source == target) {
        item->setParentId(newParentId);
        markChanged(item, (quint64(1) << 6) | (quint64(1) << 7) | (quint64(1) << 10));
        return true;
    }
    // Taken out and put back as two changes rather than one move: a sorting
    // proxy takes a move as a change of its whole layout and maps every
    // level again, while a removal and an insertion stay local.
    takeJob(item);
    placeJob(item, target);
    item->setParentId(newParentId);
    markChanged(item, (quint64(1) << 6) | (quint64(1) << 7) | (quint64(1) << 10));
    return true;
}

bool jobsBaseModel::moveJob(int id, int oldParentId, int newParentId)
{
    if (job *pending = findIncoming(id)) {
        if (pending->getParentId() == oldParentId) {
            pending->setParentId(newParentId);
            return true;
        }
    }
    job *held = findJob(id);
    if (!held)
        return false;
    if (folderIdOf(held->getParentId()) != folderIdOf(oldParentId)) {
        qCWarning(lcJobsModel) << "move of job" << id << "from folder" << oldParentId
                               << "ignored: it is held in folder" << held->getParentId();
        return false;
    }
    return relocate(held, newParentId, "move");
}

void jobsBaseModel::removeJobs(const QList<int> &ids)
{
    for (int id : ids)
        removeJob(id);
}

void jobsBaseModel::removeJob(int id)
{
    if (m_transferRunning) {
        dropIncoming(id);
        return;
    }
    job *item = findJob(id);
    if (!item)
        return;

    // One row removal takes the whole subtree out of the views.
    takeJob(item);

    // Everything below, children before their folder, in row order.
    QVector<job *> order;
    QVector<QPair<job *, int>> stack{qMakePair(item, 0)};
    while (!stack.isEmpty()) {
        const int top = stack.size() - 1;
        job *folder = stack.at(top).first;
        const int next = stack.at(top).second;
        if (next < folder->m_children.size()) {
            stack[top].second = next + 1;
            stack.append(qMakePair(folder->m_children.at(next), 0));
        } else {
            order.append(folder);
            stack.removeLast();
        }
    }

    for (job *gone : qAsConst(order)) {
        uncountJob(gone);
        leaveNames(gone);
        m_jobsById.remove(gone->getJobId());
        gone->m_pendingColumns = 0;
    }
    // Unlink first, so a job kept alive elsewhere (a script, a window)
    // holds no pointer into the released subtree.
    for (job *gone : qAsConst(order)) {
        gone->m_children.clear();
        gone->m_progressSum = 0;
        gone->m_workingSum = 0;
        gone->m_progressShare = 0;
        gone->m_workingShare = 0;
        gone->m_parent = nullptr;
        gone->m_row = -1;
    }
    for (job *gone : qAsConst(order)) {
        const int goneId = gone->getJobId();
        gone->Release();
        emit jobRemoved(goneId);
    }
}

namespace {

// Names as the records hold them, each once in the order first met, with
// how many jobs bear it: a whole queue shares a few hundred names at most.
class NameTally
{
public:
    void add(const QByteArray &name)
    {
        auto it = m_counts.find(name);
        if (it == m_counts.end()) {
            m_names.append(name);
            m_counts.insert(name, 1);
        } else {
            ++it.value();
        }
    }
    const QVector<QByteArray> &names() const { return m_names; }
    int count(const QByteArray &name) const { return m_counts.value(name); }

private:
    QVector<QByteArray> m_names;
    QHash<QByteArray, int> m_counts;
};

} // namespace

void jobsBaseModel::enterNamesOf(const QVector<job *> &jobs)
{
    NameTally owners;
    NameTally projects;
    NameTally departments;
    for (const job *item : jobs) {
        owners.add(item->getOwner());
        projects.add(item->getProject());
        departments.add(item->getDepartment());
    }
    for (const QByteArray &name : owners.names())
        addName(m_ownerCounts, QString::fromUtf8(name), this, &jobsBaseModel::newUser, owners.count(name));
    for (const QByteArray &name : projects.names())
        addName(m_groupCounts, QString::fromUtf8(name), this, &jobsBaseModel::newGroup, projects.count(name));
    for (const QByteArray &name : departments.names())
        addName(m_departmentCounts, QString::fromUtf8(name), this, &jobsBaseModel::newDepartment,
                departments.count(name));
}

void jobsBaseModel::buildFromIncoming()
{
    emit goingToDeleteAll();
    beginResetModel();

    QVector<job *> oldRoots;
    oldRoots.swap(m_rootJobs);
    dropPendingChanges();
    m_jobsById.clear();
    m_ownerCounts.clear();
    m_departmentCounts.clear();
    m_groupCounts.clear();
    for (QSet<int> &set : m_statusSets)
        set.clear();

    // Children by folder id, each list in ascending id order.
    QHash<int, QVector<job *>> byFolder;
    QVector<job *> order;
    order.reserve(int(m_incoming.size()));
    m_jobsById.reserve(int(m_incoming.size()));
    for (auto &entry : m_incoming) {
        job *item = entry.second;
        item->m_parent = nullptr;
        item->m_children.clear();
        item->m_row = -1;
        item->m_progressSum = item->m_workingSum = 0;
        item->m_progressShare = item->m_workingShare = 0;
        item->m_pendingColumns = 0;
        if (item->getParentId() < 1) {
            item->m_row = m_rootJobs.size();
            m_rootJobs.append(item);
            order.append(item);
        } else {
            byFolder[item->getParentId()].append(item);
        }
    }
    m_incoming.clear();

    // Parents before children, level by level.
    for (int i = 0; i < order.size(); ++i) {
        job *folder = order.at(i);
        auto it = byFolder.find(folder->getJobId());
        if (it == byFolder.end())
            continue;
        const QVector<job *> children = it.value();
        byFolder.erase(it);
        for (job *child : children) {
            child->m_parent = folder;
            child->m_row = folder->m_children.size();
            folder->m_children.append(child);
            order.append(child);
        }
    }

    for (job *item : qAsConst(order)) {
        m_jobsById.insert(item->getJobId(), item);
        countJob(item);
    }
    // Folder sums from the leaves up: every child comes after its folder.
    for (int i = order.size() - 1; i >= 0; --i) {
        job *item = order.at(i);
        item->m_progressShare = item->progressShare();
        item->m_workingShare = item->workingShare();
        if (job *folder = item->m_parent) {
            folder->m_progressSum += item->m_progressShare;
            folder->m_workingSum += item->m_workingShare;
        }
    }

    // Jobs whose folder never arrived (or whose parent ids loop).
    int orphans = 0;
    for (auto it = byFolder.begin(); it != byFolder.end(); ++it) {
        for (job *item : qAsConst(it.value())) {
            ++orphans;
            item->Release();
        }
    }
    if (orphans)
        qCWarning(lcJobsModel) << orphans << "jobs without a held folder dropped from the queue";

    m_transferRunning = false;
    endResetModel();
    enterNamesOf(order);
    for (job *item : qAsConst(oldRoots)) {
        item->m_row = -1;
        item->Release();
    }
    emit finishedDeletingAll();
}
