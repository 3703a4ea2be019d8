/*
 * Builds a queue view's filter bar and keeps its counters current. The constructor adds the groups
 * of items in order and wires each item's callbacks to the holder's slots. It also links the jobs
 * model's name signals to the chooser refills. Counting runs through one paced task. Model changes
 * only schedule it, while the proxy's row changes also set m_countRows, so the next run recounts
 * the shown rows a slice at a time before setCounts pushes every counter. updateCounters counts at
 * once instead and cancels any pending run. offerEngines and offerPools fill the choice menus from
 * the proxy's filters in force.
 */
#include "JobViewBar.h"

#include "IconLoader.h"
#include "JobView.h"
#include "JobViewHolder.h"
#include "WidgetsEnvironment.h"

#include <core/JobsFeed.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QSet>

namespace {

// One kind names both the pictures loaded by loadJobStatusPixmaps and the counters added by the
// constructor, so the two stay paired.
const char *const kBarKind = "queue";
// How long one turn counts the rows shown.

// A chooser's first entry, "Not filtered", names nobody.
QString chosenName(int index, const QString &text)
{
    // Index 0 and the -1 of a chooser without entries both give an empty name, which the holder
    // marks as unfiltered. For example, index 1 of a project chooser built with withNone passes
    // the text "None" on as a real name.
    return index <= 0 ? QString() : text;
}

} // namespace

int JobViewBar::statusBits(int entry)
{
    // The entries' names are the statuses' names: the class's enum would hide them.
    namespace Status = RClientLib::JobStatus;
    // Entries follow StatusEntry order. The last three are proxy bits rather than dispatcher
    // statuses.
    static const int bits[StatusEntryCount] = {
        Status::OnQueue,          Status::Actions,          Status::InProgress,
        Status::InProgressWarnings, Status::InProgressErrors, Status::Completed,
        Status::CompletedWarnings, Status::CompletedErrors,  jobsProxyModel::PausedBit,
        jobsProxyModel::LockedBit, jobsProxyModel::ArchivedBit};
    // An entry outside the range gives 0, so it contributes no bit to any mask.
    return entry >= 0 && entry < StatusEntryCount ? bits[entry] : 0;
}

void JobViewBar::loadJobStatusPixmaps()
{
    // Ten pictures, one per counter, in the order in which updateStatusCounters lists its values.
    // The search picture goes with the shown jobs, the folder picture with the shown folders, then
    // paused, active, queued, the three completed kinds, locked and archived.
    loadCounterPictures(kBarKind, {{"Buttons/", "buttons/search_16.png"},
                                   {"Jobs/", "jobs/folder_16.png"},
                                   {"Jobs/", "jobs/paused_16.png"},
                                   {"Jobs/", "jobs/started_16.png"},
                                   {"Jobs/", "jobs/onqueue_16.png"},
                                   {"Jobs/", "jobs/completed_16.png"},
                                   {"Jobs/", "jobs/completedw_16.png"},
                                   {"Jobs/", "jobs/completede_16.png"},
                                   {"Jobs/", "jobs/locked_16.png"},
                                   {"Jobs/", "jobs/archived_16.png"}});
}

