// The jobs model's side of the dispatcher's queue messages: the incoming
// map, placing, changing, moving and removing jobs, and building the tree
// at the end of a download.
#include "jobsBaseModel.h"

#include "QueueBuild.h"
#include "QueueTeardown.h"
#include "job.h"

#include <rframework/Pacer.h>

#include <QDateTime>
#include <QLoggingCategory>

#include <cstdlib>
#include <utility>

Q_LOGGING_CATEGORY(lcJobsModel, "rovane.jobs.model")

namespace {

// Parent ids below 1 all name the root of the queue.
int folderIdOf(int parentId)
{
    return parentId < 1 ? 0 : parentId;
}

// Asks the heap for a block too large to be served from its lists of small
// freed blocks, and gives it back. The allocator merges the small blocks
// freed since (a slice's releases) when such a block is asked for: this
// way a slice at a time, where otherwise the first large block after a
// teardown (a paint, once the queue is gone) merged all the blocks of a
// whole farm's jobs in one turn, 35 ms at 112,500 jobs and several times
// that on a loaded machine.
void mergeFreedBlocks()
{
    constexpr size_t LargeBlockBytes = 4096;
    static void *volatile kept = nullptr;
    kept = std::malloc(LargeBlockBytes);
    std::free(kept);
    kept = nullptr;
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
    job *held = m_incoming.value(id);
    if (held && held != item)
        held->Release();
    m_incoming.insert(id, item);
}

void jobsBaseModel::dropIncoming(int id)
{
    job *item = m_incoming.value(id);
    if (!item)
        return;
    m_incoming.remove(id);
    item->Release();
}

void jobsBaseModel::replaceIncoming(job *item)
{
    if (!item)
        return;
    job *held = m_incoming.value(item->getJobId());
    if (!held) {
        item->Release();
        return;
    }
    item->setParent(nullptr);
    item->rememberVariableFields(item->variableFieldsDigest());
    if (held != item)
        held->Release();
    m_incoming.insert(item->getJobId(), item);
}

void jobsBaseModel::clearIncoming()
{
    settle();
    const JobIdIndex pending = std::exchange(m_incoming, JobIdIndex());
    for (job *item : pending)
        item->Release();
}

job *jobsBaseModel::findIncoming(int id) const
{
    return m_incoming.value(id);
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
    // The job's own rows may be another folder's of the same id.
    m_nameOrder.forget(item->getJobId());
    m_nameOrder.inserted(levelId(folder), list, row);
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
    m_nameOrder.removed(levelId(folder), row);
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

// ---- the mode and its rules ----------------------------------------------

const jobsBaseModel::ModeRule &jobsBaseModel::ruleOf(Mode mode)
{
    // Awaiting and Receiving send live changes to the incoming map: the
    // tree is rebuilt from it when the download ends, and a change placed
    // in the tree now would be lost then.
    static const ModeRule live{Route::Tree, false, false, false};
    static const ModeRule awaiting{Route::Incoming, true, false, true};
    static const ModeRule receiving{Route::Incoming, false, true, true};
    static const ModeRule building{Route::Held, false, false, true};
    // No download runs while the old tree goes; one asked for starts once
    // it has gone, from the cache it left.
    static const ModeRule tearingDown{Route::Held, false, false, false};
    switch (mode) {
    case Mode::Live:
        break;
    case Mode::Awaiting:
        return awaiting;
    case Mode::Receiving:
        return receiving;
    case Mode::Building:
        return building;
    case Mode::TearingDown:
    case Mode::TearingDownAwaiting:
        return tearingDown;
    }
    return live;
}

const char *jobsBaseModel::modeName(Mode mode)
{
    switch (mode) {
    case Mode::Live:
        break;
    case Mode::Awaiting:
        return "a download asked for, not begun";
    case Mode::Receiving:
        return "a download under way";
    case Mode::Building:
        return "the downloaded queue being built";
    case Mode::TearingDown:
    case Mode::TearingDownAwaiting:
        return "the queue of the last link being released";
    }
    return "no download asked for";
}

bool jobsBaseModel::isTransferRunning() const
{
    return ruleOf(m_mode).transfer;
}

bool jobsBaseModel::admit(const Change &change)
{
    switch (ruleOf(m_mode).changes) {
    case Route::Held:
        m_heldChanges.append(change);
        return true;
    case Route::Incoming:
        return applyToIncoming(change);
    case Route::Tree:
        break;
    }
    return applyToTree(change);
}

bool jobsBaseModel::applyToTree(const Change &change)
{
    switch (change.kind) {
    case Change::Add:
        return addToTree(change.item);
    case Change::Update:
        return updateInTree(change.item);
    case Change::Remove:
        removeFromTree(change.id);
        return true;
    case Change::Move:
        break;
    }
    return moveInTree(change.id, change.oldParentId, change.newParentId);
}

bool jobsBaseModel::applyToIncoming(const Change &change)
{
    switch (change.kind) {
    case Change::Add:
        storeIncoming(change.item);
        return true;
    case Change::Update:
        replaceIncoming(change.item);
        return true;
    case Change::Remove:
        dropIncoming(change.id);
        return true;
    case Change::Move:
        break;
    }
    // A job not received yet moves in the tree shown until the download's
    // end replaces it.
    return moveInTree(change.id, change.oldParentId, change.newParentId);
}

bool jobsBaseModel::addJob(job *item)
{
    if (!item)
        return false;
    item->setParent(nullptr);
    return admit({Change::Add, item, item->getJobId(), 0, 0});
}

bool jobsBaseModel::updateJob(job *update)
{
    if (!update)
        return false;
    update->setParent(nullptr);
    return admit({Change::Update, update, update->getJobId(), 0, 0});
}

bool jobsBaseModel::moveJob(int id, int oldParentId, int newParentId)
{
    return admit({Change::Move, nullptr, id, oldParentId, newParentId});
}

void jobsBaseModel::removeJobs(const QList<int> &ids)
{
    for (int id : ids)
        removeJob(id);
}

void jobsBaseModel::removeJob(int id)
{
    admit({Change::Remove, nullptr, id, 0, 0});
}

// ---- the tree's side of the changes ---------------------------------------

bool jobsBaseModel::addToTree(job *item)
{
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

bool jobsBaseModel::updateInTree(job *update)
{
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

    if (columns & 1)
        m_nameOrder.renamed(levelId(held->m_parent), listOf(held->m_parent), held->m_row);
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

bool jobsBaseModel::moveInTree(int id, int oldParentId, int newParentId)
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

void jobsBaseModel::removeFromTree(int id)
{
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
        m_nameOrder.forget(gone->getJobId());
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

void jobsBaseModel::enterNamesOf(const QueueBuild &build)
{
    for (const QByteArray &name : build.owners().names())
        addName(m_ownerCounts, QString::fromUtf8(name), this, &jobsBaseModel::newUser,
                build.owners().count(name));
    for (const QByteArray &name : build.projects().names())
        addName(m_groupCounts, QString::fromUtf8(name), this, &jobsBaseModel::newGroup,
                build.projects().count(name));
    for (const QByteArray &name : build.departments().names())
        addName(m_departmentCounts, QString::fromUtf8(name), this, &jobsBaseModel::newDepartment,
                build.departments().count(name));
}

void jobsBaseModel::setTransferRunning(bool running)
{
    // A teardown goes on: the download waits for its end.
    if (m_teardown) {
        m_mode = running ? Mode::TearingDownAwaiting : Mode::TearingDown;
        return;
    }
    // A build under way ends the transfer it belongs to.
    finishBuild();
    if (!running)
        m_mode = Mode::Live;
    else if (m_mode == Mode::Live)
        m_mode = Mode::Awaiting;
}

bool jobsBaseModel::beginReceiving()
{
    if (!ruleOf(m_mode).begins)
        return false;
    m_mode = Mode::Receiving;
    return true;
}

bool jobsBaseModel::endReceiving(std::function<void()> whenBuilt)
{
    if (!ruleOf(m_mode).receives)
        return false;
    buildInSlices(std::move(whenBuilt));
    return true;
}

void jobsBaseModel::reserveIncoming(int jobs)
{
    // A peer's count: beyond this the map grows as the jobs come.
    constexpr int MostReserved = 1 << 20;
    m_incoming.reserve(qBound(0, jobs, MostReserved));
}

void jobsBaseModel::startBuild()
{
    settle();
    m_build.reset(new QueueBuild(std::move(m_incoming)));
    m_mode = Mode::Building;
}

void jobsBaseModel::buildFromIncoming()
{
    startBuild();
    finishBuild();
}

void jobsBaseModel::buildInSlices(std::function<void()> whenBuilt)
{
    startBuild();
    m_whenBuilt = std::move(whenBuilt);
    m_slices.schedule();
}

bool jobsBaseModel::runSlice(const RFramework::PaceSlice &slice)
{
    const bool settled = runSliceSteps(slice);
    mergeFreedBlocks();
    return settled;
}

bool jobsBaseModel::runSliceSteps(const RFramework::PaceSlice &slice)
{
    const int items = m_buildSliceJobs > 0 ? m_buildSliceJobs : -1;
    if (m_build) {
        if (!m_build->run(slice, items))
            return false;
        takeBuild();
    }
    if (m_teardown) {
        // The cache file on its way to the disk schedules the slices again.
        if (!m_teardown->run(slice, items))
            return m_teardown->isWaiting();
        takeTeardown();
    }
    // A folder goes with all it holds.
    while (!m_retired.isEmpty() && !slice.expired())
        m_retired.takeLast()->Release();
    emptyRetiredSets(slice);
    return isSettled();
}

void jobsBaseModel::emptyRetiredSets(const RFramework::PaceSlice &slice)
{
    constexpr int ClockStride = 1024;
    while (!m_retiredSets.isEmpty() && !slice.expired()) {
        QSet<int> &set = m_retiredSets.last();
        // An erase never rehashes, so the walk goes on from where it is.
        auto it = set.begin();
        while (it != set.end()) {
            for (int n = 0; n < ClockStride && it != set.end(); ++n)
                it = set.erase(it);
            if (slice.expired())
                return;
        }
        m_retiredSets.removeLast();
    }
}

void jobsBaseModel::settle()
{
    finishBuild();
    finishTeardown();
}

void jobsBaseModel::tearDown(Keep keep, const QString &path, const QString &dispatcherAddress,
                             const QString &userName)
{
    if (m_teardown) {
        // What the running teardown keeps is the incoming map to keep; the
        // changes of the link that ended come again as changes since the
        // cache.
        if (keep == Keep::Incoming) {
            m_mode = Mode::TearingDown;
            releaseHeldChanges();
            return;
        }
        finishTeardown();
    }
    QVector<job *> dropped;
    if (m_build) {
        if (keep == Keep::Nothing)
            dropped = std::exchange(m_build, nullptr)->takeJobs();
        else
            finishBuild();
    }
    // The tree leaves the views in one reset; nothing refers to it after.
    beginResetModel();
    QVector<job *> tree = std::exchange(m_rootJobs, QVector<job *>());
    m_nameOrder.clear();
    dropPendingChanges();
    m_jobsById.clear();
    m_ownerCounts.clear();
    m_departmentCounts.clear();
    m_groupCounts.clear();
    for (QSet<int> &set : m_statusSets) {
        if (!set.isEmpty())
            m_retiredSets.append(std::exchange(set, QSet<int>()));
    }
    endResetModel();
    if (keep != Keep::Incoming) {
        for (job *item : m_incoming)
            dropped.append(item);
        m_incoming = JobIdIndex();
    }
    releaseHeldChanges();
    QueueTeardown::Cache cache;
    if (keep == Keep::Cache) {
        // Stamped one second back: the dispatcher sends what changed after
        // the stamp, and a change later within this same second must still
        // count.
        cache = {path, dispatcherAddress, userName, QDateTime::currentSecsSinceEpoch() - 1};
    }
    m_teardown.reset(new QueueTeardown(std::move(tree), std::move(dropped), keep == Keep::Cache ? &cache : nullptr,
                                       this, [this]() { m_slices.schedule(); }));
    m_mode = Mode::TearingDown;
    m_slices.schedule();
}

void jobsBaseModel::afterTeardown(std::function<void()> step)
{
    if (!m_teardown) {
        step();
        return;
    }
    m_afterTeardown.append(std::move(step));
}

void jobsBaseModel::finishTeardown()
{
    if (!m_teardown)
        return;
    m_teardown->run(RFramework::PaceSlice::unbounded());
    takeTeardown();
}

// The copies become the jobs the next link starts from; the changes held
// meanwhile follow in the mode the teardown leaves.
void jobsBaseModel::takeTeardown()
{
    const std::unique_ptr<QueueTeardown> teardown = std::move(m_teardown);
    if (teardown->hasCache()) {
        const QueueTeardown::Cache &cache = teardown->cache();
        if (teardown->cacheWritten()) {
            m_lastUpdateTime = cache.stamp;
            m_cacheAddress = cache.address;
            m_cacheUser = cache.user;
        } else {
            // The copies are this link's queue, the address and stamp an
            // older cache's: together they would pass for that dispatcher's
            // queue at that time.
            m_lastUpdateTime = 0;
            m_cacheAddress.clear();
            m_cacheUser.clear();
            qCWarning(lcJobsModel) << "queue cache" << cache.path << "not written:" << teardown->cacheError();
        }
        m_incoming = teardown->takeCopies();
    }
    m_mode = m_mode == Mode::TearingDownAwaiting ? Mode::Awaiting : Mode::Live;
    applyHeldChanges();
    const QVector<std::function<void()>> steps = std::exchange(m_afterTeardown, {});
    for (const std::function<void()> &step : steps)
        step();
}

void jobsBaseModel::finishBuild()
{
    if (!m_build)
        return;
    m_build->run(RFramework::PaceSlice::unbounded());
    takeBuild();
    QVector<job *> retired;
    retired.swap(m_retired);
    for (job *item : qAsConst(retired))
        item->Release();
}

// The built tree replaces the one shown in one reset; the changes held
// meanwhile follow, in the order they came.
void jobsBaseModel::takeBuild()
{
    const std::unique_ptr<QueueBuild> build = std::move(m_build);
    std::function<void()> whenBuilt = std::move(m_whenBuilt);
    m_whenBuilt = nullptr;

    emit goingToDeleteAll();
    beginResetModel();
    m_nameOrder.clear();
    m_nameOrder.adopt(0, build->takeRootOrder());
    QVector<job *> oldRoots = build->takeRoots();
    oldRoots.swap(m_rootJobs);
    dropPendingChanges();
    m_jobsById = build->takeIds();
    m_ownerCounts.clear();
    m_departmentCounts.clear();
    m_groupCounts.clear();
    for (int counter = 0; counter < CounterCount; ++counter)
        m_statusSets[counter] = build->takeSet(counter);
    if (build->orphans())
        qCWarning(lcJobsModel) << build->orphans()
                               << "jobs without a held folder dropped from the queue";
    m_mode = Mode::Live;
    endResetModel();
    enterNamesOf(*build);
    for (job *item : qAsConst(oldRoots))
        item->m_row = -1;
    m_retired += oldRoots;
    applyHeldChanges();
    emit finishedDeletingAll();
    if (whenBuilt)
        whenBuilt();
}

void jobsBaseModel::releaseHeldChanges()
{
    for (const Change &change : qAsConst(m_heldChanges)) {
        if (change.item)
            change.item->Release();
    }
    m_heldChanges.clear();
}

void jobsBaseModel::applyHeldChanges()
{
    QVector<Change> held;
    held.swap(m_heldChanges);
    for (const Change &change : qAsConst(held))
        admit(change);
}
