#pragma once

#include <layouts/FilterBar.h>

class LogViewHolder;
class LogViewLinks;

// The items of a log view's filter bar.
enum class LogBarItem {
    SourceFilter,
    JobFilter,
    ChunkFilter,
    UserFilter,
    IpFilter,
    HostFilter,
    ClearLog,
    ExportLog
};

// The filter bar above a log view: the network-flow switch, the source
// (type) filter, the job, chunk, user, address and host filters, the
// clearing of the dispatcher's log and the exports. Each item calls the
// holder's slot that filters the view or runs its command.
class LogViewBar : public FilterBarOf<LogBarItem>
{
    Q_OBJECT

public:
    using Item = LogBarItem;
    enum Source { System, User, Success, Failure, SourceCount };
    static constexpr int AllSources = 1 | 2 | 4 | 8;

    LogViewBar(LogViewLinks *links, LogViewHolder *holder);

    // Whether the user may clear the dispatcher's log; "Clear log" is only
    // ever enabled with that right and the flow on.
    void setClearAllowed(bool allowed) { setAllowed(Item::ClearLog, allowed); }
};
