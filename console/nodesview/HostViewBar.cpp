/*
 * Builds the filter strip above a nodes view and keeps its instance counters current. The
 * constructor adds the items group by group (network flow, view mode, platform and status masks,
 * pool and excluded-pool choices), and each item's lambda forwards the user's choice to the
 * matching holder slot. The two mask filters recount right after the holder has applied the new
 * mask. Model signals only schedule a recount: m_countersPending merges them into one queued
 * updateCounters call. Counts come from the model's status totals and from the row count of the
 * view's instances proxy.
 */
#include "HostViewBar.h"

#include "HostViewHolder.h"

#include <layouts/QFlowLayout.h>
#include <nodes/instancesBaseModel.h>
#include <nodes/instancesProxyModel.h>
#include <rclientlib/RFarmConstants.h>

#include <QPixmap>

#include <algorithm>

namespace NodeStatus = RClientLib::NodeStatus;
namespace Platform = RClientLib::Platform;

namespace {

// One entry of a mask filter: the untranslated text, the bits the entry adds to the mask, and the
// bit by which a mask shows the entry as ticked.
struct MaskEntry
{
    const char *text;
    int bits;
    int testBit;
};

// Translates each text in the "HostViewBar" context, where QT_TRANSLATE_NOOP marked it, and copies
// the bits and the test bit unchanged.
QList<FilterBar::MaskEntry> barEntries(const MaskEntry *entries, int count)
{
    QList<FilterBar::MaskEntry> list;
    for (int i = 0; i < count; ++i)
        list.append({HostViewBar::tr(entries[i].text), entries[i].bits, entries[i].testBit});
    return list;
}

// The array order gives the entry indices that statusBits and statusTestBit read. Occupied adds
// NodeStatus::Occupied but is ticked by JobInProgress; every other entry uses one value for both.
const MaskEntry kStatusEntries[HostViewBar::StatusEntryCount] = {
    {QT_TRANSLATE_NOOP("HostViewBar", "Idle"), NodeStatus::Idle, NodeStatus::Idle},
    {QT_TRANSLATE_NOOP("HostViewBar", "Occupied"), NodeStatus::Occupied, NodeStatus::JobInProgress},
    {QT_TRANSLATE_NOOP("HostViewBar", "Paused"), NodeStatus::Paused, NodeStatus::Paused},
    {QT_TRANSLATE_NOOP("HostViewBar", "Time locked"), NodeStatus::TimeLocked, NodeStatus::TimeLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "User locked"), NodeStatus::UserLocked, NodeStatus::UserLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Python locked"), NodeStatus::PythonLocked,
     NodeStatus::PythonLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Process locked"), NodeStatus::ProcessLocked,
     NodeStatus::ProcessLocked},
    {QT_TRANSLATE_NOOP("HostViewBar", "Offline"), NodeStatus::Offline, NodeStatus::Offline},
};

const MaskEntry kPlatformEntries[HostViewBar::PlatformEntryCount] = {
    {QT_TRANSLATE_NOOP("HostViewBar", "Windows"), Platform::Windows, Platform::Windows},
    {QT_TRANSLATE_NOOP("HostViewBar", "Mac"), Platform::MacOSX, Platform::MacOSX},
    {QT_TRANSLATE_NOOP("HostViewBar", "Linux"), Platform::Linux, Platform::Linux},
};

// Key under which the counter pictures are loaded and the counters are added, so both name the
// same set.
const char *const kBarKind = "nodes";

} // namespace

int HostViewBar::statusBits(int entry)
{
    // An index outside the table gives 0, meaning no bits: statusBits(8) and statusBits(-1) both
    // return 0.
    return entry >= 0 && entry < StatusEntryCount ? kStatusEntries[entry].bits : 0;
}

int HostViewBar::statusTestBit(int entry)
{
    return entry >= 0 && entry < StatusEntryCount ? kStatusEntries[entry].testBit : 0;
}

int HostViewBar::platformBits(int entry)
{
    return entry >= 0 && entry < PlatformEntryCount ? kPlatformEntries[entry].bits : 0;
}

// The pictures must follow the Counter enum order, so Shown gets the search picture and Total the
// services picture.
void HostViewBar::loadIcons()
{
    // In counter order: shown, paused, busy, idle, offline, total.
    loadCounterPictures(kBarKind, {{"Buttons/", "buttons/search_16.png"},
                                   {"Instances/", "instances/paused_16.png"},
                                   {"Instances/", "instances/started_16.png"},
                                   {"Instances/", "instances/idle_16.png"},
                                   {"Instances/", "instances/offline_16.png"},
                                   {"Instances/", "instances/services_16.png"}});
}

