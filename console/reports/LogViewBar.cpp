#include "LogViewBar.h"

#include "LogViewLinks.h"

LogViewBar::LogViewBar(LogViewLinks *links, QWidget *holder) : FilterBarOf(holder)
{
    beginGroup();
    addNetworkFlow(tr("Enables/disables notifications for the logs views from the Dispatcher"));
    beginGroup();
    addMaskFilter(Item::SourceFilter, tr("Source:"), QStringLiteral("Not filtered"),
                  tr("Filters the list showing logs from a specific source"),
                  {{tr("System"), 1, 1}, {tr("User"), 2, 2}, {tr("Success"), 4, 4},
                   {tr("Failure"), 8, 8}},
                  AllSources);
    setMask(Item::SourceFilter, AllSources);
    beginGroup();
    addTextFilter(Item::JobFilter, tr("Job ID:"), 50);
    beginGroup();
    addTextFilter(Item::ChunkFilter, tr("Chunk ID:"), 50);
    beginGroup();
    addTextFilter(Item::UserFilter, tr("User:"));
    beginGroup();
    addTextFilter(Item::IpFilter, tr("IP:"));
    beginGroup();
    addTextFilter(Item::HostFilter, tr("Hostname:"));
    beginGroup();
    addCommand(Item::ClearLog, QIcon(), tr("Clear log"), QString());
    addCommandMenu(Item::ExportLog, tr("Export log"),
                   {{Item::ExportTxt, tr("Textual (.txt)")}, {Item::ExportXml, tr("XML (.xml)")}});

    if (links) {
        connect(this, &FilterBar::netFlowChosen, this,
                [links](bool enabled) { links->changeLogsNetFilter(enabled); });
        connect(this, &FilterBar::resyncRequested, this, [links] { links->resyncLogs(); });
    }
}
