#pragma once

#include "LinkTopic.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <QList>
#include <QPointer>
#include <QStringList>

class QObject;
class QString;
struct DispatcherMessage;

namespace RClientLib {
class RGroup;
class RMailList;
class RRepository;
class RUser;
} // namespace RClientLib

// The record lists the administration editors work on, exchanged with the
// dispatcher in both directions: repositories, user accounts and groups
// (with the directory settings) and mailing lists. The lists own their
// records.
class AccountsTopic : public LinkTopic
{
    Q_DECLARE_TR_FUNCTIONS(AccountsTopic)

public:
    // Longest list of one family taken from the dispatcher: past it the
    // download ends, and the event log says so.
    static constexpr int MaxRecords = 100000;

    AccountsTopic(DispatcherLink &link, Console &console);
    ~AccountsTopic() override;

    QList<RClientLib::RRepository *> &repositories() { return m_repositories; }
    QList<RClientLib::RUser *> &users() { return m_users; }
    QList<RClientLib::RGroup *> &groups() { return m_groups; }
    QList<RClientLib::RMailList *> &mailLists() { return m_mailLists; }
    QStringList &directorySettings() { return m_directorySettings; }
    int nextRepositoryId() const { return m_nextRepositoryId; }
    // The console holds the dispatcher's repositories.
    bool repositoriesCached() const { return m_repositoriesCached; }

    // What the next repositories download is for: the accounts editor, the
    // preferences of a node (its connection), the node settings clipboard
    // of a platform; none of them: the repositories editor.
    void setAccountsRequested(bool requested) { m_accountsRequested = requested; }
    void setHostWaiting(QObject *hostConnection) { m_hostWaiting = hostConnection; }
    QObject *hostWaiting() const { return m_hostWaiting; }
    void setPlatformWaiting(int platform) { m_platformWaiting = platform; }
    void forgetWaiters();

    // A new link: nothing cached, nothing waits.
    void linkStarting();
    // The uploads start again from their first record.
    void restartUploads();

    // The accounts download of the Manage menu: the directory settings,
    // then the users, the groups and, when not cached, the repositories.
    void requestAccounts();
    // A directory update the users editor asked for succeeded: while the
    // editor is open its users and groups are downloaded again.
    void directoryUpdated();
    void requestMailLists();
    void requestRepositories();
    // The repositories editor, then the upload of what the user accepted.
    void editRepositories();
    void showUsersDialog();
    void clearUsers();
    void clearGroups();
    void clearMailLists();
    void dropRepositories();

private:
    // A list download: its begin opens it only when the console asked for
    // it, once per request; a begin nobody asked for changes nothing.
    struct ListDownload
    {
        bool asked = false;
        bool open = false;
        // Takes the begin message: true when the list may open.
        bool begin();
    };

    void requestUsers();
    void requestGroups();
    void askRepositories();
    // Appends a received record while the list is open and short enough;
    // true when it is acknowledged.
    template <class Record>
    bool receive(ListDownload &download, const QByteArray &payload, QList<Record *> &list,
                 int &received, const QString &family);
    // A list grown past the bound: the download ends there, what it
    // brought goes and nothing waits for it any more.
    void endOverlongList(const QString &family);
    void handleRepositories(const DispatcherMessage &message);
    void handleAccounts(const DispatcherMessage &message);
    void handleMailLists(const DispatcherMessage &message);
    // Tells the user how many records of the exchange that just ended could
    // not be read.
    void reportUnreadRecords(const QString &family);
    void editMailLists();

    QList<RClientLib::RRepository *> m_repositories;
    QList<RClientLib::RUser *> m_users;
    QList<RClientLib::RGroup *> m_groups;
    QList<RClientLib::RMailList *> m_mailLists;
    QStringList m_directorySettings;
    int m_nextRepositoryId = 0;
    int m_repositoriesSent = 0;
    int m_usersSent = 0;
    int m_groupsSent = 0;
    int m_mailListsSent = 0;
    bool m_repositoriesCached = false;
    bool m_accountsRequested = false;
    QPointer<QObject> m_hostWaiting;
    int m_platformWaiting = 0;
    // Records of the running list exchange that could not be read.
    int m_unreadRecords = 0;
    // When the wait dialog's bar last moved.
    QElapsedTimer m_progressPace;
    // The Manage menu asked for the accounts; their settings message is
    // awaited.
    bool m_accountsAsked = false;
    // Downloads between their begin and end messages: a record sent
    // outside one is dropped without an acknowledgement.
    ListDownload m_repositoriesDownload;
    ListDownload m_usersDownload;
    ListDownload m_groupsDownload;
    ListDownload m_mailListsDownload;
};
