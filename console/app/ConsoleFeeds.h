#pragma once

#include <QByteArray>
#include <QList>

class Console;
class QObject;

namespace RClientLib {
class RPool;
}

// What the dispatcher link hands to the console's other subsystems: the
// instances, event log and pools models, and the windows and editors that
// the transfers end in. Each function is the one place where the link meets
// that subsystem; where the subsystem is not part of the console yet, the
// function says so and does only what keeps the protocol going.
namespace ConsoleFeeds {

// Hosts download: true when the instance was read (and kept).
void beginHostsTransfer(Console &console);
bool storePendingInstance(Console &console, const QByteArray &payload);
void commitPendingInstances(Console &console);
void clearInstances(Console &console);

// Event log download: true when the entry was read.
void beginLogsTransfer(Console &console);
bool storeLogEntry(Console &console, const QByteArray &payload, bool live);
void flushPendingLogs(Console &console);
void clearLogs(Console &console);

// Pools.
void clearReceivedPools(Console &console);
void addReceivedPool(Console &console, const RClientLib::RPool &pool);
void commitReceivedPools(Console &console);
void clearPools(Console &console);
// Copies of the pools the console shows.
QList<RClientLib::RPool> currentPools(Console &console);

// Editors run at the end of a download; true when the user accepted and the
// console's lists hold the edited records.
bool runRepositoriesEditor(Console &console);
// The dispatcher's configuration reply: its editor, then the upload.
void showDispatcherPreferences(Console &console, const QByteArray &payload);
bool runMailListsEditor(Console &console);
bool runTemplatesEditor(Console &console);
void openUsersEditor(Console &console);
void requestNodePreferences(Console &console, QObject *hostConnection);

// Odds and ends of the connection.
void resetTemplatesModel(Console &console);
void rebuildScriptsMenu(Console &console);
void hidePythonConsole(Console &console);
void announceEmptyStatistics(Console &console);

} // namespace ConsoleFeeds
