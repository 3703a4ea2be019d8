// What the entries of the File, Management, Actions, View, Help and workspace
// menus do: one table of handlers by key.
#include "Console.h"

#include "ConnectDialog.h"
#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"
#include "link/SessionTopic.h"

#include "AboutDialog.h"
#include "ConsoleNodes.h"
#include "ConsoleMessages.h"
#include "changePasswordDialog.h"

#include <core/ActionKeys.h>
#include <core/ConsoleLog.h>
#include <core/ModalSendGuard.h>
#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QTextStream>
#include <QUrl>

// Saves first, so that the sound players rebuilt next and the rest of the program read the
// accepted values; the display signal goes out only when the floating or detailed painting flag
// differs from its value before the dialog, e.g. showFloating true before and false now.
void Console::applyAcceptedPreferences(bool oldShowFloating, bool oldPaintDetailed)
{
    savePreferences();
    recreateAlarmSounds();
    saveUserSkins();
    ConsoleNodes::of(this)->applyPreferences();
    if (oldShowFloating != m_preferences.showFloating
        || oldPaintDetailed != m_preferences.paintDetailed)
        emit displayChanged();
    // Checks the usage listener against the preferences just stored.
    checkUdpSocket();
}

namespace {
// Asks to switch a data flow on before resyncing its views; false on No.
bool ensureFlow(Console *console, int bit)
{
    // A flow already on needs no question; otherwise any answer but No counts as consent to switch
    // it on.
    if (console->netFilter() & bit)
        return true;
    return ConsoleMessages::warning(console,
                                    Console::tr("To resync the view, Rovane needs to enable the "
                                                "network flow for it! Do you want to continue ?"),
                                    QMessageBox::Yes | QMessageBox::No)
           != QMessageBox::No;
}
} // namespace

// Bit 1 is the jobs flow: when it is off the user is asked first, and the flow is switched on
// before the resync so the resynced data is not filtered out; a No leaves both the filter and the
// views untouched.
void Console::actionRefreshJobs()
{
    if (!(netFilter() & 1)) {
        if (!ensureFlow(this, 1))
            return;
        changeJobsNetFilter(true);
    }
    resyncJobs();
}

// Same order as the jobs resync, for the hosts flow (bit 2).
void Console::actionRefreshHosts()
{
    if (!(netFilter() & 2)) {
        if (!ensureFlow(this, 2))
            return;
        changeHostsNetFilter(true);
    }
    resyncHosts();
}

// Same order as the jobs resync, for the logs flow (bit 4).
void Console::actionRefreshLogs()
{
    if (!(netFilter() & 4)) {
        if (!ensureFlow(this, 4))
            return;
        changeLogsNetFilter(true);
    }
    resyncLogs();
}

// The desktop may have no browser to hand a link to: the user is told which
// link did not open, so that it can be opened by hand.
void Console::openLink(const QString &link, const QString &hint)
{
    // openUrl returns false when the desktop has no handler for the link; only then is the user
    // warned.
    if (QDesktopServices::openUrl(QUrl(link)))
        return;
    QString text = tr("No web browser could be found to open this link:\n%1").arg(link);
    // The hint goes on its own line below the link; an empty hint adds nothing.
    if (!hint.isEmpty())
        text += QStringLiteral("\n") + hint;
    ConsoleMessages::warning(this, text);
}

