/*
 * Moves four record families between the console and the dispatcher one record at a time, each
 * record acknowledged. A download opens only on a begin message the console asked for. Each
 * readable item is appended and acknowledged, and the end message hands the list, through
 * m_link.later, to whatever waits for it. An upload runs the other way: each acknowledgement from
 * the dispatcher makes sendNext send one record, and the last acknowledgement sends the end code.
 * The per-family counters count received records in a download and sent records in an upload.
 */
#include "AccountsTopic.h"

#include "DispatcherLink.h"

#include "Console.h"
#include "ConsoleFeeds.h"
#include "DispatcherMessage.h"
#include "DispatcherMessageCodes.h"

#include <admin/accountsPayloads.h>
#include <reports/logsBaseModel.h>
#include <rclientlib/RGroup.h>
#include <rclientlib/RMailList.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
// Reads one record of a list exchange into a new object; null when the
// record cannot be read.
template <class Record>
Record *readRecord(const QByteArray &payload)
{
    // On success the caller owns the record; a record that fails to unmarshall is deleted here.
    auto *record = new Record;
    if (record->Unmarshall(payload))
        return record;
    delete record;
    return nullptr;
}

// The wait dialog's bar follows a list of thousands of records without a
// repaint per record: at most one move per pace, and the count at the end.
constexpr int ProgressPaceMs = 40;

void paceProgress(Console &console, QElapsedTimer &pace, int value)
{
    // An invalid timer, as before the first call, always moves the bar. After that, a call within
    // 40 ms of the last move is skipped, so records arriving every millisecond move it about once
    // in forty.
    if (pace.isValid() && pace.elapsed() < ProgressPaceMs)
        return;
    pace.start();
    console.setWaitProgress(value);
}

// Sends the next record of an upload on its acknowledgement; the end
// message once all went. True when the upload ended.
template <class Record>
bool sendNext(DispatcherLink &link, const QList<Record *> &list, int &sent, int itemCode,
              int endCode, Console &console, QElapsedTimer &pace)
{
    // Trace for two records: the first two acknowledgements send records 0 and 1, leaving sent at
    // 2. The third finds sent equal to the size, sets the bar to 2 and sends the end code. An
    // empty list ends on its first acknowledgement.
    if (sent < list.size()) {
        link.replyAtOnce(itemCode, list.at(sent)->Marshall());
        ++sent;
        paceProgress(console, pace, sent);
        return false;
    }
    console.setWaitProgress(sent);
    link.reply(endCode);
    return true;
}
} // namespace

AccountsTopic::AccountsTopic(DispatcherLink &link, Console &console) : LinkTopic(link, console)
{
    namespace Code = MessageCode;
    // The codes of each family, for both directions, go to one handler that switches on the code.
    link.route({Code::RepositoriesBegin, Code::RepositoriesItem, Code::RepositoriesEnd,
                Code::RepositoriesAck, Code::DropRepositoriesCache},
               [this](const DispatcherMessage &message) { handleRepositories(message); });
    link.route({Code::AccountsConfig, Code::UsersBegin, Code::UsersItem, Code::UsersEnd,
                Code::GroupsBegin, Code::GroupsItem, Code::GroupsEnd, Code::UsersUploadReady,
                Code::UsersAck, Code::GroupsUploadStart, Code::GroupsAck},
               [this](const DispatcherMessage &message) { handleAccounts(message); });
    link.route({Code::MailingListsBegin, Code::MailingListsItem, Code::MailingListsEnd,
                Code::MailingListsAck},
               [this](const DispatcherMessage &message) { handleMailLists(message); });
}

bool AccountsTopic::ListDownload::begin()
{
    // A begin with no pending request is refused. Clearing asked means a second begin for the same
    // request is refused too.
    if (!asked)
        return false;
    asked = false;
    open = true;
    return true;
}

// A record that cannot be read is counted and left out, and the transfer
// goes on.
template <class Record>
bool AccountsTopic::receive(ListDownload &download, const QByteArray &payload, QList<Record *> &list,
                            int &received, const QString &family)
{
    if (!download.open)
        return false;
    // The bound is checked before appending. With MaxRecords at 100000, the 100001st item finds
    // the list full, and everything received so far is deleted rather than kept as a cut-off list;
    // false means no acknowledgement.
    if (list.size() >= MaxRecords) {
        download.open = false;
        qDeleteAll(list);
        list.clear();
        endOverlongList(family);
        return false;
    }
    if (Record *record = readRecord<Record>(payload)) {
        list.append(record);
        ++received;
        paceProgress(m_console, m_progressPace, received);
    } else {
        // An unreadable record is still acknowledged, so the transfer goes on; it is only counted
        // for the report at the end.
        ++m_unreadRecords;
    }
    return true;
}

