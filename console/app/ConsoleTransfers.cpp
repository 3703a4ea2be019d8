// Bulk transfers with the dispatcher: the downloads of jobs, job changes,
// hosts, event log and pools that the connection steps and the
// resynchronisations start, the pools upload, and the exchanges of
// repositories, accounts and mailing lists in both directions; plus the
// local queue cache.
#include "Console.h"

#include "ConnectDialog.h"
#include "ConsoleFeeds.h"
#include "ConsoleMessages.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"
#include "QHFTCPSocket.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RServerStatus.h>
#include <rclientlib/RUser.h>

#include <memory>

namespace {

// A count of a begin message: field 0, 0 when there is none.
int countField(const DispatcherMessage &message, int index = 0)
{
    // Reads the integer at the given field index, which defaults to 0.
    return message.intField(index);
}

// Reads one record of a list exchange into a new object; null when the
// record cannot be read.
template <class Record>
Record *readRecord(const QByteArray &payload)
{
    // Ownership of a successfully read record passes to the caller; a record whose Unmarshall
    // fails is deleted here.
    auto *record = new Record;
    if (record->Unmarshall(payload))
        return record;
    delete record;
    return nullptr;
}

} // namespace

// Progress of the four large downloads: in the connect dialog during the
// connection steps, in the wait dialog during a resynchronisation.
void Console::countReceived(int &counter, bool resyncing, const QString &format, int total)
{
    // The counter is incremented before it is shown, so the first item reads "1/total". During a
    // connection, the third host, for example, shows "Retrieving hosts (3/40)...", and the single
    // connectProgress value advances across all four downloads.
    ++counter;
    if (resyncing) {
        setWaitProgress(counter);
        return;
    }
    connectDialog->setStatusText(format.arg(counter).arg(total));
    ++connectProgress;
    connectDialog->setProgressValue(connectProgress);
}

bool Console::reportUnreadRecords(const QString &family)
{
    // Returns true at once when every record was read.
    if (unreadRecords == 0)
        return true;
    const int count = unreadRecords;
    // The count is reset before the box opens so the next transfer starts from zero whatever
    // happens meanwhile.
    unreadRecords = 0;
    const quint64 generation = linkGeneration;
    ConsoleMessages::critical(this, tr("%1 of the %2 sent by the Dispatcher service could not be "
                                       "read and were left out.")
                                        .arg(count)
                                        .arg(family));
    // The box let the event loop run: the link may be gone.
    return generation == linkGeneration && connected;
}

