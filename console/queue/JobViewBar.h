#pragma once

#include <jobs/jobsProxyModel.h>
#include <layouts/FilterBar.h>

class JobViewHolder;

// The items of a queue view's filter bar.
enum class JobBarItem {
    EngineFilter,
    StatusFilter,
    PoolsFilter,
    ExcludedPoolsFilter,
    OwnerChooser,
    ProjectChooser,
    DepartmentChooser,
    AddFolder,
    SearchText,
    SearchButton,
    ClearSearch,
    Folders
};

// The strip above a queue view: the network flow switch, the filter
// buttons and choosers, the search field, the add-folder button, the
// Folders box and the queue counters. Its holder owns the filter logic and
// the commands, and each item calls its holder's slot; the bar sends
// nothing to the dispatcher but the network flow.
class JobViewBar : public FilterBarOf<JobBarItem>
{
    Q_OBJECT
public:
    using Item = JobBarItem;
    // Status menu entries, in menu order.
    enum StatusEntry {
        OnQueue,
        Actions,
        InProgress,
        InProgressWarnings,
        InProgressErrors,
        Completed,
        CompletedWarnings,
        CompletedErrors,
        Paused,
        Locked,
        Archived,
        StatusEntryCount
    };
    static constexpr int CounterCount = 10;

    explicit JobViewBar(JobViewHolder *holder);

    // The ten counter pictures; loaded once by the console before any bar.
    static void loadJobStatusPixmaps();
    static int statusBits(int entry);

public slots:
    // The owner, department and project choosers follow the queue's names
    // and show the filter in force.
    void usersChanged();
    void departmentsChanged();
    void groupsChanged();
    void updateCounters();

protected:
    bool filtersActive() const override;

private slots:
    // Counters wait for the end of the turn: the rows shown (which walks
    // the view's whole tree) after the rows shown changed, the status
    // counts of the queue after its jobs changed.
    void scheduleCounters();
    void scheduleStatusCounters();

private:
    // A slice of the recount; true once the counters show it.
    bool refreshCounters(const RFramework::PaceSlice &slice);
    void offerEngines();
    void offerPools(Item filter);
    void refillChooser(Item chooser, const QString &current, QStringList names, bool withNone);
    void updateStatusCounters();

    JobViewHolder *m_holder;
    RFramework::PacedTask *m_recount = nullptr;
    bool m_countRows = false;
    // The count of the rows shown under way, a step per turn.
    jobsProxyModel::RowCount m_rowCount;
    bool m_counting = false;
    int m_shownJobs = 0;
    int m_shownFolders = 0;
};