const QHash<QString, std::function<void(Console &)>> &Console::menuActionTable()
{
    using Handler = std::function<void(Console &)>;
    // A function-local static, built on the first call and shared by every later one; the handlers
    // take the console as an argument, so one table serves it, and as lambdas of a member they
    // reach its private members.
    static const QHash<QString, Handler> table = {
        // File
        {QStringLiteral("fileConnect"), [](Console &console) { console.connectOrDisconnect(); }},
        {QStringLiteral("filePreferences"), [](Console &console) { console.filePreferences(); }},
        {QStringLiteral("fileImport"), [](Console &console) { console.importQueueSnapshot(); }},
        {QStringLiteral("fileExport"),
         [](Console &console) {
             // Offline the export does nothing; online the wait opens without progress and the
             // socket limits are lifted before the request, so the long SQL stream that answers it
             // is not cut by the buffer limits.
             if (!console.isOnline())
                 return;
             console.showWaitDialog(tr("Streaming SQL from the Dispatcher service..."), false);
             console.liftSocketLimits();
             console.sendRequest(MessageCode::SqlSnapshotExportRequest);
         }},
        {QStringLiteral("fileExit"), [](Console &console) { console.close(); }},

        // Management
        {QStringLiteral("mngConfDispatcher"),
         [](Console &console) {
             // The wait is up before the request leaves, so it covers the time until the
             // preferences data arrives.
             console.showWaitDialog(tr("Streaming Dispatcher preferences data..."), false);
             console.sendRequest(MessageCode::DispatcherConfigRequest);
         }},
        {QStringLiteral("mngConfPools"), [](Console &console) { console.configurePools(); }},
        {QStringLiteral("mngConfUsers"),
         [](Console &console) {
             // A one-step progress range starting at 0; earlier waiters are forgotten and the
             // request is flagged as asked for before it is sent.
             console.showWaitDialog(
                 tr("Getting accounts configuration from the Dispatcher service..."), true);
             console.setWaitRange(0, 1);
             console.setWaitProgress(0);
             console.m_link->accounts().forgetWaiters();
             console.m_link->accounts().setAccountsRequested(true);
             console.m_link->accounts().requestAccounts();
         }},
        {QStringLiteral("mngConfPaths"),
         [](Console &console) {
             // Cached repositories open the editor at once; without them they are requested from
             // the dispatcher.
             console.m_link->accounts().forgetWaiters();
             if (console.m_link->accounts().repositoriesCached())
                 console.editRepositories();
             else
                 console.requestRepositories();
         }},
        {QStringLiteral("mngConfMails"),
         [](Console &console) {
             // Same one-step wait as the accounts request, for the mailing lists.
             console.showWaitDialog(
                 tr("Getting mailing configuration from the Dispatcher service..."), true);
             console.setWaitRange(0, 1);
             console.setWaitProgress(0);
             console.m_link->accounts().requestMailLists();
         }},
        {QStringLiteral("mngConfigureTemplates"),
         [](Console &console) { console.configureTemplates(); }},
        {QStringLiteral("mngChangeEngineStatus"),
         [](Console &console) {
             // The session is told to expect the engine status before the request goes out.
             console.m_link->session().awaitEngineStatus();
             console.sendRequest(MessageCode::SetEngineStatus);
         }},
        {QStringLiteral("mngSoftRestart"),
         [](Console &console) {
             // The guard holds over the whole handler, across the confirmation box; with the
             // askConfirm preference off the restart request is sent without asking.
             const ModalSendGuard guard(*console.dispatcherSession());
             if (console.m_preferences.askConfirm
                 && ConsoleMessages::question(&console,
                                              tr("Are you sure you want to soft-restart the "
                                                 "Dispatcher service ? Your connection will be "
                                                 "terminated..."))
                        != QMessageBox::Yes)
                 return;
             console.sendRequest(MessageCode::DispatcherSoftRestart);
         }},

        // Actions
        {QStringLiteral("actChangePassword"),
         [](Console &console) {
             // The dialog lives on the stack and runs modally; nothing is sent unless it is
             // accepted.
             changePasswordDialog dialog(&console);
             // A password sent into an ended link would not change.
             console.m_link->editorGate().guardSenders(&dialog);
             if (dialog.exec() != QDialog::Accepted)
                 return;
             // Payload is the old and the new password, each ended by a newline, in UTF-8: "a" and
             // "b" give "a\nb\n".
             console.sendRequest(MessageCode::ChangeOwnPassword,
                                 QStringLiteral("%1\n%2\n")
                                     .arg(dialog.oldPassword(), dialog.newPassword())
                                     .toUtf8());
         }},
        {QStringLiteral("actRegisterHosts"),
         [](Console &console) { ConsoleNodes::of(&console)->registerHosts(); }},
        {QStringLiteral("actScanHosts"),
         [](Console &console) {
             // The guard spans the question box; the scan request goes out only on Yes.
             const ModalSendGuard guard(*console.dispatcherSession());
             if (ConsoleMessages::question(
                     &console,
                     tr("You're going to start the automatic scan for new hosts on the "
                        "Dispatcher.\nOnly hosts being in the same subnet of the Dispatcher "
                        "service will be discovered. Do you want to continue ?"))
                 == QMessageBox::Yes)
                 console.sendRequest(MessageCode::ScanHosts);
         }},

        // View
        {QStringLiteral("viewCreateJobsView"), [](Console &console) { console.createView(0); }},
        {QStringLiteral("viewCreateInstancesView"), [](Console &console) { console.createView(1); }},
        {QStringLiteral("viewCreateLogsView"), [](Console &console) { console.createView(2); }},
        {QStringLiteral("viewCreateSubmissionView"), [](Console &console) { console.createView(3); }},
        {QStringLiteral("viewResyncJobs"), [](Console &console) { console.actionRefreshJobs(); }},
        {QStringLiteral("viewResyncHosts"), [](Console &console) { console.actionRefreshHosts(); }},
        {QStringLiteral("viewResyncLog"), [](Console &console) { console.actionRefreshLogs(); }},
        {QStringLiteral("viewResyncPools"), [](Console &console) { console.resyncPools(); }},
        {QStringLiteral("viewShowStatisticsView"),
         [](Console &console) { console.showStatisticsView(true); }},
        {QStringLiteral("viewShowHistoryView"),
         [](Console &console) {
             // The wait opens before the statistics status request is sent.
             console.showWaitDialog(tr("Streaming Dispatcher statistics status..."), false);
             console.sendRequest(MessageCode::HistoryStatusRequest);
         }},
        {QStringLiteral("viewShowDispatcherLogsView"),
         [](Console &console) { console.showDispatcherLogs(); }},
        {QStringLiteral("viewShowPythonConsole"),
         [](Console &console) { console.showPythonConsole(); }},

        // Help
        {QStringLiteral("helpIndex"),
         [](Console &console) {
             // The help address comes from the preferences, and the hint tells the user where to
             // change it when it does not open.
             console.openLink(console.m_preferences.helpLink,
                              tr("The address is set in the preferences, as the online help "
                                 "location."));
         }},
        {QStringLiteral("helpConnectToHF"),
         [](Console &console) {
             // A fixed address, so no hint is added.
             console.openLink(QStringLiteral("https://www.halvardforge.com/"), QString());
         }},
        {QStringLiteral("helpCheckRelease"), [](Console &console) { console.checkForUpdates(true); }},
        {QStringLiteral("helpAbout"),
         [](Console &console) {
             // A frameless popup made modal; exec blocks until it closes.
             AboutDialog about(&console, Qt::Popup | Qt::FramelessWindowHint);
             about.setModal(true);
             about.exec();
         }},

        // Workspace
        {QStringLiteral("wsDuplicate"), [](Console &console) { console.workspaceDuplicate(); }},
        {QStringLiteral("wsRename"), [](Console &console) { console.workspaceRename(); }},
        {QStringLiteral("wsRemove"), [](Console &console) { console.workspaceRemove(); }},
    };
    return table;
}

