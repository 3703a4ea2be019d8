#pragma once

#include <layouts/FilterBar.h>

class HostViewHolder;

// The items of a nodes view's filter bar.
enum class HostBarItem { ViewMode, PlatformFilter, StatusFilter, PoolsFilter, ExcludedPoolsFilter };

// The strip above a nodes view: the network flow switch, the view mode,
// the platform, status and pools filters and the instance counters. Each
// item calls the holder's slot that turns it into the view's filters.
class HostViewBar : public FilterBarOf<HostBarItem>
{
    Q_OBJECT
public:
    using Item = HostBarItem;
    static constexpr int StatusEntryCount = 8;
    static constexpr int PlatformEntryCount = 3;
    enum Counter { Shown, Paused, Busy, Idle, Offline, Total, CounterCount };

    explicit HostViewBar(HostViewHolder *holder);

    // The six counter pictures; loaded once by the console before any bar.
    static void loadIcons();

    // The bits a status or platform entry stands for, and the bit by which
    // a mask ticks it.
    static int statusBits(int entry);
    static int statusTestBit(int entry);
    static int platformBits(int entry);

    // The counters as one line of text, counted afresh.
    QString countersText() const;

signals:
    // The user switched the nodes network flow: the console changes its
    // data-flow mask and tells the dispatcher.
    void hostsNetFilterRequested(bool enable);
    // The flow was switched on: the whole node list is to be downloaded again.
    void hostsResyncRequested();

public slots:
    void updateCounters();

protected:
    bool confirmResync() override;

private slots:
    // One count per pass of the event loop, however many changes came.
    void scheduleCounters();

private:
    void offerPools(Item filter);
    void counts(int values[CounterCount]) const;

    HostViewHolder *m_holder;
    bool m_countersPending = false;
};
