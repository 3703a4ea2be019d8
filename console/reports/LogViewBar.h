#pragma once

#include <layouts/FilterBar.h>

class LogViewLinks;

// The filter bar above a log view: the network-flow switch, the source
// (type) filter, the job, chunk, user, address and host filters, the
// clearing of the dispatcher's log and the exports. The holder turns the
// choices into the view's filters.
class LogViewBar : public FilterBar
{
    Q_OBJECT

public:
    enum Source { System, User, Success, Failure, SourceCount };
    static constexpr int AllSources = 1 | 2 | 4 | 8;
    // The bar's items.
    enum Item {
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

    LogViewBar(LogViewLinks *links, QWidget *holder);

    // Whether the user may clear the dispatcher's log; "Clear log" is only
    // ever enabled with that right and the flow on.
    void setClearAllowed(bool allowed) { setAllowed(ClearLog, allowed); }
};