// Handles one message of a bulk transfer. Returns true when the code belongs here and false so
// another handler can take the message. Downloads follow a begin, items, end pattern, and each
// received message is answered with its family's acknowledgement. Uploads are paced by the
// dispatcher's acknowledgements: each ack sends the next record, or the end message after the last
// record.
bool Console::handleTransferMessage(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    // ---- jobs ---------------------------------------------------------------
    case Code::JobsBegin:
        // The wait range is set only during a resynchronisation, because during the connection
        // steps the connect dialog shows the progress.
        jobsModel->clearIncoming();
        jobsModel->setTransferRunning(true);
        if (jobsTransferRunning)
            setWaitRange(0, countField(message));
        socket->send(Code::JobsAck, QByteArray(), 0);
        return true;
    case Code::JobsItem: {
        // The ack goes out before the record is parsed, so a record that cannot be read does not
        // stall the stream. Such a job is released, not stored, but it still moves the progress.
        socket->send(Code::JobsAck, QByteArray(), 0);
        job *item = new job(-1);
        if (unmarshallJob(message.payload, item))
            jobsModel->storeIncoming(item);
        else
            item->Release();
        countReceived(jobsReceived, jobsTransferRunning, tr("Retrieving jobs (%1/%2)..."),
                      serverStatus->getNumOfJobs());
        return true;
    }
    // A full download and an incremental update both rebuild the model from the incoming set. Only
    // a first connection at step 5 moves on to step 6; any other end closes the wait and clears
    // the resync flag.
    case Code::JobsEnd:
    case Code::JobsUpdateEnd:
        connectDialog->setStatusText(tr("Sorting jobs..."));
        jobsModel->buildFromIncoming();
        jobsModel->setTransferRunning(false);
        if (!connected && connectionStep == 5 && !jobsTransferRunning) {
            connectionStep = 6;
            nextConnectionStep();
        } else {
            closeWaitDialog();
            jobsTransferRunning = false;
        }
        return true;
    case Code::JobsUpdateBegin: {
        // Field 0 is the number of changed jobs and field 1 a comma list of removed ids. For
        // example, fields "3" and "12,15" drop jobs 12 and 15 from the incoming set and expect
        // three update items, acknowledged with UpdateAck.
        const int changed = message.intField(0);
        if (message.hasFields(2) && changed >= 0) {
            serverStatus->setNumOfUpdatedJobs(changed);
            const QStringList removed = message.field(1).split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &id : removed)
                jobsModel->dropIncoming(id.toInt());
            setWaitRange(0, changed);
            socket->send(Code::UpdateAck, QByteArray(), 0);
        } else {
            // The dispatcher sends the whole queue instead.
            serverStatus->setNumOfUpdatedJobs(0);
            // The incoming set is cleared only when both fields were present; the full queue is
            // then expected and acknowledged with JobsAck.
            if (message.hasFields(2))
                jobsModel->clearIncoming();
            setWaitRange(0, serverStatus->getNumOfJobs());
            socket->send(Code::JobsAck, QByteArray(), 0);
        }
        return true;
    }
    case Code::JobsUpdateItem: {
        socket->send(Code::UpdateAck, QByteArray(), 0);
        job *item = new job(-1);
        if (!unmarshallJob(message.payload, item)) {
            item->Release();
            return true;
        }
        jobsModel->storeIncoming(item);
        // Unlike countReceived, the text shows the count before it is incremented, so the first
        // update reads "0/n". Only records that were read count here.
        connectDialog->setStatusText(tr("Retrieving jobs (%1/%2)...")
                                         .arg(jobsReceived)
                                         .arg(serverStatus->getNumOfUpdatedJobs()));
        ++jobsReceived;
        ++connectProgress;
        connectDialog->setProgressValue(connectProgress);
        return true;
    }

    // ---- hosts --------------------------------------------------------------
    case Code::HostsBegin:
        // The wait range is set only past step 4, that is, outside the connection's host step.
        if (connectionStep > 4)
            setWaitRange(0, countField(message));
        socket->send(Code::HostsAck, QByteArray(), 0);
        return true;
    case Code::HostsItem:
        socket->send(Code::HostsAck, QByteArray(), 0);
        // Only hosts that are stored count toward the progress.
        if (ConsoleFeeds::storePendingInstance(*this, message.payload))
            countReceived(hostsReceived, hostsTransferRunning, tr("Retrieving hosts (%1/%2)..."),
                          serverStatus->getNumOfInstances());
        return true;
    case Code::HostsEnd:
        if (connectionStep == 4)
            connectDialog->setStatusText(tr("Sorting hosts..."));
        // Pending instances are committed whether this is the connection's host step or a
        // resynchronisation.
        ConsoleFeeds::commitPendingInstances(*this);
        if (!hostsTransferRunning) {
            if (!connected && connectionStep == 4) {
                ++connectionStep;
                nextConnectionStep();
            }
        } else {
            hostsTransferRunning = false;
            closeWaitDialog();
        }
        return true;

    // ---- event log ----------------------------------------------------------
    case Code::LogsBegin:
        ConsoleFeeds::beginLogsTransfer(*this);
        // The wait range is set only past step 6, outside the connection's log step.
        if (connectionStep > 6)
            setWaitRange(0, countField(message));
        socket->send(Code::LogsAck, QByteArray(), 0);
        return true;
    case Code::LogsItem:
        socket->send(Code::LogsAck, QByteArray(), 0);
        // The third argument is true only when the entry arrives outside a logs resynchronisation
        // and after step 6.
        if (ConsoleFeeds::storeLogEntry(*this, message.payload,
                                        !logsTransferRunning && connectionStep > 6))
            countReceived(logsReceived, logsTransferRunning, tr("Retrieving logs (%1/%2)..."),
                          serverStatus->getNumOfLogs());
        return true;
    case Code::LogsEnd:
        if (connectionStep == 6)
            connectDialog->setStatusText(tr("Sorting logs..."));
        ConsoleFeeds::flushPendingLogs(*this);
        if (!logsTransferRunning) {
            if (!connected && connectionStep == 6) {
                ++connectionStep;
                nextConnectionStep();
            }
        } else {
            logsTransferRunning = false;
            closeWaitDialog();
        }
        return true;

    // ---- pools --------------------------------------------------------------
    case Code::PoolsBegin:
        // Previously received pools are cleared on every begin. The counter is reset only for a
        // resynchronisation.
        ConsoleFeeds::clearReceivedPools(*this);
        if (poolsTransferRunning) {
            poolsReceived = 0;
            setWaitRange(0, countField(message));
        }
        socket->send(Code::PoolsAck, QByteArray(), 0);
        return true;
    case Code::PoolsItem: {
        socket->send(Code::PoolsAck, QByteArray(), 0);
        // Unlike hosts and logs, pools are counted before parsing, so an unreadable pool still
        // moves the progress. The read pool is owned by the unique_ptr and deleted when this case
        // ends.
        countReceived(poolsReceived, poolsTransferRunning, tr("Retrieving pools (%1/%2)..."),
                      serverStatus->getNumOfPools());
        std::unique_ptr<RClientLib::RPool> pool(readRecord<RClientLib::RPool>(message.payload));
        if (pool)
            ConsoleFeeds::addReceivedPool(*this, *pool);
        return true;
    }
    case Code::PoolsEnd:
        if (connectionStep == 3)
            connectDialog->setStatusText(tr("Sorting pools..."));
        ConsoleFeeds::commitReceivedPools(*this);
        // A first connection at step 3 moves on to the host step 4.
        if (!connected && connectionStep == 3 && !poolsTransferRunning) {
            connectionStep = 4;
            nextConnectionStep();
        } else {
            closeWaitDialog();
            poolsTransferRunning = false;
        }
        return true;
    case Code::PoolsAck:
        // With two pools queued, for example, the first two acks send pools 0 and 1 and set the
        // progress to 1 and 2. The third ack closes the wait, sends PoolsEnd and frees the upload
        // list.
        if (poolsUploadIndex < poolsUpload.size()) {
            socket->send(Code::PoolsItem, poolsUpload.at(poolsUploadIndex)->Marshall(), 0);
            ++poolsUploadIndex;
            setWaitProgress(poolsUploadIndex);
        } else {
            closeWaitDialog();
            socket->send(Code::PoolsEnd, QByteArray(), 0);
            clearPoolsUpload();
        }
        return true;

    // ---- repositories -------------------------------------------------------
    case Code::RepositoriesBegin:
        // Field 0 gives the next repository id, or 1 when it is empty; a second field gives the
        // total for the wait range.
        qDeleteAll(repositories);
        repositories.clear();
        unreadRecords = 0;
        nextRepositoryId = message.field(0).isEmpty() ? 1 : message.intField(0);
        repositoriesSent = 0;
        if (message.hasFields(2))
            setWaitRange(0, message.intField(1));
        socket->send(Code::RepositoriesAck, QByteArray(), 0);
        return true;
    case Code::RepositoriesItem:
        // Unread records are counted for the report at the end instead of stopping the download.
        if (RClientLib::RRepository *repository = readRecord<RClientLib::RRepository>(message.payload)) {
            repositories.append(repository);
            ++repositoriesSent;
            setWaitProgress(repositoriesSent);
        } else {
            ++unreadRecords;
        }
        // A record that cannot be read is left out; the transfer goes on.
        socket->send(Code::RepositoriesAck, QByteArray(), 0);
        return true;
    case Code::RepositoriesEnd:
        // The cache is marked filled before the report, so it stays marked even when the link is
        // gone.
        repositoriesCached = true;
        if (!reportUnreadRecords(tr("repositories")))
            return true;
        // Only one waiting request is served per download, in this order: a pending accounts
        // request from GroupsEnd, a host, a platform, and otherwise the repositories editor.
        if (accountsRequested) {
            accountsRequested = false;
            showUsersDialog();
        } else if (hostWaitingForRepositories) {
            QObject *host = hostWaitingForRepositories;
            hostWaitingForRepositories = nullptr;
            ConsoleFeeds::requestNodePreferences(*this, host);
        } else if (platformWaitingForRepositories) {
            const int platform = platformWaitingForRepositories;
            platformWaitingForRepositories = 0;
            closeWaitDialog();
            showClipboardPreferences(platform);
        } else {
            editRepositories();
        }
        return true;
    case Code::RepositoriesAck:
        // repositoriesSent is shared with the download, which leaves it at the number received;
        // editRepositories resets it to 0 before an upload starts.
        if (repositoriesSent < repositories.size()) {
            socket->send(Code::RepositoriesItem, repositories.at(repositoriesSent)->Marshall(), 0);
            ++repositoriesSent;
            setWaitProgress(repositoriesSent);
        } else {
            socket->send(Code::RepositoriesEnd, QByteArray(), 0);
            closeWaitDialog();
        }
        return true;
    case Code::DropRepositoriesCache:
        dropRepositories();
        return true;

    // ---- accounts -----------------------------------------------------------
    case Code::AccountsConfig:
        // All fields are kept as the directory settings, then the accounts download is requested.
        directorySettings = message.fields();
        socket->send(Code::AccountsRequest, QByteArray(), 0);
        return true;
    case Code::UsersBegin:
        clearUsers();
        // unreadRecords is reset here but not at GroupsBegin, so the report at GroupsEnd covers
        // users and groups together.
        unreadRecords = 0;
        usersSent = 0;
        setWaitRange(0, countField(message));
        socket->send(Code::UsersAck, QByteArray(), 0);
        return true;
    case Code::UsersItem:
        if (RClientLib::RUser *user = readRecord<RClientLib::RUser>(message.payload)) {
            accountUsers.append(user);
            ++usersSent;
            setWaitProgress(usersSent);
        } else {
            ++unreadRecords;
        }
        socket->send(Code::UsersAck, QByteArray(), 0);
        return true;
    case Code::UsersEnd:
        // The end of the users download immediately requests the groups, with no report in
        // between.
        socket->send(Code::GroupsRequest, QByteArray(), 0);
        return true;
    case Code::GroupsBegin:
        clearGroups();
        groupsSent = 0;
        // An empty count field means no wait range and no wait dialog for the groups.
        if (!message.field(0).isEmpty()) {
            setWaitRange(0, countField(message));
            showWaitDialog(tr("Getting groups configuration from the Dispatcher service..."), true);
        }
        socket->send(Code::GroupsAck, QByteArray(), 0);
        return true;
    case Code::GroupsItem:
        if (RClientLib::RGroup *group = readRecord<RClientLib::RGroup>(message.payload)) {
            accountGroups.append(group);
            ++groupsSent;
            setWaitProgress(groupsSent);
        } else {
            ++unreadRecords;
        }
        socket->send(Code::GroupsAck, QByteArray(), 0);
        return true;
    case Code::GroupsEnd:
        if (!reportUnreadRecords(tr("users and groups")))
            return true;
        // Without cached repositories, they are requested first and accountsRequested makes
        // RepositoriesEnd open the users dialog.
        if (repositoriesCached) {
            showUsersDialog();
        } else {
            accountsRequested = true;
            socket->send(Code::RepositoriesRequest, QByteArray(), 0);
        }
        return true;
    case Code::UsersUploadReady: {
        QStringList userNames;
        for (const RClientLib::RUser *user : qAsConst(accountUsers))
            userNames.append(QString::fromUtf8(user->getAccountName()));
        QStringList groupNames;
        for (const RClientLib::RGroup *group : qAsConst(accountGroups))
            groupNames.append(QString::fromUtf8(group->getGroupName()));
        // The payload is the comma-joined account names, a newline, then the comma-joined group
        // names; users a and b with group g give "a,b\ng".
        socket->send(Code::UsersBegin,
                     (userNames.join(QLatin1Char(',')) + QLatin1Char('\n')
                      + groupNames.join(QLatin1Char(',')))
                         .toUtf8(),
                     0);
        return true;
    }
    case Code::UsersAck:
        if (usersSent < accountUsers.size()) {
            socket->send(Code::UsersItem, accountUsers.at(usersSent)->Marshall(), 0);
            ++usersSent;
            setWaitProgress(usersSent);
        } else {
            // After the last user is sent, the local list is freed before UsersEnd goes out.
            clearUsers();
            socket->send(Code::UsersEnd, QByteArray(), 0);
        }
        return true;
    case Code::GroupsUploadStart:
        // The dispatcher starts the groups upload with this message, and the GroupsAck replies
        // then send each group.
        socket->send(Code::GroupsBegin, QByteArray(), 0);
        return true;
    case Code::GroupsAck:
        if (groupsSent < accountGroups.size()) {
            socket->send(Code::GroupsItem, accountGroups.at(groupsSent)->Marshall(), 0);
            ++groupsSent;
            setWaitProgress(groupsSent);
        } else {
            clearGroups();
            socket->send(Code::GroupsEnd, QByteArray(), 0);
        }
        return true;

    // ---- mailing lists ------------------------------------------------------
    case Code::MailingListsBegin:
        // An empty count field leaves the wait range as it was.
        clearMailLists();
        unreadRecords = 0;
        mailListsSent = 0;
        if (!message.field(0).isEmpty())
            setWaitRange(0, countField(message));
        socket->send(Code::MailingListsAck, QByteArray(), 0);
        return true;
    case Code::MailingListsItem:
        if (RClientLib::RMailList *list = readRecord<RClientLib::RMailList>(message.payload)) {
            mailLists.append(list);
            ++mailListsSent;
            setWaitProgress(mailListsSent);
        } else {
            ++unreadRecords;
        }
        socket->send(Code::MailingListsAck, QByteArray(), 0);
        return true;
    case Code::MailingListsEnd:
        if (!reportUnreadRecords(tr("mailing lists")))
            return true;
        closeWaitDialog();
        // A cancelled editor frees the lists and nothing is sent.
        if (!ConsoleFeeds::runMailListsEditor(*this)) {
            clearMailLists();
            return true;
        }
        // The editor ran modally: the link may have ended meanwhile.
        if (!connected) {
            clearMailLists();
            return true;
        }
        showWaitDialog(tr("Sending distribution lists content to the Dispatcher service..."), true);
        setWaitRange(0, mailLists.size());
        setWaitProgress(0);
        mailListsSent = 0;
        // Sending MailingListsBegin starts the upload; each MailingListsAck reply then sends the
        // next list.
        socket->send(Code::MailingListsBegin, QByteArray(), 0);
        return true;
    case Code::MailingListsAck:
        if (mailListsSent < mailLists.size()) {
            socket->send(Code::MailingListsItem, mailLists.at(mailListsSent)->Marshall(), 0);
            ++mailListsSent;
            setWaitProgress(mailListsSent);
        } else {
            clearMailLists();
            socket->send(Code::MailingListsEnd, QByteArray(), 0);
            closeWaitDialog();
        }
        return true;
    default:
        // An unknown code is left to the caller's other handlers.
        return false;
    }
}

