// The one place where the console reacts to the dispatcher: the drain loop
// over the socket's complete frames, the routing of every code to the part
// of the console that owns it, and the rows that belong to the session
// itself (login, server status, SQL snapshots, notices) and to live job
// changes.
#include "Console.h"

#include "ConnectDialog.h"
#include "ConsoleFeeds.h"
#include "ConsoleMessages.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>

#include <QFileDialog>
#include <QSaveFile>

#include <utility>

void Console::socketMessageReady()
{
    // Each frame is taken off the buffer before it is handled, so a handler
    // that lets the event loop run (a message box) never sees a frame
    // twice, and whatever arrived meanwhile is handled by this loop after it
    // returns. A link that ended or restarted meanwhile drops what is left
    // of the old one.
    const quint64 generation = linkGeneration;
    while (socket->hasMessage()) {
        int code = 0;
        QByteArray payload;
        if (!socket->getMessage(&code, &payload))
            return; // a frame that failed to inflate; the socket reported it
        dispatchMessage(DispatcherMessage::fromFrame(code, std::move(payload)));
        if (generation != linkGeneration)
            return;
    }
}

void Console::dispatchMessage(const DispatcherMessage &message)
{
    using Handler = bool (Console::*)(const DispatcherMessage &);
    static const Handler handlers[] = {
        &Console::handleSessionMessage,       &Console::handleJobMessage,
        &Console::handleTransferMessage,      &Console::handleTemplateMessage,
        &Console::handleChunkMessage,         &Console::handleDispatcherLogMessage,
        &Console::handleNeighbourMessage,
    };
    for (Handler handler : handlers) {
        if ((this->*handler)(message))
            return;
    }
    // A code the console does not know is ignored.
}

bool Console::handleNeighbourMessage(const DispatcherMessage &message)
{
    return ConsoleFeeds::handleMessage(*this, message);
}

bool Console::handleSessionMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::LoginReply:
        handleLoginReply(message);
        return true;
    case Code::ServerStatus:
        ++connectProgress;
        connectDialog->setProgressValue(connectProgress);
        handleServerStatus(message.payload);
        return true;
    case Code::DirectoryUpdateNoPrivileges:
        closeWaitDialog();
        ConsoleMessages::critical(
            this, tr("LDAP objects update error. You may miss the required privileges."));
        return true;
    case Code::PasswordChangeResult:
        if (message.field(0).startsWith(QLatin1Char('1')))
            ConsoleMessages::information(this, tr("Account password successfully changed!"));
        return true;
    case Code::CloseWaitDialog:
    case Code::CloseWaitDialogAlt:
        closeWaitDialog();
        return true;
    case Code::SqlSnapshotImportDone:
        sqlImportData.clear();
        restoreSocketLimits();
        return true;
    case Code::SqlSnapshotExportData:
        saveQueueSnapshot(message.payload);
        return true;
    case Code::SqlSnapshotExportFailed:
        closeWaitDialog();
        ConsoleMessages::critical(this, tr("Cannot export queue snapshot!"));
        restoreSocketLimits();
        return true;
    case Code::SqlSnapshotImportFailed:
        closeWaitDialog();
        ConsoleMessages::critical(this, tr("Error importing queue snapshot!"));
        sqlImportData.clear();
        restoreSocketLimits();
        return true;
    case Code::SqlSnapshotReadyForImport:
        socket->send(Code::SqlSnapshotImportData, sqlImportData, 0);
        sqlImportData.clear();
        return true;
    case Code::ResyncQueue:
        resyncJobs();
        return true;
    case Code::PoolsChanged: {
        const int answer = ConsoleMessages::question(
            this, tr("The pools configuration has been changed by a different session. Do you "
                     "want to update it ?"));
        if (answer == QMessageBox::Yes && connected)
            resyncPools();
        return true;
    }
    case Code::Unauthorized:
        ConsoleMessages::critical(this, tr("An unauthorized operation attempt has been made!"));
        return true;
    case Code::SubmissionRefused:
        ConsoleMessages::critical(this, tr("Job submission refused! Check mandatory parameters!"));
        return true;
    case Code::DirectoryUpdateResult:
        closeWaitDialog();
        if (message.hasFields(2)) {
            if (message.intField(0) != 0)
                socket->send(Code::AccountsRequest, QByteArray(), 0);
            else
                ConsoleMessages::critical(this, tr("LDAP objects update error: %1")
                                                    .arg(message.field(1)));
        }
        return true;
    case Code::DirectoryUpdateRunning:
        closeWaitDialog();
        ConsoleMessages::critical(this, tr("LDAP objects update already in progress, please "
                                           "wait for termination."));
        return true;
    default:
        return false;
    }
}

// The queue snapshot is the base64 of the SQL text; its bytes are written
// as they are.
void Console::saveQueueSnapshot(const QByteArray &payload)
{
    closeWaitDialog();
    restoreSocketLimits();
    const QByteArray::FromBase64Result sql =
        QByteArray::fromBase64Encoding(payload.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sql) {
        ConsoleMessages::critical(this, tr("Cannot export queue snapshot!"));
        return;
    }
    const QString fileName = QFileDialog::getSaveFileName(
        this, tr("Save Queue Snapshot"), QString(), tr("SQL Files (*.sql)"), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (fileName.isEmpty())
        return;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(sql.decoded) != sql.decoded.size() || !file.commit()) {
        ConsoleMessages::critical(this, tr("Cannot open destination file for writing!"));
    }
}

bool Console::handleJobMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    // Before the jobs step is done, and while the queue is downloaded again,
    // live changes go to the jobs waiting to be placed.
    const bool downloading = jobsTransferRunning || connectionStep < 6;
    switch (message.code) {
    case Code::JobMoved:
        if (message.hasFields(3))
            jobsModel->moveJob(message.intField(0), message.intField(1), message.intField(2));
        return true;
    case Code::JobChanged: {
        job *update = new job(-1);
        if (!unmarshallJob(message.payload, update)) {
            update->Release();
            return true;
        }
        if (downloading)
            jobsModel->replaceIncoming(update);
        else
            jobsModel->updateJob(update);
        return true;
    }
    case Code::JobAdded: {
        job *added = new job(-1);
        if (!unmarshallJob(message.payload, added)) {
            added->Release();
            return true;
        }
        jobsModel->addJob(added);
        return true;
    }
    case Code::JobsRemoved: {
        const QStringList ids = message.field(0).split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            if (downloading)
                jobsModel->dropIncoming(id.toInt());
            else
                jobsModel->removeJob(id.toInt());
        }
        return true;
    }
    default:
        return false;
    }
}
