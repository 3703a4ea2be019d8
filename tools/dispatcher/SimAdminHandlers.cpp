// The management requests of the scripted dispatcher: the downloads and
// uploads behind the accounts, repositories, mailing lists, pools and
// dispatcher configuration dialogs, and the password change.
#include "SimConnection.h"

#include "SimAdministration.h"
#include "SimDispatcherServer.h"
#include "SimFarm.h"

#include <rnet/DispatcherMessageCodes.h>

#include <functional>

using namespace RClientLib;
namespace MC = MessageCode;

namespace {

// Turns each record into its marshalled text, keeping the input order, so each one becomes a
// single transfer item.
template <class Record>
QList<QByteArray> marshalled(const QVector<Record> &records)
{
    QList<QByteArray> items;
    for (const Record &record : records)
        items << record.Marshall();
    return items;
}

// Parses the text into a throwaway record only to learn whether it can be read; the parsed record
// is discarded.
template <class Record>
bool readable(const QByteArray &text)
{
    Record record;
    return record.Unmarshall(text);
}

// Items that fail to parse are skipped without notice, so the result can be shorter than the
// input; uploads check each item as it arrives, so stored lists normally keep every item.
template <class Record>
QVector<Record> unmarshalled(const QList<QByteArray> &items)
{
    QVector<Record> records;
    for (const QByteArray &text : items) {
        Record record;
        if (record.Unmarshall(text))
            records << record;
    }
    return records;
}

// An upload: begin, one item per record, end; the dispatcher acknowledges
// the begin and every item, and stores the records at the end.
struct UploadFamily
{
    // Code sent back for the begin message and for each accepted item.
    int ack = 0;
    // Label used only in log messages.
    const char *what = "";
    // Check run on each uploaded item; a false result drops the whole upload.
    std::function<bool(const QByteArray &)> valid;
    // Applied once, at the end message, to all items collected since the begin.
    std::function<void(SimDispatcherServer *, SimConnection *, const QList<QByteArray> &)> store;
};

// The table is built on the first call and shared by every connection after that.
const QHash<int, UploadFamily> &uploadFamilies()
{
    static const QHash<int, UploadFamily> families = {
        {MC::PoolsBegin,
         {MC::PoolsAck, "pools", readable<RPool>,
          [](SimDispatcherServer *server, SimConnection *from, const QList<QByteArray> &items) {
              server->farm()->setPools(unmarshalled<RPool>(items));
              server->notifyOthers(from, MC::PoolsChanged);
          }}},
        {MC::RepositoriesBegin,
         {MC::RepositoriesAck, "repositories",
          [](const QByteArray &text) {
              // The next free id follows the highest id: one it could not
              // follow, or a negative one, is refused.
              RRepository repository;
              // The store step computes getId() + 1, so an id of INT_MAX would overflow there.
              return repository.Unmarshall(text) && repository.getId() >= 0
                     && repository.getId() < INT_MAX;
          },
          [](SimDispatcherServer *server, SimConnection *from, const QList<QByteArray> &items) {
              SimAdministration &admin = server->administration();
              admin.repositories = unmarshalled<RRepository>(items);
              // The next id only grows. For example, uploaded ids 1 and 5 with a next id of 3 give
              // 6, and uploaded ids 1 and 2 with a next id of 7 leave it at 7.
              for (const RRepository &repository : admin.repositories)
                  admin.nextRepositoryId = qMax(admin.nextRepositoryId, repository.getId() + 1);
              server->notifyOthers(from, MC::DropRepositoriesCache);
          }}},
        {MC::UsersBegin,
         {MC::UsersAck, "users", readable<RUser>,
          [](SimDispatcherServer *server, SimConnection *from, const QList<QByteArray> &items) {
              server->administration().users = unmarshalled<RUser>(items);
              // The users upload does not close the dialog; it asks the console to upload the
              // groups next, and the end of the groups upload closes the wait dialog.
              from->send(MC::GroupsUploadStart, QByteArray());
          }}},
        {MC::GroupsBegin,
         {MC::GroupsAck, "groups", readable<RGroup>,
          [](SimDispatcherServer *server, SimConnection *from, const QList<QByteArray> &items) {
              server->administration().groups = unmarshalled<RGroup>(items);
              from->send(MC::CloseWaitDialog, QByteArray());
          }}},
        {MC::MailingListsBegin,
         {MC::MailingListsAck, "mailing lists", readable<RMailList>,
          [](SimDispatcherServer *server, SimConnection *, const QList<QByteArray> &items) {
              server->administration().mailLists = unmarshalled<RMailList>(items);
          }}},
    };
    return families;
}

// Maps any code to the begin code of its family. For example, UsersBegin + 1 (an item) and
// UsersBegin + 2 (the end) both give UsersBegin; a code outside every family gives 0.
int familyOf(int code)
{
    // Begin, item and end codes follow each other in every family.
    for (int begin : uploadFamilies().keys())
        if (code >= begin && code <= begin + 2)
            return begin;
    return 0;
}

} // namespace