JobViewBar::JobViewBar(JobViewHolder *holder) : FilterBarOf(holder), m_holder(holder)
{
    const bool resources = WidgetsEnvironment::resourcesInUse();
    QIcon searchIcon, folderIcon, trashIcon;
    IconLoader::loadIcon(resources, searchIcon, QStringLiteral("Buttons/"),
                         QStringLiteral("buttons/search"));
    IconLoader::loadIcon(resources, folderIcon, QStringLiteral("Buttons/"),
                         QStringLiteral("buttons/folder"));
    IconLoader::loadIcon(resources, trashIcon, QStringLiteral("Buttons/"),
                         QStringLiteral("buttons/trash"));

    beginGroup();
    addNetworkFlow(tr("Enables/disables notifications for the queue views from the Dispatcher"));
    beginGroup();
    // The first callback fills the menu through offerEngines. The second gets a template id and
    // its tick state; id 0 is the unfiltered entry that offerEngines adds, and the holder clears
    // every engine on it.
    addChoiceFilter(Item::EngineFilter, tr("Engine:"), tr("Unfiltered"),
                    tr("Filters the queue for specific templates"),
                    {[this] { offerEngines(); },
                     [holder](const QVariant &id, bool ticked) {
                         holder->engineFilterChanged(id.toInt(), ticked);
                     }});
    beginGroup();
    static const char *const statusTexts[StatusEntryCount] = {
        QT_TR_NOOP("On queue"),      QT_TR_NOOP("Actions"),       QT_TR_NOOP("In progress"),
        QT_TR_NOOP("In progress(W)"), QT_TR_NOOP("In progress(E)"), QT_TR_NOOP("Completed"),
        QT_TR_NOOP("Completed(W)"),  QT_TR_NOOP("Completed(E)"),  QT_TR_NOOP("Paused"),
        QT_TR_NOOP("Locked"),        QT_TR_NOOP("Archived")};
    QList<MaskEntry> statuses;
    int unfiltered = 0;
    // Each entry's two mask fields hold the same bit. The flag is set only for Paused, Locked and
    // Archived.
    for (int i = 0; i < StatusEntryCount; ++i) {
        statuses.append({tr(statusTexts[i]), statusBits(i), statusBits(i),
                         i == Paused || i == Locked || i == Archived});
        // The default mask ticks every entry but Archived, and setMask below applies it at start.
        if (i != Archived)
            unfiltered |= statusBits(i);
    }
    addMaskFilter(Item::StatusFilter, tr("Status:"), tr("Unfiltered"),
                  tr("Filters the queue showing jobs with a specific status"), statuses, unfiltered,
                  [holder](int mask) { holder->statusFilterChanged(mask); });
    setMask(Item::StatusFilter, unfiltered);
    beginGroup();
    addChoiceFilter(Item::PoolsFilter, tr("Pools:"), tr("Unfiltered"),
                    tr("Filters the queue for specific pools"),
                    {[this] { offerPools(Item::PoolsFilter); },
                     [holder](const QVariant &pool, bool ticked) {
                         holder->poolFilterChanged(pool.toString(), ticked);
                     }});
    // Same shape as the pools filter, but the item passed to offerPools makes it read the excluded
    // list.
    addChoiceFilter(Item::ExcludedPoolsFilter, tr("Excluded pools:"), tr("Unfiltered"),
                    tr("Filters the queue for specific pools"),
                    {[this] { offerPools(Item::ExcludedPoolsFilter); },
                     [holder](const QVariant &pool, bool ticked) {
                         holder->excludedPoolFilterChanged(pool.toString(), ticked);
                     }});
    beginGroup();
    // Each chooser hands the holder its text through chosenName, so "Not filtered" reaches the
    // holder as an empty name.
    addChooser(Item::OwnerChooser, tr("User:"), tr("Filters the queue for a specific user"),
               [holder](int index, const QString &name) {
                   holder->userFilterChanged(chosenName(index, name));
               });
    beginGroup();
    addChooser(Item::ProjectChooser, tr("Project:"), tr("Filters the queue for a specific project"),
               [holder](int index, const QString &name) {
                   holder->groupsFilterChanged(chosenName(index, name));
               });
    beginGroup();
    addChooser(Item::DepartmentChooser, tr("Department:"),
               tr("Filters the queue for a specific department"),
               [holder](int index, const QString &name) {
                   holder->departmentsFilterChanged(chosenName(index, name));
               });
    beginGroup();
    addCommand(Item::AddFolder, folderIcon, QString(), tr("Creates a new folder in the queue"),
               [holder] { holder->addFolder(); });
    // Typing goes to editingTextFilter, and submitting the field goes to submitTextFilter.
    addTextFilter(Item::SearchText, QString(),
                  [holder](const QString &text) { holder->editingTextFilter(text); },
                  [holder](const QString &text) { holder->submitTextFilter(text); });
    addCommand(Item::SearchButton, searchIcon, QString(), tr("Filter jobs using a search string"),
               [holder] { holder->textFilterChanged(); });
    // markTextFilter allows this command only while a search is in force.
    addCommand(Item::ClearSearch, trashIcon, QString(), tr("Clears the previous search"),
               [holder] { holder->clearTextFilter(); }, false);
    beginGroup();
    addCheck(Item::Folders, tr("Folders"), tr("Applies filtering rules to folders"),
             [holder](bool folders) { holder->folderFilterChanged(folders); });
    // CounterCount counters of the same kind as the pictures; updateStatusCounters must supply
    // exactly that many values in picture order.
    addCounters(kBarKind, CounterCount);

    // The network flow switch is the only item that reaches the dispatcher, through the jobs feed.
    connect(this, &FilterBar::netFlowChosen, this,
            [this](bool enabled) { m_holder->context().feed->changeJobsNetFilter(enabled); });
    connect(this, &FilterBar::resyncRequested, this,
            [this] { m_holder->context().feed->resyncJobs(); });
    // Without a jobs model the choosers are never refilled from names.
    if (jobsBaseModel *model = m_holder->context().jobs) {
        connect(model, &jobsBaseModel::newUser, this, &JobViewBar::usersChanged);
        connect(model, &jobsBaseModel::userRemoved, this, &JobViewBar::usersChanged);
        connect(model, &jobsBaseModel::newGroup, this, &JobViewBar::groupsChanged);
        connect(model, &jobsBaseModel::groupRemoved, this, &JobViewBar::groupsChanged);
        connect(model, &jobsBaseModel::newDepartment, this, &JobViewBar::departmentsChanged);
        connect(model, &jobsBaseModel::departmentRemoved, this, &JobViewBar::departmentsChanged);
    }
    // Recounts run from the event loop after the change that caused them;
    // all changes of one turn give one recount, so a burst of updates to a
    // large queue does not walk the whole tree once per change. Changes of
    // jobs' values move only the status counts; the rows shown change with
    // the view's proxy.
    m_recount = new RFramework::PacedTask(
        [this](const RFramework::PaceSlice &slice) { return refreshCounters(slice); }, this);
    if (jobsBaseModel *model = m_holder->context().jobs) {
        // Model changes leave m_countRows alone, so their run refreshes only the status counts and
        // reuses the last row counts.
        connect(model, &QAbstractItemModel::modelReset, this, &JobViewBar::scheduleStatusCounters);
        connect(model, &QAbstractItemModel::dataChanged, this, &JobViewBar::scheduleStatusCounters);
        connect(model, &QAbstractItemModel::rowsInserted, this, &JobViewBar::scheduleStatusCounters);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &JobViewBar::scheduleStatusCounters);
    }
    jobsProxyModel *proxy = holder->view()->proxy();
    // Proxy changes go through scheduleCounters, which also asks for a recount of the rows shown.
    connect(proxy, &QAbstractItemModel::modelReset, this, &JobViewBar::scheduleCounters);
    connect(proxy, &QAbstractItemModel::rowsInserted, this, &JobViewBar::scheduleCounters);
    connect(proxy, &QAbstractItemModel::rowsRemoved, this, &JobViewBar::scheduleCounters);
    // The view's proxy filters live changes again in one layout change.
    connect(proxy, &QAbstractItemModel::layoutChanged, this, &JobViewBar::scheduleCounters);
    // A new view shows its counts without waiting for a change.
    scheduleCounters();
}

