/*
 * Drives the accounts exchange with the dispatcher in lock step: each request goes out only when
 * the peer's reply arrives in handleMessage. A download runs settings, then users, then groups,
 * and ends with downloadFinished on GroupsEnd. An upload starts with the padded settings; the
 * peer's ReadyForUsers and ReadyForGroups open each phase, and each acknowledgement pulls the next
 * record. m_users and m_groups hold the download results and also serve as the upload queue, with
 * m_usersSent and m_groupsSent as indexes into them.
 */
#include "accountsTransfer.h"

#include "adminSession.h"

using RClientLib::RGroup;
using RClientLib::RUser;

namespace {
QList<QByteArray> payloadFields(const QByteArray &payload) { return payload.split('\n'); }

// Reads the first line as a count and returns 0 when it is not a number or is not positive. For
// example, "12\nx" gives 12 and "-3" gives 0.
int firstNumber(const QByteArray &payload)
{
    bool ok = false;
    const int value = payloadFields(payload).value(0).toInt(&ok);
    return ok && value > 0 ? value : 0;
}
} // namespace

accountsTransfer::accountsTransfer(adminSession *session, QObject *parent)
    : QObject(parent)
    , m_session(session)
{
}

void accountsTransfer::clear()
{
    m_users.clear();
    m_groups.clear();
}

void accountsTransfer::startDownload()
{
    emit waitText(tr("Getting accounts configuration from the Dispatcher service..."));
    emit waitRange(1);
    emit waitProgress(0);
    m_session->sendRequest(AskAccounts);
}

// Out-of-range value(i) yields an empty string, so two settings give two texts followed by 22 bare
// line breaks.
QByteArray accountsTransfer::settingsPayload(const QStringList &settings)
{
    QByteArray payload;
    for (int i = 0; i < 24; ++i)
        payload += settings.value(i).toUtf8() + '\n';
    return payload;
}

// Users "a" and "b" with group "g" give "a,b\ng"; with no users the result starts with the line
// break.
QByteArray accountsTransfer::namesPayload(const QList<RUser> &users, const QList<RGroup> &groups)
{
    QList<QByteArray> userNames, groupNames;
    for (const RUser &user : users)
        userNames << user.getAccountName();
    for (const RGroup &group : groups)
        groupNames << group.getGroupName();
    return userNames.join(',') + '\n' + groupNames.join(',');
}

void accountsTransfer::startUpload(const QList<RUser> &users, const QList<RGroup> &groups,
                                   const QStringList &directorySettings)
{
    m_users = users;
    m_groups = groups;
    // Keeps exactly 24 entries: from 30 settings the first 24 are kept, and 5 settings get 19
    // empty ones added.
    m_settings = directorySettings.mid(0, 24);
    while (m_settings.size() < 24)
        m_settings << QString();
    emit waitText(tr("Sending users configuration to the Dispatcher service..."));
    m_usersSent = 0;
    m_groupsSent = 0;
    emit waitRange(m_users.size() + m_groups.size());
    emit waitProgress(0);
    m_session->sendRequest(StartUpload, settingsPayload(m_settings));
}

bool accountsTransfer::handleMessage(int code, const QByteArray &payload)
{
    switch (code) {
    case DirectorySettings:
        // Splitting a payload that ends with a line break leaves a trailing empty field, so 24
        // terminated lines give 25 entries.
        m_settings.clear();
        for (const QByteArray &field : payloadFields(payload))
            m_settings << QString::fromUtf8(field);
        // The drop count restarts here because a full download begins with the settings.
        m_dropped = 0;
        m_session->sendRequest(AskUsers);
        return true;
    case UsersBegin:
        m_users.clear();
        m_usersSent = 0;
        emit waitRange(firstNumber(payload));
        m_session->sendRequest(UsersAck);
        return true;
    case UserItem: {
        RUser user;
        // A record that fails to read adds nothing and moves no progress, but the acknowledgement
        // still asks for the next one.
        if (user.Unmarshall(payload)) {
            m_users << user;
            emit waitProgress(++m_usersSent);
        } else {
            ++m_dropped;
        }
        m_session->sendRequest(UsersAck);
        return true;
    }
    case UsersEnd:
        m_session->sendRequest(AskGroups);
        return true;
    case GroupsBegin:
        m_groups.clear();
        m_groupsSent = 0;
        emit waitRange(firstNumber(payload));
        emit waitText(tr("Getting groups configuration from the Dispatcher service..."));
        m_session->sendRequest(GroupsAck);
        return true;
    case GroupItem: {
        RGroup group;
        if (group.Unmarshall(payload)) {
            m_groups << group;
            emit waitProgress(++m_groupsSent);
        } else {
            ++m_dropped;
        }
        m_session->sendRequest(GroupsAck);
        return true;
    }
    case GroupsEnd:
        emit downloadFinished(m_dropped);
        return true;
    case ReadyForUsers:
        m_usersSent = 0;
        m_session->sendRequest(UsersBegin, namesPayload(m_users, m_groups));
        return true;
    case UsersAck:
        // With no users, the first acknowledgement sends UsersEnd at once.
        if (m_usersSent < m_users.size()) {
            m_session->sendRequest(UserItem, m_users.at(m_usersSent).Marshall());
            emit waitProgress(++m_usersSent);
        } else {
            m_users.clear();
            m_session->sendRequest(UsersEnd);
        }
        return true;
    case ReadyForGroups:
        m_groupsSent = 0;
        m_session->sendRequest(GroupsBegin);
        return true;
    case GroupsAck:
        if (m_groupsSent < m_groups.size()) {
            m_session->sendRequest(GroupItem, m_groups.at(m_groupsSent).Marshall());
            emit waitProgress(++m_groupsSent);
        } else {
            m_groups.clear();
            m_session->sendRequest(GroupsEnd);
            // The finish is signalled as soon as GroupsEnd is sent, without waiting for any reply.
            emit uploadFinished();
        }
        return true;
    case UpdateResult: {
        const QList<QByteArray> fields = payloadFields(payload);
        // A reply with fewer than two lines is ignored.
        if (fields.size() < 2)
            return true;
        bool ok = false;
        // On success the users and groups are fetched again starting at AskUsers, so the settings
        // are not refetched and m_dropped is not reset. A zero or unreadable status reports the
        // second line as the error.
        if (fields.at(0).toInt(&ok) != 0 && ok)
            m_session->sendRequest(AskUsers);
        else
            emit directoryUpdateError(tr("LDAP objects update error: %1").arg(QString::fromUtf8(fields.at(1))));
        return true;
    }
    case UpdateRunning:
        emit directoryUpdateError(tr("LDAP objects update already in progress, please wait for termination."));
        return true;
    case UpdateFailed:
        emit directoryUpdateError(tr("LDAP objects update error. You may miss the required privileges."));
        return true;
    default:
        // Returning false lets the caller pass the code on to another handler.
        return false;
    }
}
