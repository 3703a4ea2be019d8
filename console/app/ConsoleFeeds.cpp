#include "ConsoleFeeds.h"

#include "Console.h"
#include <templates/templatesModel.h>
#include "ConsoleReports.h"
#include "ConsoleNodes.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <admin/poolsModel.h>
#include <jobs/job.h>
#include <nodes/instancesBaseModel.h>
#include <queue/chunksView.h>
#include <rclientlib/RPool.h>
#include <rframework/RStringHelper.h>
#include <reports/logsBaseModel.h>
#include <pythonConsole.h>

#include <QSortFilterProxyModel>

namespace ConsoleFeeds {

namespace {
QList<QByteArray> lines(const QByteArray &payload)
{
    return RFramework::RStringHelper::TokenizeString(payload, '\n');
}
} // namespace

bool handleMessage(Console &console, const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    instancesBaseModel *instances = console.instancesModel;
    switch (message.code) {
    // Instances, live.
    // The record is split once, as bytes; its text fields are never needed.
    case Code::InstanceChanged:
        if (instances) {
            const QList<QByteArray> record = lines(message.payload);
            if (record.size() >= 2)
                instances->updateNodeRecord(record);
        }
        return true;
    case Code::InstanceAdded:
        if (instances) {
            const QList<QByteArray> record = lines(message.payload);
            if (record.size() >= 2)
                instances->addNodeRecord(record);
        }
        return true;
    case Code::InstanceRemoved:
        if (instances)
            instances->removeNode(message.intField(0));
        return true;
    case Code::InstanceRealtimeLog:
        if (message.hasFields(2) && instances)
            instances->appendRealtimeLog(message.intField(0),
                                         QString::fromUtf8(message.base64Field(1)));
        return true;
    case Code::InstanceUsage:
        if (message.hasFields(3) && instances && !console.hostsTransferRunning
            && console.connectionStep > 4)
            instances->applyUsage(message.intField(0), message.field(1).toUtf8(),
                                  message.field(2).toUtf8());
        return true;

    // Event log, live.
    case Code::LogsCleared:
        if (console.logsModel)
            console.logsModel->clear();
        return true;
    case Code::LogAdded:
        // During the logs step's download too: the download may not carry it.
        if (console.logsModel
            && (console.connectionStep == 7 || console.logsModel->isDownloading()))
            console.logsModel->addLogRecord(lines(message.payload));
        return true;

    // History browser and live statistics.
    case Code::HistoryStatus:
    case Code::StatsHistoryPage:
    case Code::StatsHistoryAccepted:
    case Code::StatsHistoryDone:
    case Code::ChunkHistoryPage:
    case Code::ChunkHistoryAccepted:
    case Code::ChunkHistoryDone:
    case Code::HistoryStatusRefresh:
    case Code::HistoryStatusRefreshAlt:
    case Code::LiveStatsSample:
        if (console.reports)
            console.reports->handleMessage(message);
        else
            console.closeWaitDialog();
        return true;

    // Python output of the dispatcher: for the Python console.
    case Code::PythonStdout:
    case Code::PythonStderr:
        if (console.pythonConsolePtr)
            console.pythonConsolePtr->handleDispatcherOutput(message.code, message.payload);
        return true;

    // Dispatcher settings: the dispatcher preferences editor.
    case Code::DispatcherConfig:
        showDispatcherPreferences(console, message.payload);
        return true;
    default:
        return false;
    }
}

void beginHostsTransfer(Console &console)
{
    if (console.instancesModel)
        console.instancesModel->beginHostsTransfer();
}

bool storePendingInstance(Console &console, const QByteArray &payload)
{
    // An instance that does not read reports itself (dataException).
    return console.instancesModel
           && console.instancesModel->addTransferredRecord(lines(payload));
}

void commitPendingInstances(Console &console)
{
    if (console.instancesModel)
        console.instancesModel->commitPendingInstances();
}

void clearInstances(Console &console)
{
    if (console.instancesModel)
        console.instancesModel->connectionLost();
}

void beginLogsTransfer(Console &console)
{
    if (console.logsModel)
        console.logsModel->beginDownload();
}

bool storeLogEntry(Console &console, const QByteArray &payload, bool live)
{
    if (!console.logsModel)
        return false;
    return live ? console.logsModel->addLogRecord(lines(payload))
                : console.logsModel->addPendingRecord(lines(payload));
}

void flushPendingLogs(Console &console)
{
    if (console.logsModel)
        console.logsModel->flushPending();
}

void clearLogs(Console &console)
{
    if (console.logsModel)
        console.logsModel->connectionLost();
}

void clearReceivedPools(Console &console)
{
    if (console.poolsModelPtr)
        console.poolsModelPtr->clearReceived();
}

void addReceivedPool(Console &console, const RClientLib::RPool &pool)
{
    if (console.poolsModelPtr)
        console.poolsModelPtr->addReceivedPool(pool);
}

void commitReceivedPools(Console &console)
{
    if (!console.poolsModelPtr)
        return;
    console.poolsModelPtr->finishDownload();
    if (console.sortedPools) {
        console.sortedPools->setSourceModel(console.poolsModelPtr);
        console.sortedPools->sort(1, Qt::AscendingOrder);
    }
}

void clearPools(Console &console)
{
    if (console.poolsModelPtr)
        console.poolsModelPtr->connectionLost();
}

void currentPools(Console &console, QList<RClientLib::RPool *> &pools)
{
    if (console.poolsModelPtr)
        console.poolsModelPtr->getPools(pools);
}

bool runTemplatesEditor(Console &console)
{
    return console.runTemplatesEditor();
}

void openUsersEditor(Console &console)
{
    console.showConfigureUsers();
}

void requestNodePreferences(Console &console, QObject *hostConnection)
{
    ConsoleNodes::of(&console)->requestPreferencesAfterRepositories(hostConnection);
}

namespace {
chunksView *windowOf(job *owner)
{
    return owner ? dynamic_cast<chunksView *>(owner->chunksWindow()) : nullptr;
}
} // namespace

void chunksDownloadBegun(Console &console, job *owner, int count)
{
    Q_UNUSED(console)
    chunksView *window = windowOf(owner);
    if (!window)
        return;
    window->setProgressRange(0, count - 1);
    window->setProgressValue(0);
    window->setProgressVisible(true);
    window->setTreeEnabled(false);
    owner->showChunksView();
}

void chunkReceived(Console &console, job *owner)
{
    Q_UNUSED(console)
    if (chunksView *window = windowOf(owner))
        window->setProgressValue(owner->chunkCount());
}

void chunksDownloadEnded(Console &console, job *owner)
{
    Q_UNUSED(console)
    if (chunksView *window = windowOf(owner)) {
        window->setProgressVisible(false);
        window->setTreeEnabled(true);
        window->fillTree();
    }
}

void chunksInvalidated(Console &console, job *owner)
{
    Q_UNUSED(console)
    if (chunksView *window = windowOf(owner))
        window->invalidateChunks(true);
}

void historyDownloadBegun(Console &console, job *owner, int count)
{
    Q_UNUSED(console)
    if (chunksView *window = windowOf(owner)) {
        window->setProgressRange(0, count - 1);
        window->setProgressValue(0);
        window->setProgressVisible(true);
    }
}

bool historyChunkReceived(Console &console, job *owner, historyChunk *item)
{
    Q_UNUSED(console)
    chunksView *window = windowOf(owner);
    if (!window)
        return false;
    window->addHistoryChunk(item);
    window->setProgressValue(window->historyCount());
    return true;
}

void historyDownloadEnded(Console &console, job *owner)
{
    Q_UNUSED(console)
    if (chunksView *window = windowOf(owner)) {
        window->setProgressVisible(false);
        window->fillTree();
        window->historyDownloadFinished();
    }
}

// The template set changed: the views over the templates model (the
// submission panels' engines) follow.
void resetTemplatesModel(Console &console)
{
    if (console.templatesModelPtr)
        console.templatesModelPtr->reset();
}

void rebuildScriptsMenu(Console &console)
{
    console.refreshScriptsMenu();
}

// Hidden without a question and without switching the output off: the
// link is gone.
void hidePythonConsole(Console &console)
{
    if (console.pythonConsolePtr)
        console.pythonConsolePtr->hideForDisconnect();
}

void announceEmptyStatistics(Console &console)
{
    if (console.reports)
        console.reports->announceEmptyStatistics();
}

} // namespace ConsoleFeeds