bool Console::handlesMenuKey(const QString &key)
{
    // True only for keys the table holds; the table is built on the first call if it is not yet.
    return menuActionTable().contains(key);
}

void Console::runMenuAction(const QString &key)
{
    // A key missing from the table gives a null handler, and nothing runs.
    if (const auto *handler = ActionKeys::find(menuActionTable(), key, lcConsole, "console menus"))
        (*handler)(*this);
}

void Console::connectOrDisconnect()
{
    // Online, the Connect action disconnects after a Yes; the disconnect is marked as requested
    // and the current workspace stored before the link is taken down.
    if (isOnline()) {
        if (ConsoleMessages::question(this, tr("You are currently connected to a Dispatcher "
                                               "service. Are you sure you want to "
                                               "disconnect ?"))
            == QMessageBox::Yes) {
            m_link->setDisconnectRequested(true);
            storeCurrentWorkspace();
            disconnectFromDispatcher();
        }
        return;
    }
    // The toolbar reads "Disconnect" from the first byte of an attempt
    // on: it ends that attempt rather than showing the dialog again.
    if (m_connectDialog->attemptRunning()) {
        // A running attempt is ended instead of reopening the dialog.
        m_connectDialog->cancelConnection();
        return;
    }
    // The next link that comes up is set to resync the queue before the dialog shows.
    m_link->setForceQueueResync(true);
    // The keyboard goes to the first empty field of the dialog.
    m_connectDialog->focusFirstEmpty();
    m_connectDialog->show();
}

void Console::importQueueSnapshot()
{
    const QString fileName = QFileDialog::getOpenFileName(
        this, tr("Save Queue Snapshot"), QString(), tr("SQL Files (*.sql)"));
    // An empty name means the dialog was cancelled.
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    // Opened as text, read only; on failure the user is told and nothing is sent.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ConsoleMessages::critical(this, tr("Cannot open destination file for reading!"));
        return;
    }
    QTextStream in(&file);
    // The file is decoded as UTF-8 whatever the locale.
    in.setCodec("UTF-8");
    // The whole file is read into memory, encoded back to UTF-8 and held as base64 by the session
    // before the request that sends it.
    m_link->session().setSqlImportData(in.readAll().toUtf8().toBase64());
    file.close();
    // As with the export: wait without progress, socket limits lifted, then the request.
    showWaitDialog(tr("Streaming SQL to the Dispatcher service..."), false);
    liftSocketLimits();
    sendRequest(MessageCode::SqlSnapshotImportRequest);
}