void AccountsTopic::endOverlongList(const QString &family)
{
    // The download is now closed, so its end message will be ignored and nothing deferred will
    // run. That is why the waiters are forgotten and the wait dialog is closed here. The unread
    // count is also dropped, so no later report mixes it in.
    forgetWaiters();
    m_unreadRecords = 0;
    m_console.closeWaitDialog();
    if (logsBaseModel *log = m_console.logsModel())
        log->addConsoleFailure(tr("The Dispatcher service sent more than %L1 %2: the console stopped "
                                  "the download there and left them out.")
                                   .arg(MaxRecords)
                                   .arg(family),
                               m_link.linkAddress(), m_link.linkLogin());
}

AccountsTopic::~AccountsTopic()
{
    clearUsers();
    clearGroups();
    clearMailLists();
    dropRepositories();
}

void AccountsTopic::forgetWaiters()
{
    m_accountsAsked = false;
    m_accountsRequested = false;
    m_hostWaiting = nullptr;
    m_platformWaiting = 0;
}

void AccountsTopic::linkStarting()
{
    // Only the transfer flags are reset; records already held stay until the next begin or clear.
    for (ListDownload *download :
         {&m_repositoriesDownload, &m_usersDownload, &m_groupsDownload, &m_mailListsDownload})
        *download = ListDownload();
    m_accountsAsked = false;
    // With the cache marked stale, the next accounts download asks for repositories again.
    m_repositoriesCached = false;
    m_hostWaiting = nullptr;
    m_platformWaiting = 0;
}

void AccountsTopic::restartUploads()
{
    m_repositoriesSent = 0;
    m_usersSent = 0;
    m_groupsSent = 0;
    m_mailListsSent = 0;
}

void AccountsTopic::reportUnreadRecords(const QString &family)
{
    if (m_unreadRecords == 0)
        return;
    // The count is reset before the message, so each exchange is reported once.
    const int count = m_unreadRecords;
    m_unreadRecords = 0;
    m_link.tell(ConsoleMessages::Kind::Critical,
                tr("%1 of the %2 sent by the Dispatcher service could not be read and were left "
                   "out.")
                    .arg(count)
                    .arg(family));
}

// ---- repositories ------------------------------------------------------------

void AccountsTopic::handleRepositories(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::RepositoriesBegin:
        // The old records are deleted only when a begin the console asked for opens the list.
        if (!m_repositoriesDownload.begin())
            break;
        qDeleteAll(m_repositories);
        m_repositories.clear();
        m_unreadRecords = 0;
        // An empty first field gives 1 as the next id. A second field, when present, is the
        // expected record count for the bar.
        m_nextRepositoryId = message.field(0).isEmpty() ? 1 : message.intField(0);
        m_repositoriesSent = 0;
        if (message.hasFields(2))
            m_console.setWaitRange(0, message.intField(1));
        reply(Code::RepositoriesAck);
        break;
    case Code::RepositoriesItem:
        if (receive(m_repositoriesDownload, message.payload, m_repositories, m_repositoriesSent,
                    tr("repositories")))
            m_link.replyAtOnce(Code::RepositoriesAck);
        break;
    case Code::RepositoriesEnd:
        if (!m_repositoriesDownload.open)
            break;
        m_repositoriesDownload.open = false;
        m_console.setWaitProgress(m_repositoriesSent);
        m_repositoriesCached = true;
        reportUnreadRecords(tr("repositories"));
        // One waiter is served, in this order: the accounts editor, a node's preferences, a
        // platform's clipboard preferences, and otherwise the repositories editor. Each runs
        // through m_link.later, not inside this handler.
        if (m_accountsRequested) {
            m_accountsRequested = false;
            m_link.later([this]() { showUsersDialog(); });
        } else if (m_hostWaiting) {
            // The deferred call holds the connection as a QPointer, so a connection deleted in the
            // meantime is skipped.
            const QPointer<QObject> host = m_hostWaiting;
            m_hostWaiting = nullptr;
            m_link.later([this, host]() {
                if (host)
                    ConsoleFeeds::requestNodePreferences(m_console, host);
            });
        } else if (m_platformWaiting) {
            const int platform = m_platformWaiting;
            m_platformWaiting = 0;
            m_link.later([this, platform]() {
                m_console.closeWaitDialog();
                m_console.showClipboardPreferences(platform);
            });
        } else {
            m_link.later([this]() { editRepositories(); });
        }
        break;
    case Code::RepositoriesAck:
        // In an upload, each acknowledgement sends the next record, and the wait dialog closes
        // once the end code has gone.
        if (sendNext(m_link, m_repositories, m_repositoriesSent, Code::RepositoriesItem,
                     Code::RepositoriesEnd, m_console, m_progressPace))
            m_console.closeWaitDialog();
        break;
    case Code::DropRepositoriesCache:
        dropRepositories();
        break;
    default:
        break;
    }
}