void Console::uploadPools()
{
    // Takes a fresh snapshot of the current pools. The dispatcher's PoolsAck replies to PoolsBegin
    // then drive the upload case above.
    clearPoolsUpload();
    ConsoleFeeds::currentPools(*this, poolsUpload);
    poolsUploadIndex = 0;
    showWaitDialog(tr("Sending pools content to the Dispatcher service..."), true);
    setWaitRange(0, poolsUpload.size());
    setWaitProgress(0);
    sendRequest(MessageCode::PoolsBegin);
}

void Console::clearPoolsUpload()
{
    qDeleteAll(poolsUpload);
    poolsUpload.clear();
}

void Console::editRepositories()
{
    closeWaitDialog();
    // Nothing is sent when the editor is cancelled or when the link ended while it ran modally.
    if (!ConsoleFeeds::runRepositoriesEditor(*this) || !connected)
        return;
    showWaitDialog(tr("Sending repositories configuration to the Dispatcher service..."), true);
    repositoriesSent = 0;
    setWaitRange(0, repositories.size());
    setWaitProgress(0);
    // The begin payload is the comma-joined ids of all repositories, for example "1,4"; the acks
    // that follow send each record.
    QStringList ids;
    for (const RClientLib::RRepository *repository : qAsConst(repositories))
        ids.append(QString::number(repository->getId()));
    sendRequest(MessageCode::RepositoriesBegin, ids.join(QLatin1Char(',')).toUtf8());
    repositoriesCached = true;
}

void Console::showUsersDialog()
{
    ConsoleFeeds::openUsersEditor(*this);
    // The wait is closed after the editor, which covers a wait opened by the groups or
    // repositories download.
    closeWaitDialog();
}

bool Console::saveQueueCache()
{
    // Returns false when there is no jobs model or no connect dialog. Otherwise the queue is saved
    // to queue.xml along with the dispatcher address and login name from the connect dialog.
    if (!jobsModel || !connectDialog)
        return false;
    return jobsModel->saveCache(userDataFile(QStringLiteral("queue.xml")),
                                connectDialog->dispatcherAddress(), connectDialog->loginName());
}

bool Console::loadQueueCache()
{
    // Always returns true; the result of loadCache is not checked, and nothing is loaded without a
    // jobs model.
    if (jobsModel)
        jobsModel->loadCache(userDataFile(QStringLiteral("queue.xml")));
    return true;
}
