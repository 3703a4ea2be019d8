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
        delete configureUsersDialog;
        configureUsersDialog = nullptr;
    }
    clearUsers();
    clearGroups();
}

// Entry points of the pools, accounts, node control, scripts and usage
// subsystems; they do their work once those subsystems exist.

void Console::showConfigureUsers()
{
    notAvailableYet(tr("Configure Accounts"));
}

void Console::configureUsersAccepted()
{
    notAvailableYet(tr("Configure Accounts"));
}

void Console::showClipboardPreferences(int platform)
{
    ConsoleNodes::of(this)->showClipboard(platform);
}

void Console::queryServicesStatus()
{
    notAvailableYet(tr("Service status"));
}

void Console::launchScript(scriptItem *script, const QString &context)
{
    Q_UNUSED(script)
    Q_UNUSED(context)
    notAvailableYet(tr("Scripts"));
}

void Console::buildScriptsMenu(QSignalMapper *mapper, int location)
{
    // The user scripts fill the Scripts menu once they exist.
    Q_UNUSED(mapper)
    Q_UNUSED(location)
}

void Console::addApiScript(const QString &name, const QString &group, int location,
                           const QString &content, int launchingContext, const QString &filter)
{
    Q_UNUSED(name)
    Q_UNUSED(group)
    Q_UNUSED(location)
    Q_UNUSED(content)
    Q_UNUSED(launchingContext)
    Q_UNUSED(filter)
    notAvailableYet(tr("Scripts"));
}