void AccountsTopic::requestRepositories()
{
    // A direct request clears the accounts waiter, so this download's end does not open the
    // accounts editor.
    m_accountsRequested = false;
    // Without a link no reply would close the wait dialog, and nothing
    // waits for the list.
    if (!m_link.sendRequest(MessageCode::RepositoriesRequest)) {
        forgetWaiters();
        return;
    }
    // asked is set only once the request is out; a failed send returns before this line and before
    // any wait dialog is shown.
    m_repositoriesDownload.asked = true;
    m_console.showWaitDialog(
        tr("Getting repositories configuration from the Dispatcher service..."), true);
    // The bar starts at 0 of 1; a begin message that carries a count replaces this range.
    m_console.setWaitRange(0, 1);
    m_console.setWaitProgress(0);
}

void AccountsTopic::editRepositories()
{
    m_console.closeWaitDialog();
    // The editor runs modally: the link that sent the records may end, and
    // another come up, meanwhile.
    const quint64 generation = m_link.generation();
    // Nothing is sent if the editor is cancelled, if the link is offline, or if the link's
    // generation changed while the editor ran.
    if (!ConsoleFeeds::runRepositoriesEditor(m_console) || !m_link.isOnline()
        || m_link.generation() != generation)
        return;
    m_console.showWaitDialog(
        tr("Sending repositories configuration to the Dispatcher service..."), true);
    m_repositoriesSent = 0;
    m_console.setWaitRange(0, m_repositories.size());
    m_console.setWaitProgress(0);
    // The begin message carries the ids of the records to be sent, comma separated, for example
    // "3,7,12"; the records then follow, one per acknowledgement.
    QStringList ids;
    for (const RClientLib::RRepository *repository : qAsConst(m_repositories))
        ids.append(QString::number(repository->getId()));
    m_link.sendRequest(MessageCode::RepositoriesBegin, ids.join(QLatin1Char(',')).toUtf8());
    // The edited list is marked cached, so the GroupsEnd branch opens the accounts editor without
    // asking for repositories.
    m_repositoriesCached = true;
}

void AccountsTopic::dropRepositories()
{
    qDeleteAll(m_repositories);
    m_repositories.clear();
    m_repositoriesCached = false;
}

// ---- accounts ------------------------------------------------------------------

void AccountsTopic::handleAccounts(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::AccountsConfig:
        // A settings message the Manage menu did not ask for is ignored.
        if (!m_accountsAsked)
            break;
        m_accountsAsked = false;
        m_directorySettings = message.fields();
        // The settings only start the users download; the editor opens after the groups, and the
        // repositories when needed, are in.
        requestUsers();
        break;
    case Code::UsersBegin:
        if (!m_usersDownload.begin())
            break;
        clearUsers();
        // The unread count starts here and runs through the groups download, which does not reset
        // it, so one report covers both lists.
        m_unreadRecords = 0;
        m_usersSent = 0;
        m_console.setWaitRange(0, message.intField(0));
        reply(Code::UsersAck);
        break;
    case Code::UsersItem:
        if (receive(m_usersDownload, message.payload, m_users, m_usersSent, tr("users")))
            m_link.replyAtOnce(Code::UsersAck);
        break;
    case Code::UsersEnd:
        if (!m_usersDownload.open)
            break;
        m_usersDownload.open = false;
        m_console.setWaitProgress(m_usersSent);
        requestGroups();
        break;
    case Code::GroupsBegin:
        if (!m_groupsDownload.begin())
            break;
        clearGroups();
        m_groupsSent = 0;
        // An empty count leaves the bar and the wait dialog as they are; a count resets the range
        // and shows the groups wait text.
        if (!message.field(0).isEmpty()) {
            m_console.setWaitRange(0, message.intField(0));
            m_console.showWaitDialog(
                tr("Getting groups configuration from the Dispatcher service..."), true);
        }
        reply(Code::GroupsAck);
        break;
    case Code::GroupsItem:
        if (receive(m_groupsDownload, message.payload, m_groups, m_groupsSent, tr("groups")))
            m_link.replyAtOnce(Code::GroupsAck);
        break;
    case Code::GroupsEnd:
        if (!m_groupsDownload.open)
            break;
        m_groupsDownload.open = false;
        m_console.setWaitProgress(m_groupsSent);
        reportUnreadRecords(tr("users and groups"));
        // When repositories are cached, the editor opens now. Otherwise they are fetched first,
        // and their end message, seeing m_accountsRequested, opens the editor.
        if (m_repositoriesCached) {
            m_link.later([this]() { showUsersDialog(); });
        } else {
            m_accountsRequested = true;
            askRepositories();
        }
        break;
    // The accounts upload starts with a begin that carries every user's account name and every
    // group's name.
    case Code::UsersUploadReady: {
        QStringList userNames;
        for (const RClientLib::RUser *user : qAsConst(m_users))
            userNames.append(QString::fromUtf8(user->getAccountName()));
        QStringList groupNames;
        for (const RClientLib::RGroup *group : qAsConst(m_groups))
            groupNames.append(QString::fromUtf8(group->getGroupName()));
        reply(Code::UsersBegin, AccountsPayloads::names(userNames, groupNames));
        break;
    }
    case Code::UsersAck:
        // The users are deleted once their end code has gone; the groups stay for their own
        // upload, which starts on GroupsUploadStart.
        if (sendNext(m_link, m_users, m_usersSent, Code::UsersItem, Code::UsersEnd, m_console,
                     m_progressPace))
            clearUsers();
        break;
    case Code::GroupsUploadStart:
        reply(Code::GroupsBegin);
        break;
    case Code::GroupsAck:
        if (sendNext(m_link, m_groups, m_groupsSent, Code::GroupsItem, Code::GroupsEnd, m_console,
                     m_progressPace))
            clearGroups();
        break;
    default:
        break;
    }
}

