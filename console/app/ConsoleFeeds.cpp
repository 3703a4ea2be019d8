/*
 * Forwards the dispatcher link's downloads and live records to the console's instances, event log,
 * pools and templates models and to its editors and windows. Most functions first check that the
 * console's model or window pointer is set and otherwise do nothing, so a call made while that
 * subsystem is absent is harmless. Record payloads are split into newline-separated fields before
 * a model reads them. Each download runs as a begin or clear step, one store per record, then a
 * commit or flush, while the clear functions hand the loss of the link to each model.
 */
#include "ConsoleFeeds.h"

#include "Console.h"
#include <templates/templatesModel.h>
#include "ConsoleReports.h"
#include "ConsoleNodes.h"

#include <admin/poolsModel.h>
#include <nodes/instancesBaseModel.h>
#include <rclientlib/RPool.h>
#include <rframework/RStringHelper.h>
#include <reports/logsBaseModel.h>
#include <pythonConsole.h>

#include <QSortFilterProxyModel>

namespace ConsoleFeeds {

namespace {
// Splits a payload at each newline into the fields one model record is read from.
QList<QByteArray> lines(const QByteArray &payload)
{
    return RFramework::RStringHelper::TokenizeString(payload, '\n');
}
} // namespace

void beginHostsTransfer(Console &console)
{
    if (console.instancesModel())
        console.instancesModel()->beginHostsTransfer();
}

// Without an instances model this returns false, the same answer the caller gets for a record that
// does not read.
bool storePendingInstance(Console &console, const QByteArray &payload)
{
    // An instance that does not read reports itself (dataException).
    return console.instancesModel()
           && console.instancesModel()->addTransferredRecord(lines(payload));
}

void commitPendingInstances(Console &console)
{
    if (console.instancesModel())
        console.instancesModel()->commitPendingInstances();
}

void clearInstances(Console &console)
{
    if (console.instancesModel())
        console.instancesModel()->connectionLost();
}

void beginLogsTransfer(Console &console)
{
    if (console.logsModel())
        console.logsModel()->beginDownload();
}

bool storeLogEntry(Console &console, const QByteArray &payload, bool live)
{
    if (!console.logsModel())
        return false;
    // Live entries go straight into the model; downloaded ones wait as pending until
    // flushPendingLogs.
    return live ? console.logsModel()->addLogRecord(lines(payload))
                : console.logsModel()->addPendingRecord(lines(payload));
}

void flushPendingLogs(Console &console)
{
    if (console.logsModel())
        console.logsModel()->flushPending();
}

void clearLogs(Console &console)
{
    if (console.logsModel())
        console.logsModel()->connectionLost();
}

void clearReceivedPools(Console &console)
{
    if (console.poolsModelPtr())
        console.poolsModelPtr()->clearReceived();
}

void addReceivedPool(Console &console, const RClientLib::RPool &pool)
{
    if (console.poolsModelPtr())
        console.poolsModelPtr()->addReceivedPool(pool);
}

void commitReceivedPools(Console &console)
{
    if (!console.poolsModelPtr())
        return;
    console.poolsModelPtr()->finishDownload();
    // Once the download is finished, the sorted proxy gets the pools model as its source again and
    // is sorted ascending on column 1.
    if (console.sortedPools()) {
        console.sortedPools()->setSourceModel(console.poolsModelPtr());
        console.sortedPools()->sort(1, Qt::AscendingOrder);
    }
}

void clearPools(Console &console)
{
    if (console.poolsModelPtr())
        console.poolsModelPtr()->connectionLost();
}

QList<RClientLib::RPool> currentPools(Console &console)
{
    QList<RClientLib::RPool *> owned;
    if (console.poolsModelPtr())
        console.poolsModelPtr()->getPools(owned);
    QList<RClientLib::RPool> pools;
    for (const RClientLib::RPool *pool : qAsConst(owned))
        pools << *pool;
    qDeleteAll(owned);
    return pools;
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

// The template set changed: the views over the templates model (the
// submission panels' engines) follow.
void resetTemplatesModel(Console &console)
{
    if (console.templatesModelPtr())
        console.templatesModelPtr()->reset();
}

void rebuildScriptsMenu(Console &console)
{
    console.refreshScriptsMenu();
}

// Hidden without a question and without switching the output off: the
// link is gone.
void hidePythonConsole(Console &console)
{
    if (console.pythonConsolePtr())
        console.pythonConsolePtr()->hideForDisconnect();
}

void announceEmptyStatistics(Console &console)
{
    if (console.reports())
        console.reports()->announceEmptyStatistics();
}

} // namespace ConsoleFeeds
