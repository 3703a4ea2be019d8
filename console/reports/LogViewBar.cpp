#include "LogViewBar.h"

#include "LogViewLinks.h"

LogViewBar::LogViewBar(LogViewLinks *links, QWidget *holder) : FilterBar(holder)
{
    beginGroup();
    addNetworkFlow(tr("Enables/disables notifications for the logs views from the Dispatcher"));
    beginGroup();
    addMaskFilter(SourceFilter, tr("Source:"), QStringLiteral("Not filtered"),
                  tr("Filters the list showing logs from a specific source"),
                  {{tr("System"), 1, 1}, {tr("User"), 2, 2}, {tr("Success"), 4, 4},
                   {tr("Failure"), 8, 8}},
                  AllSources);
    setMask(SourceFilter, AllSources);
    beginGroup();
    addTextFilter(JobFilter, tr("Job ID:"), 50);
    beginGroup();
    addTextFilter(ChunkFilter, tr("Chunk ID:"), 50);
    beginGroup();
    addTextFilter(UserFilter, tr("User:"));
    beginGroup();
    addTextFilter(IpFilter, tr("IP:"));
    beginGroup();
    addTextFilter(HostFilter, tr("Hostname:"));
    beginGroup();
    addCommand(ClearLog, QIcon(), tr("Clear log"), QString());
    addCommandMenu(ExportLog, tr("Export log"),
                   {{ExportTxt, tr("Textual (.txt)")}, {ExportXml, tr("XML (.xml)")}});

    if (links) {
        connect(this, &FilterBar::netFlowChosen, this,
                [links](bool enabled) { links->changeLogsNetFilter(enabled); });
        connect(this, &FilterBar::resyncRequested, this, [links] { links->resyncLogs(); });
    }
}