// What the hidden filters' picture tells: a status entry other than
// Archived unticked or Archived ticked, an owner, project or department
// chosen, or an engine or pool filter in force. The search text and the
// Folders box do not count; an owner who left the queue while chosen is no
// longer shown as chosen, and does not count either.
bool JobViewBar::filtersActive() const
{
    // The status filter counts as active through the same test the holder uses to mark the status
    // item.
    if (JobViewHolder::statusFiltered(checkedMask(Item::StatusFilter)))
        return true;
    // Any index past "Not filtered" counts as a chosen name, "None" included.
    for (Item chooser : {Item::OwnerChooser, Item::ProjectChooser, Item::DepartmentChooser})
        if (chooserIndex(chooser) > 0)
            return true;
    // Engine and pool filters are read from the proxy, because the bar keeps no chosen state for
    // them.
    const jobsProxyModel *proxy = m_holder->view()->proxy();
    return !proxy->engineFilter().isEmpty() || !proxy->poolFilter().isEmpty()
           || !proxy->excludedPoolFilter().isEmpty();
}

void JobViewBar::offerEngines()
{
    // The engine filter is a comma list of template ids such as "3,7,". Skipping empty parts drops
    // the trailing comma.
    const QStringList parts =
        m_holder->view()->proxy()->engineFilter().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QList<QPair<int, QString>> templates;
    // Without a templates service the menu has only its unfiltered entry.
    if (m_holder->context().services->templates)
        templates = m_holder->context().services->templates();
    // The stable sort orders templates by name and keeps templates of equal name in service order.
    std::stable_sort(templates.begin(), templates.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) {
                         return a.second < b.second;
                     });
    QList<Choice> choices;
    // The label is "name (id)", for example "Render (3)". An entry is ticked when its id is in the
    // filter.
    for (const auto &entry : qAsConst(templates))
        choices.append({QStringLiteral("%1 (%2)").arg(entry.second).arg(entry.first), entry.first,
                        !parts.isEmpty() && parts.contains(QString::number(entry.first))});
    // The unfiltered entry, with value 0, is ticked only when no id is filtered.
    setChoices(Item::EngineFilter, choices, parts.isEmpty(), 0);
}

