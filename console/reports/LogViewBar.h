#pragma once

#include <layouts/FilterBar.h>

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
    ExportLog,
    ExportTxt,
    ExportXml
};

// The filter bar above a log view: the network-flow switch, the source
// (type) filter, the job, chunk, user, address and host filters, the
// clearing of the dispatcher's log and the exports. The holder turns the
// choices into the view's filters.
class LogViewBar : public FilterBarOf<LogBarItem>
{
    Q_OBJECT

public:
    using Item = LogBarItem;
    enum Source { System, User, Success, Failure, SourceCount };
    static constexpr int AllSources = 1 | 2 | 4 | 8;

    LogViewBar(LogViewLinks *links, QWidget *holder);

    // Whether the user may clear the dispatcher's log; "Clear log" is only
    // ever enabled with that right and the flow on.
    void setClearAllowed(bool allowed) { setAllowed(Item::ClearLog, allowed); }
};
