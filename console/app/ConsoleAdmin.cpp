// The accounts editor, the pools editor and the job view's owner and pools
// choosers, handed the console's session, models and wait dialog.
#include "Console.h"

#include "link/AccountsTopic.h"
#include "link/DispatcherLink.h"

#include <QueueServices.h>
#include <admin/ConfigurePools.h>
#include <admin/ConfigureUsers.h>
#include <admin/accountsPayloads.h>
#include <admin/adminSession.h>
#include <admin/poolsModel.h>
#include <admin/selectPool.h>
#include <admin/userSelector.h>
#include <core/DispatcherSession.h>
#include <nodes/instance.h>
#include <nodes/instancesBaseModel.h>
#include <rnet/DispatcherMessageCodes.h>

#include <rclientlib/RGroup.h>
#include <rclientlib/RPool.h>
#include <rclientlib/RUser.h>

#include <QPointer>
#include <QStandardItemModel>

namespace {

// The administration editors' session over the console's own.
class ConsoleAdminSession : public adminSession
{
public:
    ConsoleAdminSession(DispatcherSession *session, QObject *parent)
        : adminSession(parent), m_session(session)
    {
        connect(session, &DispatcherSession::rightsChanged, this, &adminSession::rightsChanged);
        connect(session, &DispatcherSession::onlineChanged, this, &adminSession::onlineChanged);
    }
    // Requests, rights and online state are read from the console's session on each call, so no
    // copy of them is kept here.
    bool sendRequest(int code, const QByteArray &payload) override { return m_session->sendRequest(code, payload); }
    unsigned long long rights() const override { return m_session->rights(); }
    bool isOnline() const override { return m_session->isOnline(); }

private:
    // Not owned: taken from the console when the session is made and never replaced.
    DispatcherSession *m_session;
};

// Looks the session up by object name among the console's direct children and makes it only when
// absent, so repeated calls return the same session; it is parented to the console and lives as
// long as it.
adminSession *adminSessionOf(Console &console)
{
    const QString name = QStringLiteral("consoleAdminSession");
    if (auto *session = console.findChild<adminSession *>(name, Qt::FindDirectChildrenOnly))
        return session;
    // Forwards the console session's rights and online changes as this session's own signals, so
    // editors built on it follow the live link without knowing the console.
    auto *session = new ConsoleAdminSession(console.dispatcherSession(), &console);
    session->setObjectName(name);
    return session;
}

// Appends each instance of the console's instances model to a value list; with no instances model
// the list is empty.
QVector<RClientLib::RNode> instancesOf(const Console &console)
{
    QVector<RClientLib::RNode> nodes;
    if (console.instancesModel()) {
        for (const instance *node : console.instancesModel()->instances())
            nodes.append(*node);
    }
    return nodes;
}

// The job templates as the details dialog lists them: id, then name.
QAbstractItemModel *templatesListOf(const QueueServices &services, QObject *owner)
{
    // Two columns and no rows at first; when the services have no templates function the model
    // stays empty, and it is deleted with owner.
    auto *model = new QStandardItemModel(0, 2, owner);
    if (services.templates) {
        for (const QPair<int, QString> &entry : services.templates()) {
            auto *id = new QStandardItem;
            id->setData(entry.first, Qt::DisplayRole);
            model->appendRow({id, new QStandardItem(entry.second)});
        }
    }
    return model;
}

} // namespace

void Console::showConfigureUsers()
{
    // The editor is made once and kept in m_configureUsersDialog until it is accepted or
    // dismissed; later calls refill, show and raise the same window.
    auto *editor = qobject_cast<ConfigureUsers *>(m_configureUsersDialog);
    if (!editor) {
        editor = new ConfigureUsers(adminSessionOf(*this), this);
        QIcon admin, user;
        loadIcon(admin, QStringLiteral("Users/"), QStringLiteral("users/admin"));
        loadIcon(user, QStringLiteral("Users/"), QStringLiteral("users/user"));
        editor->setIcons(admin, user);
        editor->setPoolsModel(m_poolsModelPtr);
        editor->setTemplatesModel(templatesListOf(m_queueServices, editor));
        connect(editor, &ConfigureUsers::acceptRequested, this, &Console::configureUsersAccepted);
        connect(editor, &ConfigureUsers::dismissRequested, this, &Console::configureUsersDismissed);
        // A directory update shows the wait dialog with an empty range and no progress, since it
        // has no count to measure.
        connect(editor, &ConfigureUsers::directoryUpdateStarted, this, [this](const QString &text) {
            setWaitRange(0, 0);
            setWaitProgress(0);
            showWaitDialog(text, true);
        });
        m_configureUsersDialog = editor;
    }
    AccountsTopic &accounts = m_link->accounts();
    // A visible editor keeps its directory page as the user edited it.
    if (!editor->isVisible()) {
        editor->setRepositories(&accounts.repositories());
        editor->setDirectorySettings(accounts.directorySettings());
    }
    // Users and groups are copied out of the topic's pointer lists on every call, so an editor
    // already open is refilled with the topic's current records.
    QList<RClientLib::RUser> users;
    for (const RClientLib::RUser *record : qAsConst(accounts.users()))
        users.append(*record);
    QList<RClientLib::RGroup> groups;
    for (const RClientLib::RGroup *record : qAsConst(accounts.groups()))
        groups.append(*record);
    editor->setUsers(users);
    editor->setGroups(groups);
    // The gate is taken from the current link on each call, so the OK button is guarded for the
    // link the editor was just filled from.
    m_configureUsersGate = m_link->editorGate();
    m_configureUsersGate.guard(editor, {editor->okButton()});
    closeWaitDialog();
    editor->show();
    editor->raise();
}

