#pragma once

#include <rclientlib/RGroup.h>
#include <rclientlib/RUser.h>

#include <QList>
#include <QObject>
#include <QStringList>

class adminSession;

// The accounts exchange with the dispatcher: download of the directory
// settings, users and groups; the whole upload on OK; the replies to a
// directory update. Each record travels after the peer's acknowledgement.
// A record that fails to read is acknowledged anyway so the transfer goes on,
// dropped, and counted in the finished signals.
class accountsTransfer : public QObject
{
    Q_OBJECT
public:
    enum Code {
        AskAccounts = 913, DirectorySettings = 1075, AskUsers = 820, UsersBegin = 1046,
        UsersAck = 821, UserItem = 1047, UsersEnd = 1048, AskGroups = 910, GroupsBegin = 1069,
        GroupsAck = 911, GroupItem = 1070, GroupsEnd = 1071, StartUpload = 914,
        ReadyForUsers = 1076, ReadyForGroups = 1072, UpdateDirectory = 912,
        UpdateResult = 1073, UpdateRunning = 1074, UpdateFailed = 915,
    };

    explicit accountsTransfer(adminSession *session, QObject *parent = nullptr);

    void startDownload();
    void startUpload(const QList<RClientLib::RUser> &users, const QList<RClientLib::RGroup> &groups,
                     const QStringList &directorySettings);
    // Returns whether the code belongs to this exchange.
    bool handleMessage(int code, const QByteArray &payload);

    const QList<RClientLib::RUser> &users() const { return m_users; }
    const QList<RClientLib::RGroup> &groups() const { return m_groups; }
    const QStringList &directorySettings() const { return m_settings; }
    void clear();

    // The 24 settings, each followed by a line break.
    static QByteArray settingsPayload(const QStringList &settings);
    // Stored names of users, a line break, stored names of groups.
    static QByteArray namesPayload(const QList<RClientLib::RUser> &users,
                                   const QList<RClientLib::RGroup> &groups);

signals:
    void waitText(const QString &text);
    void waitRange(int maximum);
    void waitProgress(int value);
    // The download ended with the groups; dropped counts unreadable records.
    void downloadFinished(int droppedRecords);
    void uploadFinished();
    void directoryUpdateError(const QString &message);

private:
    adminSession *m_session;
    QList<RClientLib::RUser> m_users;
    QList<RClientLib::RGroup> m_groups;
    QStringList m_settings;
    int m_usersSent = 0;
    int m_groupsSent = 0;
    int m_dropped = 0;
};
