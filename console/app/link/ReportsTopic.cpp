/*
 * Routes three groups of dispatcher messages for the console's logs and reports. The logs download
 * follows the begin, item, end exchange with acknowledgements, storing each entry in the console
 * and closing the download as connection step 6. Live messages clear the logs model or add one
 * entry to it, and history and statistics messages go to the console's reports object when there
 * is one. linkEnded clears the logs and announces empty statistics.
 */
#include "ReportsTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "ConsoleReports.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <rclientlib/RServerStatus.h>
#include <reports/logsBaseModel.h>
#include <rframework/RStringHelper.h>

#include <QCoreApplication>

ReportsTopic::ReportsTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    link.route({Code::LogsBegin, Code::LogsItem, Code::LogsEnd},
               [this](const DispatcherMessage &message) { handleDownload(message); });
    link.route({Code::LogsCleared, Code::LogAdded},
               [this](const DispatcherMessage &message) { handleLiveLog(message); });
    link.route({Code::HistoryStatus, Code::StatsHistoryPage, Code::StatsHistoryAccepted,
                Code::StatsHistoryDone, Code::ChunkHistoryPage, Code::ChunkHistoryAccepted,
                Code::ChunkHistoryDone, Code::HistoryStatusRefresh, Code::HistoryStatusRefreshAlt,
                Code::LiveStatsSample},
               [this](const DispatcherMessage &message) { handleHistory(message); });
}

void ReportsTopic::linkEnded()
{
    ConsoleFeeds::clearLogs(m_console);
    ConsoleFeeds::announceEmptyStatistics(m_console);
}

void ReportsTopic::handleDownload(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    TransferState &transfer = m_link.transfer(Transfer::Logs);
    switch (message.code) {
    case Code::LogsBegin:
        ConsoleFeeds::beginLogsTransfer(m_console);
        // The record count in the first field sets the wait range only once the connection is past
        // step 6.
        if (m_link.connectionStep() > 6)
            m_console.setWaitRange(0, message.intField(0));
        reply(Code::LogsAck);
        break;
    case Code::LogsItem:
        acknowledge(Code::LogsAck);
        if (ConsoleFeeds::storeLogEntry(m_console, message.payload,
                                        !transfer.running && m_link.connectionStep() > 6))
            m_link.countReceived(Transfer::Logs, tr("Retrieving logs (%1/%2)..."),
                                 m_link.serverStatus()->getNumOfLogs());
        break;
    case Code::LogsEnd:
        if (m_link.connectionStep() == 6)
            m_link.setStatusText(tr("Sorting logs..."));
        // Entries still pending are flushed before endDownload closes step 6.
        ConsoleFeeds::flushPendingLogs(m_console);
        m_link.endDownload(Transfer::Logs, 6);
        break;
    default:
        break;
    }
}

void ReportsTopic::handleLiveLog(const DispatcherMessage &message)
{
    logsBaseModel *logs = m_console.logsModel();
    if (!logs)
        return;
    // A clear carries no record and ends the handling.
    if (message.code == MessageCode::LogsCleared) {
        logs->clear();
        return;
    }
    // During the logs step's download too: the download may not carry it.
    if (m_link.connectionStep() == 7 || logs->isDownloading())
        logs->addLogRecord(RFramework::RStringHelper::TokenizeString(message.payload, '\n'));
}

void ReportsTopic::handleHistory(const DispatcherMessage &message)
{
    // Without a reports object no one takes the message, so only the wait dialog that a request
    // may have opened is closed.
    if (m_console.reports())
        m_console.reports()->handleMessage(message);
    else
        m_console.closeWaitDialog();
}