void SimConnection::onUpload(const SimRequest &request)
{
    const int begin = familyOf(request.code);
    const UploadFamily &family = uploadFamilies().value(begin);
    // A repeated begin replaces any items collected so far with an empty list.
    if (request.code == begin) {
        m_uploads.insert(begin, {});
        send(family.ack, QByteArray());
        return;
    }
    // Pending uploads are kept per connection and keyed by family, so uploads of different
    // families can run side by side.
    auto it = m_uploads.find(begin);
    if (it == m_uploads.end()) {
        log(QStringLiteral("%1 upload message without a begin; ignored").arg(QLatin1String(family.what)));
        return;
    }
    if (request.code == begin + 1) {
        if (!family.valid(request.payload)) {
            // A record that cannot be read ends the upload: nothing is stored.
            m_server->log(QStringLiteral("#%1 uploaded %2 record cannot be read; upload dropped")
                              .arg(m_id)
                              .arg(QLatin1String(family.what)),
                          true);
            m_uploads.erase(it);
            return;
        }
        it->append(request.payload);
        sendAtOnce(family.ack, QByteArray());
        return;
    }
    // The entry is removed before storing, so any further items of this family are ignored until a
    // new begin arrives.
    const QList<QByteArray> items = *it;
    m_uploads.erase(it);
    log(QStringLiteral("%1 %2 stored").arg(items.size()).arg(QLatin1String(family.what)));
    family.store(m_server, this, items);
}

void SimConnection::onRepositories(const SimRequest &)
{
    const SimAdministration &admin = m_server->administration();
    // Unreadable repositories are sent after the readable ones and are included in the count.
    Transfer transfer{MC::RepositoriesItem, MC::RepositoriesEnd, QByteArray(),
                      marshalled(admin.repositories) + admin.unreadableRepositories, 0};
    // The header holds the next free id and then the item count. For example, two readable
    // repositories, one unreadable one and a next id of 3 give "3\n3\n".
    startTransfer(MC::RepositoriesAck, MC::RepositoriesBegin,
                  QByteArray::number(admin.nextRepositoryId) + '\n' + QByteArray::number(transfer.items.size()) + '\n', transfer);
}

void SimConnection::onAccountsConfig(const SimRequest &)
{
    // Each setting goes on its own line, and the last one is followed by a newline.
    send(MC::AccountsConfig, m_server->administration().directorySettings.join('\n') + '\n');
}

void SimConnection::onUsers(const SimRequest &)
{
    Transfer transfer{MC::UsersItem, MC::UsersEnd, QByteArray(), marshalled(m_server->administration().users), 0};
    startTransfer(MC::UsersAck, MC::UsersBegin, QByteArray::number(transfer.items.size()) + '\n', transfer);
}

void SimConnection::onGroups(const SimRequest &)
{
    Transfer transfer{MC::GroupsItem, MC::GroupsEnd, QByteArray(), marshalled(m_server->administration().groups),
                      0};
    startTransfer(MC::GroupsAck, MC::GroupsBegin, QByteArray::number(transfer.items.size()) + '\n', transfer);
}

void SimConnection::onAccountsUpload(const SimRequest &request)
{
    // Extra fields beyond the expected count are dropped. If there are too few, the stored
    // settings stay unchanged and the console's wait dialog is closed.
    if (request.fields.size() < SimAdministration::DirectorySettingsCount) {
        m_server->log(QStringLiteral("#%1 directory settings incomplete; ignored").arg(m_id), true);
        send(MC::CloseWaitDialog, QByteArray());
        return;
    }
    m_server->administration().directorySettings = request.fields.mid(0, SimAdministration::DirectorySettingsCount);
    // Tells the console to start the users upload, which then leads on to the groups upload.
    send(MC::UsersUploadReady, QByteArray());
}

void SimConnection::onDirectoryUpdate(const SimRequest &)
{
    // The scripted farm has no directory server to import from.
    send(MC::DirectoryUpdateResult, "0\nNo directory server is configured.\n");
}

void SimConnection::onMailLists(const SimRequest &)
{
    const SimAdministration &admin = m_server->administration();
    Transfer transfer{MC::MailingListsItem, MC::MailingListsEnd, QByteArray(),
                      marshalled(admin.mailLists) + admin.unreadableMailLists, 0};
    startTransfer(MC::MailingListsAck, MC::MailingListsBegin, QByteArray::number(transfer.items.size()) + '\n', transfer);
}

void SimConnection::onConfiguration(const SimRequest &)
{
    send(MC::DispatcherConfig, m_server->administration().configuration.Marshall());
}

void SimConnection::onStoreConfiguration(const SimRequest &request)
{
    RDispatcherConfiguration configuration;
    if (configuration.Unmarshall(request.payload))
        m_server->administration().configuration = configuration;
    else
        m_server->log(QStringLiteral("#%1 dispatcher configuration cannot be read; not stored").arg(m_id), true);
    // The console waits for this in every case.
    send(MC::CloseWaitDialogAlt, QByteArray());
}

void SimConnection::onChangePassword(const SimRequest &request)
{
    // With fewer than two fields, changePassword is never called and the reply is "0".
    const bool changed = request.fields.size() >= 2
                         && m_server->changePassword(m_user, QString::fromUtf8(request.field(0)),
                                                     QString::fromUtf8(request.field(1)));
    send(MC::PasswordChangeResult, changed ? "1\n" : "0\n");
}

void SimConnection::onHistoryStatus(const SimRequest &)
{
    // Ranges of the stored statistics and chunk history.
    send(MC::HistoryStatus, m_server->history().statusPayload());
}
