// What the entries of the File, Management, Actions, View and Help menus do.
#include "Console.h"

#include "ConnectDialog.h"
#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"
#include "link/SessionTopic.h"

#include "AboutDialog.h"
#include "ConnectDialog.h"
#include "ConsoleNodes.h"
#include "ConsoleMessages.h"
#include "changePasswordDialog.h"

#include <rnet/DispatcherMessageCodes.h>

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QTextStream>
#include <QUrl>

void Console::fileActions(const QString &key)
{
    if (key == QLatin1String("fileConnect")) {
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
            m_connectDialog->cancelConnection();
            return;
        }
        m_link->setForceQueueResync(true);
        m_connectDialog->focusFirstEmpty();
        m_connectDialog->show();
    } else if (key == QLatin1String("filePreferences")) {
        filePreferences();
    } else if (key == QLatin1String("fileImport")) {
        const QString fileName = QFileDialog::getOpenFileName(
            this, tr("Save Queue Snapshot"), QString(), tr("SQL Files (*.sql)"));
        if (fileName.isEmpty())
            return;
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ConsoleMessages::critical(this, tr("Cannot open destination file for reading!"));
            return;
        }
        QTextStream in(&file);
        in.setCodec("UTF-8");
        m_link->session().setSqlImportData(in.readAll().toUtf8().toBase64());
        file.close();
        showWaitDialog(tr("Streaming SQL to the Dispatcher service..."), false);
        liftSocketLimits();
        sendRequest(MessageCode::SqlSnapshotImportRequest);
    } else if (key == QLatin1String("fileExport")) {
        if (!isOnline())
            return;
        showWaitDialog(tr("Streaming SQL from the Dispatcher service..."), false);
        liftSocketLimits();
        sendRequest(MessageCode::SqlSnapshotExportRequest);
    } else if (key == QLatin1String("fileExit")) {
        close();
    }
}

void Console::applyAcceptedPreferences(bool oldShowFloating, bool oldPaintDetailed)
{
    savePreferences();
    recreateAlarmSounds();
    saveUserSkins();
    ConsoleNodes::of(this)->applyPreferences();
    if (oldShowFloating != m_preferences.showFloating
        || oldPaintDetailed != m_preferences.paintDetailed)
        emit displayChanged();
    checkUdpSocket();
}

void Console::mngActions(const QString &key)
{
    if (key == QLatin1String("mngConfDispatcher")) {
        showWaitDialog(tr("Streaming Dispatcher preferences data..."), false);
        sendRequest(MessageCode::DispatcherConfigRequest);
    } else if (key == QLatin1String("mngConfPools")) {
        configurePools();
    } else if (key == QLatin1String("mngConfUsers")) {
        showWaitDialog(tr("Getting accounts configuration from the Dispatcher service..."), true);
        setWaitRange(0, 1);
        setWaitProgress(0);
        m_link->accounts().forgetWaiters();
        m_link->accounts().setAccountsRequested(true);
        m_link->accounts().requestAccounts();
    } else if (key == QLatin1String("mngConfPaths")) {
        m_link->accounts().forgetWaiters();
        if (m_link->accounts().repositoriesCached())
            editRepositories();
        else
            requestRepositories();
    } else if (key == QLatin1String("mngConfMails")) {
        showWaitDialog(tr("Getting mailing configuration from the Dispatcher service..."), true);
        setWaitRange(0, 1);
        setWaitProgress(0);
        m_link->accounts().requestMailLists();
    } else if (key == QLatin1String("mngConfigureTemplates")) {
        configureTemplates();
    } else if (key == QLatin1String("mngChangeEngineStatus")) {
        m_link->session().awaitEngineStatus();
        sendRequest(MessageCode::SetEngineStatus);
    } else if (key == QLatin1String("mngSoftRestart")) {
        if (m_preferences.askConfirm
            && ConsoleMessages::question(this, tr("Are you sure you want to soft-restart the "
                                                  "Dispatcher service ? Your connection will be "
                                                  "terminated..."))
                   != QMessageBox::Yes)
            return;
        sendRequest(MessageCode::DispatcherSoftRestart);
    }
}