HostViewBar::HostViewBar(HostViewHolder *holder) : FilterBarOf(holder), m_holder(holder)
{
    beginGroup();
    addNetworkFlow(tr("Enables/disables notifications for the hosts views from the Dispatcher"));
    beginGroup();
    addChooser(Item::ViewMode, tr("View mode:"),
               tr("Changes the view mode collapsing instances under the parent node in hosts mode"),
               [holder](int mode, const QString &) { holder->viewModeChanged(mode); },
               {tr("Instances"), tr("Hosts")}, false, 10);
    beginGroup();
    // The last value before the lambda is the union of the three platform bits, the same bits the
    // three entries add.
    addMaskFilter(Item::PlatformFilter, tr("Platform:"), tr("Not filtered"),
                  tr("Filters the list showing only instances for a specific OS"),
                  barEntries(kPlatformEntries, PlatformEntryCount),
                  Platform::Windows | Platform::MacOSX | Platform::Linux, [this, holder](int mask) {
                      // The holder's filter first, so that the counters see it in force.
                      holder->platformFilterChanged(mask);
                      updateCounters();
                  });
    beginGroup();
    // ORs the bits of all eight status entries, giving the full value for the status filter, as
    // the platform union does for its filter.
    int allStatuses = 0;
    for (int i = 0; i < StatusEntryCount; ++i)
        allStatuses |= kStatusEntries[i].bits;
    addMaskFilter(Item::StatusFilter, tr("Status:"), tr("Not filtered"),
                  tr("Filters the list showing only instances with a specific status"),
                  barEntries(kStatusEntries, StatusEntryCount), allStatuses, [this, holder](int mask) {
                      holder->statusFilterChanged(mask);
                      updateCounters();
                  });
    beginGroup();
    addChoiceFilter(Item::PoolsFilter, tr("Pools:"), tr("Unfiltered"),
                    tr("Filters the list for specific pools"),
                    {[this] { offerPools(Item::PoolsFilter); },
                     [holder](const QVariant &pool, bool ticked) {
                         holder->poolFilterChanged(pool.toString(), ticked);
                     }});
    addChoiceFilter(Item::ExcludedPoolsFilter, tr("Excluded Pools:"), tr("Unfiltered"),
                    tr("Filters the list for specific pools"),
                    {[this] { offerPools(Item::ExcludedPoolsFilter); },
                     [holder](const QVariant &pool, bool ticked) {
                         holder->excludedPoolFilterChanged(pool.toString(), ticked);
                     }});
    // Both masks start at ~0, with every bit set, so every entry tests as ticked whatever its test
    // bit.
    setMask(Item::PlatformFilter, ~0);
    setMask(Item::StatusFilter, ~0);

    addCounters(kBarKind, CounterCount);

    // Counted from the event loop, once the model has finished the change,
    // and once for all the changes of a burst of usage updates.
    if (instancesBaseModel *model = holder->model()) {
        // Resets, edits, insertions and removals all lead to the same single queued recount.
        connect(model, &QAbstractItemModel::modelReset, this, &HostViewBar::scheduleCounters);
        connect(model, &QAbstractItemModel::dataChanged, this, &HostViewBar::scheduleCounters);
        connect(model, &QAbstractItemModel::rowsInserted, this, &HostViewBar::scheduleCounters);
        connect(model, &QAbstractItemModel::rowsRemoved, this, &HostViewBar::scheduleCounters);
        // The rows the model holds already (a workspace switch, a duplicated
        // view) bring no change to count them by.
        scheduleCounters();
    }
    // Relays the base bar's flow switch and resync request under names the console connects to.
    connect(this, &FilterBar::netFlowChosen, this, &HostViewBar::hostsNetFilterRequested);
    connect(this, &FilterBar::resyncRequested, this, &HostViewBar::hostsResyncRequested);
}

// The answer comes from the view's current prompts, which are either the default modal boxes or
// the ones given to setPrompts; false declines the resync.
bool HostViewBar::confirmResync()
{
    return m_holder->view()->prompts()->confirm(
        this, tr("Enabling the network flow will require a full resync of the view. Do you want "
                 "to continue ?"));
}

// Offers the pool names from the view links (none when poolNames is unset), each ticked when the
// instances proxy's current filter of that kind holds it. It reads the instances proxy even in
// hosts mode. The third argument of setChoices is whether no pool is chosen.
void HostViewBar::offerPools(Item filter)
{
    const instancesProxyModel *proxy = m_holder->view()->instancesProxy();
    const QStringList chosen =
        filter == Item::PoolsFilter ? proxy->getPoolFilter() : proxy->getExcludedPoolFilter();
    const HostViewLinks &links = m_holder->view()->links();
    QStringList names = links.poolNames ? links.poolNames() : QStringList();
    // std::unique drops only adjacent repeats, so the sort must come first: {b, a, b} sorts to {a,
    // b, b}, then reduces to {a, b}.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    QList<Choice> choices;
    for (const QString &name : qAsConst(names))
        choices.append({name, name, chosen.contains(name)});
    setChoices(filter, choices, chosen.isEmpty(), QVariant());
}

// Shown is the number of rows that pass the instances proxy's filters. Total is the sum of the
// four status counts, so it is independent of the filters. Without a model, all four status counts
// stay 0.
void HostViewBar::counts(int values[CounterCount]) const
{
    int offline = 0, idle = 0, busy = 0, paused = 0;
    if (m_holder->model())
        m_holder->model()->statusCounts(offline, idle, busy, paused);
    values[Shown] = m_holder->view()->instancesProxy()->rowCount();
    values[Paused] = paused;
    values[Busy] = busy;
    values[Idle] = idle;
    values[Offline] = offline;
    values[Total] = offline + idle + busy + paused;
}

// Any number of changes within one pass of the event loop queue only one call; a change that comes
// after the call has run queues another.
void HostViewBar::scheduleCounters()
{
    if (m_countersPending)
        return;
    m_countersPending = true;
    QMetaObject::invokeMethod(this, &HostViewBar::updateCounters, Qt::QueuedConnection);
}

void HostViewBar::updateCounters()
{
    // Cleared first, so a direct call from a mask filter also lets the next model change schedule
    // a new recount.
    m_countersPending = false;
    int values[CounterCount] = {};
    counts(values);
    setCounts(QList<int>(values, values + CounterCount));
}

// Counts again at call time instead of reading the figures the bar is currently showing.
QString HostViewBar::countersText() const
{
    int values[CounterCount] = {};
    counts(values);
    return tr("Shown: %1  Total: %2  Idle: %3  Working: %4  Paused: %5  Offline: %6")
        .arg(values[Shown])
        .arg(values[Total])
        .arg(values[Idle])
        .arg(values[Busy])
        .arg(values[Paused])
        .arg(values[Offline]);
}
