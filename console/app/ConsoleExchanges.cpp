// Requests of the dispatcher log browser, the lists of the bulk exchanges
// and the entry points of subsystems that are built later.
#include "Console.h"
#include "ConsoleNodes.h"

#include <QApplication>

#include <rclientlib/RGroup.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>

void Console::requestDispatcherActivityLogs()
{
    showWaitDialog(tr("Requesting logs list from the Dispatcher service..."), false);
    sendRequest(888, QByteArrayLiteral("0\n"));
    dispatcherLogNames.clear();
}

void Console::requestDispatcherLog(const QString &name)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dispatcherLogName = name;
    dispatcherLogOffset = 0;
    sendRequest(886, QStringLiteral("%1\n0\n").arg(name).toUtf8());
}

void Console::requestDispatcherActivityLog(const QString &name)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dispatcherLogName = name;
    dispatcherLogOffset = 0;
    sendRequest(889, QStringLiteral("%1\n0\n").arg(name).toUtf8());
}

void Console::removeDispatcherLog(const QString &name)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dispatcherLogName = name;
    sendRequest(887, name.toUtf8());
}

void Console::removeDispatcherActivityLog(const QString &name)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dispatcherLogName = name;
    sendRequest(890, name.toUtf8());
}

void Console::clearUsers()
{
    qDeleteAll(accountUsers);
    accountUsers.clear();
}

void Console::clearGroups()
{
    qDeleteAll(accountGroups);
    accountGroups.clear();
}

void Console::clearMailLists()
{
    qDeleteAll(mailLists);
    mailLists.clear();
}

void Console::dropRepositories()
{
    qDeleteAll(repositories);
    repositories.clear();
    repositoriesCached = false;
}

void Console::configureUsersDismissed()
{
    if (configureUsersDialog) {
        configureUsersDialog->hide();
        // The editor's own Cancel button is still on the stack.
        configureUsersDialog->deleteLater();
        configureUsersDialog = nullptr;
    }
    clearUsers();
    clearGroups();
}

// Entry points of the node control and usage subsystems; they do their work
// once those subsystems exist.

void Console::showClipboardPreferences(int platform)
{
    ConsoleNodes::of(this)->showClipboard(platform);
}