void AccountsTopic::requestAccounts()
{
    // Only a request that actually went out arms the wait for the settings message.
    m_accountsAsked = m_link.sendRequest(MessageCode::AccountsConfigRequest);
}

void AccountsTopic::directoryUpdated()
{
    if (m_console.configureUsersDialog())
        requestUsers();
}

void AccountsTopic::requestUsers()
{
    m_usersDownload.asked = true;
    reply(MessageCode::AccountsRequest);
}

void AccountsTopic::requestGroups()
{
    m_groupsDownload.asked = true;
    reply(MessageCode::GroupsRequest);
}

void AccountsTopic::askRepositories()
{
    m_repositoriesDownload.asked = true;
    reply(MessageCode::RepositoriesRequest);
}

void AccountsTopic::requestMailLists()
{
    m_mailListsDownload.asked = m_link.sendRequest(MessageCode::MailingListsRequest);
}

void AccountsTopic::showUsersDialog()
{
    ConsoleFeeds::openUsersEditor(m_console);
    m_console.closeWaitDialog();
}

void AccountsTopic::clearUsers()
{
    qDeleteAll(m_users);
    m_users.clear();
}

void AccountsTopic::clearGroups()
{
    qDeleteAll(m_groups);
    m_groups.clear();
}

// ---- mailing lists -------------------------------------------------------------

void AccountsTopic::handleMailLists(const DispatcherMessage &message)
{
    namespace Code = MessageCode;
    switch (message.code) {
    case Code::MailingListsBegin:
        if (!m_mailListsDownload.begin())
            break;
        clearMailLists();
        m_unreadRecords = 0;
        m_mailListsSent = 0;
        // Without a count, the bar keeps its current range.
        if (!message.field(0).isEmpty())
            m_console.setWaitRange(0, message.intField(0));
        reply(Code::MailingListsAck);
        break;
    case Code::MailingListsItem:
        if (receive(m_mailListsDownload, message.payload, m_mailLists, m_mailListsSent, tr("mailing lists")))
            m_link.replyAtOnce(Code::MailingListsAck);
        break;
    case Code::MailingListsEnd:
        if (!m_mailListsDownload.open)
            break;
        m_mailListsDownload.open = false;
        m_console.setWaitProgress(m_mailListsSent);
        reportUnreadRecords(tr("mailing lists"));
        m_link.later([this]() { editMailLists(); });
        break;
    case Code::MailingListsAck:
        if (sendNext(m_link, m_mailLists, m_mailListsSent, Code::MailingListsItem,
                     Code::MailingListsEnd, m_console, m_progressPace)) {
            clearMailLists();
            m_console.closeWaitDialog();
        }
        break;
    default:
        break;
    }
}

void AccountsTopic::editMailLists()
{
    m_console.closeWaitDialog();
    // The editor runs modally: the link that sent the lists may end, and
    // another come up, meanwhile.
    const quint64 generation = m_link.generation();
    // If the editor is cancelled or the link changed, no upload follows, so the downloaded lists
    // are deleted.
    if (!ConsoleFeeds::runMailListsEditor(m_console) || !m_link.isOnline()
        || m_link.generation() != generation) {
        clearMailLists();
        return;
    }
    m_console.showWaitDialog(
        tr("Sending distribution lists content to the Dispatcher service..."), true);
    m_console.setWaitRange(0, m_mailLists.size());
    m_console.setWaitProgress(0);
    // The counter restarts so the first acknowledgement sends record 0.
    m_mailListsSent = 0;
    m_link.sendRequest(MessageCode::MailingListsBegin);
}

void AccountsTopic::clearMailLists()
{
    qDeleteAll(m_mailLists);
    m_mailLists.clear();
}