void Console::actActions(const QString &key)
{
    if (key == QLatin1String("actChangePassword")) {
        changePasswordDialog dialog(this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        sendRequest(MessageCode::ChangeOwnPassword,
                    QStringLiteral("%1\n%2\n").arg(dialog.oldPassword(), dialog.newPassword()).toUtf8());
    } else if (key == QLatin1String("actRegisterHosts")) {
        ConsoleNodes::of(this)->registerHosts();
    } else if (key == QLatin1String("actScanHosts")) {
        if (ConsoleMessages::question(
                this, tr("You're going to start the automatic scan for new hosts on the "
                         "Dispatcher.\nOnly hosts being in the same subnet of the Dispatcher "
                         "service will be discovered. Do you want to continue ?"))
            == QMessageBox::Yes)
            sendRequest(MessageCode::ScanHosts);
    }
}

void Console::viewActions(const QString &key)
{
    if (key == QLatin1String("viewCreateJobsView")) {
        createView(0);
    } else if (key == QLatin1String("viewCreateInstancesView")) {
        createView(1);
    } else if (key == QLatin1String("viewCreateLogsView")) {
        createView(2);
    } else if (key == QLatin1String("viewCreateSubmissionView")) {
        createView(3);
    } else if (key == QLatin1String("viewResyncJobs")) {
        actionRefreshJobs();
    } else if (key == QLatin1String("viewResyncHosts")) {
        actionRefreshHosts();
    } else if (key == QLatin1String("viewResyncLog")) {
        actionRefreshLogs();
    } else if (key == QLatin1String("viewResyncPools")) {
        resyncPools();
    } else if (key == QLatin1String("viewShowStatisticsView")) {
        showStatisticsView(true);
    } else if (key == QLatin1String("viewShowHistoryView")) {
        showWaitDialog(tr("Streaming Dispatcher statistics status..."), false);
        sendRequest(MessageCode::HistoryStatusRequest);
    } else if (key == QLatin1String("viewShowDispatcherLogsView")) {
        showDispatcherLogs();
    } else if (key == QLatin1String("viewShowPythonConsole")) {
        showPythonConsole();
    }
}

namespace {
// Asks to switch a data flow on before resyncing its views; false on No.
bool ensureFlow(Console *console, int bit)
{
    if (console->netFilter() & bit)
        return true;
    return ConsoleMessages::warning(console,
                                    Console::tr("To resync the view, Rovane needs to enable the "
                                                "network flow for it! Do you want to continue ?"),
                                    QMessageBox::Yes | QMessageBox::No)
           != QMessageBox::No;
}
} // namespace

void Console::actionRefreshJobs()
{
    if (!(netFilter() & 1)) {
        if (!ensureFlow(this, 1))
            return;
        changeJobsNetFilter(true);
    }
    resyncJobs();
}

void Console::actionRefreshHosts()
{
    if (!(netFilter() & 2)) {
        if (!ensureFlow(this, 2))
            return;
        changeHostsNetFilter(true);
    }
    resyncHosts();
}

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
    if (QDesktopServices::openUrl(QUrl(link)))
        return;
    QString text = tr("No web browser could be found to open this link:\n%1").arg(link);
    if (!hint.isEmpty())
        text += QStringLiteral("\n") + hint;
    ConsoleMessages::warning(this, text);
}

void Console::helpActions(const QString &key)
{
    if (key == QLatin1String("helpIndex")) {
        openLink(m_preferences.helpLink, tr("The address is set in the preferences, as the online "
                                            "help location."));
    } else if (key == QLatin1String("helpConnectToHF")) {
        openLink(QStringLiteral("https://www.halvardforge.com/"), QString());
    } else if (key == QLatin1String("helpCheckRelease")) {
        checkForUpdates(true);
    } else if (key == QLatin1String("helpAbout")) {
        AboutDialog about(this, Qt::Popup | Qt::FramelessWindowHint);
        about.setModal(true);
        about.exec();
    }
}