void JobViewBar::offerPools(Item filter)
{
    const jobsProxyModel *proxy = m_holder->view()->proxy();
    const QStringList chosen =
        filter == Item::PoolsFilter ? proxy->poolFilter() : proxy->excludedPoolFilter();
    // Without a pool names service the list is empty.
    QStringList names = m_holder->context().services->poolNames ? m_holder->context().services->poolNames() : QStringList();
    // The set drops duplicate pool names but loses their order, hence the sort that follows.
    names = QSet<QString>(names.begin(), names.end()).values();
    std::sort(names.begin(), names.end());
    QList<Choice> choices;
    for (const QString &name : qAsConst(names))
        choices.append({name, name, chosen.contains(name)});
    // The unfiltered entry carries an empty name, which the holder's toggled takes as clearing the
    // whole list.
    setChoices(filter, choices, chosen.isEmpty(), QString());
}

void JobViewBar::refillChooser(Item chooser, const QString &current, QStringList names,
                               bool withNone)
{
    // Names are sorted before the fixed entries are prepended, so those entries stay at the top.
    names.sort();
    if (withNone)
        names.prepend(QStringLiteral("None"));
    names.prepend(tr("Not filtered"));
    // An empty or missing current name selects entry 0, "Not filtered". For example, names
    // {"bob","ann"} with withNone and current "bob" give ["Not filtered","None","ann","bob"] and
    // select 3.
    const int at = current.isEmpty() ? -1 : names.indexOf(current);
    setChooserEntries(chooser, names, at > 0 ? at : 0);
}

void JobViewBar::usersChanged()
{
    jobsBaseModel *model = m_holder->context().jobs;
    // Owners get no "None" entry; departments and projects do.
    refillChooser(Item::OwnerChooser, m_holder->view()->proxy()->userFilter(),
                  model ? model->users() : QStringList(), false);
}

void JobViewBar::departmentsChanged()
{
    jobsBaseModel *model = m_holder->context().jobs;
    refillChooser(Item::DepartmentChooser, m_holder->view()->proxy()->departmentFilter(),
                  model ? model->departments() : QStringList(), true);
}

void JobViewBar::groupsChanged()
{
    jobsBaseModel *model = m_holder->context().jobs;
    refillChooser(Item::ProjectChooser, m_holder->view()->proxy()->groupFilter(),
                  model ? model->groups() : QStringList(), true);
}

void JobViewBar::updateCounters()
{
    // Drops any pending or partial count and counts at once, so a filter change shows its counts
    // immediately.
    m_countRows = false;
    m_counting = false;
    m_recount->cancel();
    // countItems fills both shown counts in a single call.
    m_holder->view()->proxy()->countItems(m_shownJobs, m_shownFolders);
    updateStatusCounters();
}

void JobViewBar::updateStatusCounters()
{
    QList<int> values;
    // Values must follow the picture order of loadJobStatusPixmaps.
    values << m_shownJobs << m_shownFolders;
    int completed = 0, completedWarning = 0, completedError = 0, queued = 0, active = 0;
    int paused = 0, locked = 0, archived = 0;
    // Without a model every status count stays 0.
    if (jobsBaseModel *model = m_holder->context().jobs)
        model->counters(completed, completedWarning, completedError, queued, active, paused,
                        locked, archived);
    values << paused << active << queued << completed << completedWarning << completedError
           << locked << archived;
    setCounts(values);
}

void JobViewBar::scheduleCounters()
{
    // Sets the flag that makes the next run recount the shown rows.
    m_countRows = true;
    m_recount->schedule();
}

void JobViewBar::scheduleStatusCounters()
{
    // Leaves m_countRows unset, so the run only repeats the status counts.
    m_recount->schedule();
}

bool JobViewBar::refreshCounters(const RFramework::PaceSlice &slice)
{
    // The rows shown are counted a few milliseconds per turn: a new view
    // over a large queue paints its rows first and the window keeps
    // answering. Changes during a count start another once it is done.
    if (m_countRows && !m_counting) {
        // The flag is cleared as the count starts, so a change arriving during the count sets it
        // again.
        m_countRows = false;
        m_counting = true;
        // Each count starts from an empty RowCount.
        m_rowCount = jobsProxyModel::RowCount();
    }
    if (m_counting) {
        // A false result from countSome means rows remain, so the task is told the slice did not
        // finish.
        if (!m_holder->view()->proxy()->countSome(m_rowCount, slice))
            return false;
        m_counting = false;
        m_shownJobs = m_rowCount.jobs;
        m_shownFolders = m_rowCount.folders;
    }
    // Status counts are refreshed on every finished run, with or without a row count.
    updateStatusCounters();
    // When the flag was set again during the count, this returns false and the next slice begins a
    // fresh count.
    return !m_countRows;
}
