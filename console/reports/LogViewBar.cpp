/*
 * Builds the log view's filter bar in order, each beginGroup starting a new group: the
 * network-flow switch, the source mask, five text filters, then clearing and exporting side by
 * side. Each item forwards to a slot of the holder, which turns it into a proxy filter or runs the
 * command. The links, when given, receive the flow switch and the resync requests.
 */
#include "LogViewBar.h"

#include "LogViewHolder.h"
#include "LogViewLinks.h"

LogViewBar::LogViewBar(LogViewLinks *links, LogViewHolder *holder) : FilterBarOf(holder)
{
    beginGroup();
    addNetworkFlow(tr("Enables/disables notifications for the logs views from the Dispatcher"));
    beginGroup();
    addMaskFilter(
        Item::SourceFilter, tr("Source:"), QStringLiteral("Not filtered"),
        tr("Filters the list showing logs from a specific source"),
        {{tr("System"), 1, 1}, {tr("User"), 2, 2}, {tr("Success"), 4, 4}, {tr("Failure"), 8, 8}},
        AllSources, [holder](int mask) { holder->statusFilterChanged(mask); });
    // Starts with all four source bits (15) set, so no entry type is hidden until the user
    // unchecks one.
    setMask(Item::SourceFilter, AllSources);
    beginGroup();
    addTextFilter(
        Item::JobFilter, tr("Job ID:"),
        [holder](const QString &text) { holder->jobFilterChanged(text); }, {}, 50);
    beginGroup();
    addTextFilter(
        Item::ChunkFilter, tr("Chunk ID:"),
        [holder](const QString &text) { holder->chunkFilterChanged(text); }, {}, 50);
    beginGroup();
    addTextFilter(Item::UserFilter, tr("User:"),
                  [holder](const QString &text) { holder->userFilterChanged(text); });
    beginGroup();
    addTextFilter(Item::IpFilter, tr("IP:"),
                  [holder](const QString &text) { holder->ipFilterChanged(text); });
    beginGroup();
    addTextFilter(Item::HostFilter, tr("Hostname:"),
                  [holder](const QString &text) { holder->hostFilterChanged(text); });
    beginGroup();
    addCommand(Item::ClearLog, QIcon(), tr("Clear log"), QString(),
               [holder] { holder->clearLog(); });
    addCommandMenu(Item::ExportLog, tr("Export log"),
                   {{tr("Textual (.txt)"), [holder] { holder->actionExportTxt(); }},
                    {tr("XML (.xml)"), [holder] { holder->actionExportXml(); }}});

    // Without links the flow switch and resync still emit, but nothing here listens to them.
    if (links) {
        connect(this, &FilterBar::netFlowChosen, this,
                [links](bool enabled) { links->changeLogsNetFilter(enabled); });
        connect(this, &FilterBar::resyncRequested, this, [links] { links->resyncLogs(); });
    }
}