void Console::configureUsersAccepted()
{
    auto *editor = qobject_cast<ConfigureUsers *>(m_configureUsersDialog);
    if (!editor)
        return;
    // The editor stays open across links: what it holds was read from the
    // link that filled it and goes to no other dispatcher. The user is told
    // and may copy from it, then cancel it.
    if (!m_configureUsersGate.mayClose(editor))
        return;
    editor->hide();
    showWaitDialog(tr("Sending users configuration to the Dispatcher service..."), true);
    AccountsTopic &accounts = m_link->accounts();
    // The topic's users and groups are replaced wholesale by copies of the editor's records, then
    // its directory settings are replaced too.
    accounts.clearUsers();
    accounts.clearGroups();
    for (const RClientLib::RUser &user : editor->getUsers())
        accounts.users().append(new RClientLib::RUser(user));
    for (const RClientLib::RGroup &group : editor->getGroups())
        accounts.groups().append(new RClientLib::RGroup(group));
    accounts.directorySettings() = editor->getDirectorySettings();
    accounts.restartUploads();
    // One wait step per record: three users and two groups give a range of 0 to 5.
    setWaitRange(0, accounts.users().size() + accounts.groups().size());
    setWaitProgress(0);
    sendRequest(MessageCode::AccountsUploadStart, AccountsPayloads::settings(accounts.directorySettings()));
    // The editor's own OK button is still on the stack.
    editor->deleteLater();
    // With the pointer cleared, the next showConfigureUsers builds a fresh editor.
    m_configureUsersDialog = nullptr;
}

void Console::configurePools()
{
    // A fresh modal editor on the stack each time, given the current link's gate and a function
    // that lists the instances at the moment it is called.
    ConfigurePools editor(m_poolsModelPtr, [this] { return instancesOf(*this); }, this,
                          m_link->editorGate());
    QIcon pool, host;
    loadIcon(pool, QStringLiteral("Pools/"), QStringLiteral("pools/pool"));
    loadIcon(host, QStringLiteral("Pools/"), QStringLiteral("pools/host"));
    editor.setIcons(pool, host);
    // The editor runs modally: the link may end, and another come up, meanwhile.
    const quint64 generation = m_link->generation();
    // The result is applied only if the editor was accepted and the same link is still up: a link
    // that dropped or was replaced during exec leaves the pools model untouched and uploads
    // nothing.
    if (editor.exec() != QDialog::Accepted || !isOnline() || m_link->generation() != generation)
        return;
    editor.applyToModel(m_poolsModelPtr);
    uploadPools();
}

void Console::setUpAdminServices()
{
    // Runs a user selector modally; chosen is written only on acceptance, and the return value
    // tells the caller whether it was.
    m_queueServices.chooseOwner = [](const QString &current, QString &chosen) {
        userSelector selector;
        selector.setUser(current);
        if (selector.exec() != QDialog::Accepted)
            return false;
        chosen = selector.getUser();
        return true;
    };
    // A guarded pointer: if the console is gone when the chooser runs, the chooser gets no pools
    // or instances model instead of reading a destroyed console.
    QPointer<Console> console(this);
    m_queueServices.choosePools = [console](const QString &current, QWidget *parent, QString &chosen) {
        selectPool chooser(current, console ? console->poolsModelPtr() : nullptr,
                           console ? console->instancesModel() : nullptr,
                           parent);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        chosen = chooser.selectedPools();
        return true;
    };
}

void Console::configureUsersDismissed()
{
    if (m_configureUsersDialog) {
        m_configureUsersDialog->hide();
        // The editor's own Cancel button is still on the stack.
        m_configureUsersDialog->deleteLater();
        m_configureUsersDialog = nullptr;
    }
    // The topic's users and groups are cleared whether or not an editor was open.
    m_link->accounts().clearUsers();
    m_link->accounts().clearGroups();
}
