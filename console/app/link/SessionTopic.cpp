#include "SessionTopic.h"

#include "AccountsTopic.h"

#include "DispatcherLink.h"
#include "LinkAsker.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <pythonConsole.h>

#include <rclientlib/RServerStatus.h>
#include <rframework/OwnerOnlyFile.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

SessionTopic::SessionTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    link.route(Code::LoginReply,
               [this](const DispatcherMessage &message) { m_link.handleLoginReply(message); });
    link.route(Code::ServerStatus, [this](const DispatcherMessage &message) {
        m_link.stepProgress();
        m_link.handleServerStatus(message.payload);
        tellEngineStatus();
    });
    link.route({Code::DirectoryUpdateNoPrivileges, Code::PasswordChangeResult,
                Code::CloseWaitDialog, Code::CloseWaitDialogAlt, Code::ResyncQueue,
                Code::Unauthorized, Code::SubmissionRefused, Code::DirectoryUpdateResult,
                Code::DirectoryUpdateRunning, Code::PythonStdout, Code::PythonStderr,
                Code::DispatcherConfig},
               [this](const DispatcherMessage &message) { handle(message); });
    link.route({Code::SqlSnapshotImportDone, Code::SqlSnapshotExportData,
                Code::SqlSnapshotExportFailed, Code::SqlSnapshotImportFailed,
                Code::SqlSnapshotReadyForImport},
               [this](const DispatcherMessage &message) { handleSnapshot(message); });
}

void SessionTopic::handle(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    using Kind = ConsoleMessages::Kind;
    switch (message.code) {
    case Code::DirectoryUpdateNoPrivileges:
        m_console.closeWaitDialog();
        m_link.tell(Kind::Critical,
                    tr("LDAP objects update error. You may miss the required privileges."));
        break;
    case Code::PasswordChangeResult:
        if (message.field(0).startsWith(QLatin1Char('1')))
            m_link.tell(Kind::Information, tr("Account password successfully changed!"));
        break;
    case Code::CloseWaitDialog:
    case Code::CloseWaitDialogAlt:
        m_console.closeWaitDialog();
        break;
    case Code::ResyncQueue:
        m_link.resyncJobs();
        break;
    case Code::Unauthorized:
        // A refused request gets no other answer: nothing is awaited any more.
        m_console.closeWaitDialog();
        m_engineStatusAsked = false;
        m_link.tell(Kind::Critical, tr("An unauthorized operation attempt has been made!"));
        break;
    case Code::SubmissionRefused:
        m_link.tell(Kind::Critical, tr("Job submission refused! Check mandatory parameters!"));
        break;
    case Code::DirectoryUpdateResult:
        m_console.closeWaitDialog();
        if (message.hasFields(2)) {
            if (message.intField(0) != 0)
                m_link.accounts().directoryUpdated();
            else
                m_link.tell(Kind::Critical,
                            tr("LDAP objects update error: %1").arg(message.field(1)));
        }
        break;
    case Code::DirectoryUpdateRunning:
        m_console.closeWaitDialog();
        m_link.tell(Kind::Critical, tr("LDAP objects update already in progress, please wait for "
                                       "termination."));
        break;
    // Python output of the dispatcher: for the Python console.
    case Code::PythonStdout:
    case Code::PythonStderr:
        if (m_console.pythonConsolePtr())
            m_console.pythonConsolePtr()->handleDispatcherOutput(message.code, message.payload);
        break;
    // Dispatcher settings: the dispatcher preferences editor.
    case Code::DispatcherConfig: {
        const QByteArray payload = message.payload;
        m_link.later([this, payload]() {
            ConsoleFeeds::showDispatcherPreferences(m_console, payload);
        });
        break;
    }
    default:
        break;
    }
}

// The next link starts with the usual buffer limits and nothing to import.
void SessionTopic::linkEnded()
{
    m_sqlImportData.clear();
    m_engineStatusAsked = false;
    m_link.restoreSocketLimits();
}

void SessionTopic::awaitEngineStatus()
{
    m_engineStatusAsked = true;
    m_selectingBefore = m_link.serverStatus()->getSelectionStatus();
}

// The server status says whether the selection engine hands out work; that
// is all it tells of the engine. Compared with the status before the
// request it tells what the request did: a selecting engine that stops
// selecting was stopped, one that starts was started. An engine that
// selected nothing before and still does not may have been started with
// nothing to hand out.
void SessionTopic::tellEngineStatus()
{
    if (!m_engineStatusAsked || !m_link.isOnline())
        return;
    m_engineStatusAsked = false;
    const bool selecting = m_link.serverStatus()->getSelectionStatus();
    QString text;
    if (selecting && !m_selectingBefore)
        text = tr("The Dispatcher service's selection engine has been started and hands out work.");
    else if (!selecting && m_selectingBefore)
        text = tr("The Dispatcher service's selection engine has been stopped: it hands out no "
                  "work.");
    else if (selecting)
        text = tr("The Dispatcher service's selection engine status has been changed; the engine "
                  "is running and hands out work.");
    else
        text = tr("The Dispatcher service's selection engine status has been changed; the engine "
                  "hands out no work now: it has been stopped, or it has been started and no "
                  "waiting job meets an idle instance.");
    m_link.tell(ConsoleMessages::Kind::Information, text);
}

void SessionTopic::handleSnapshot(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    using Kind = ConsoleMessages::Kind;
    switch (message.code) {
    case Code::SqlSnapshotImportDone:
        // The import's end: its wait ends too.
        m_console.closeWaitDialog();
        m_sqlImportData.clear();
        m_link.restoreSocketLimits();
        break;
    case Code::SqlSnapshotExportData:
        saveQueueSnapshot(message.payload);
        break;
    case Code::SqlSnapshotExportFailed:
        m_console.closeWaitDialog();
        m_link.tell(Kind::Critical, tr("Cannot export queue snapshot!"));
        m_link.restoreSocketLimits();
        break;
    case Code::SqlSnapshotImportFailed:
        m_console.closeWaitDialog();
        m_link.tell(Kind::Critical, tr("Error importing queue snapshot!"));
        m_sqlImportData.clear();
        m_link.restoreSocketLimits();
        break;
    case Code::SqlSnapshotReadyForImport:
        reply(Code::SqlSnapshotImportData, m_sqlImportData);
        m_sqlImportData.clear();
        break;
    default:
        break;
    }
}

// The queue snapshot is the base64 of the SQL text; its bytes are written
// as they are.
void SessionTopic::saveQueueSnapshot(const QByteArray &payload)
{
    m_console.closeWaitDialog();
    m_link.restoreSocketLimits();
    const QByteArray::FromBase64Result sql =
        QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sql) {
        m_link.tell(ConsoleMessages::Kind::Critical, tr("Cannot export queue snapshot!"));
        return;
    }
    const QByteArray bytes = sql.decoded;
    // The snapshot is in hand: it is offered for saving even when the link
    // ends meanwhile.
    m_link.later(
        [this, bytes]() {
        QString fileName =
            m_link.asker().askSaveFileName(tr("Save Queue Snapshot"), tr("SQL Files (*.sql)"));
        if (fileName.isEmpty())
            return;
        // Import lists snapshots by their extension: a bare name gets it.
        if (QFileInfo(fileName).suffix().isEmpty())
            fileName += QLatin1String(".sql");
        QSaveFile file(fileName);
        if (!RFramework::openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(bytes) != bytes.size() || !file.commit()) {
            m_link.tell(ConsoleMessages::Kind::Critical,
                        tr("Cannot open destination file for writing!"));
        }
        },
        DispatcherLink::AfterLinkEnd::Run);
}
