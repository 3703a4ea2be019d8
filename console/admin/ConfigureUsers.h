#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RGroup.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>

#include <QIcon>
#include <QList>
#include <QStringList>

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class adminSession;

// The farm's accounts editor: built-in and directory users and groups and
// the directory-server settings. Works on its own copies; nothing is sent
// until the console uploads on OK, except the directory update request.
// OK and Cancel do not close it: the console listens to acceptRequested and
// dismissRequested.
class ConfigureUsers : public QSkinnedDialog
{
    Q_OBJECT
public:
    explicit ConfigureUsers(adminSession *session, QWidget *parent = nullptr);

    void setIcons(const QIcon &admin, const QIcon &user);
    void setPoolsModel(QAbstractItemModel *pools) { m_pools = pools; }
    void setTemplatesModel(QAbstractItemModel *templates) { m_templates = templates; }
    void setRepositories(const QList<RClientLib::RRepository *> *repositories) { m_repositories = repositories; }

    void setDirectorySettings(const QStringList &settings);
    QStringList getDirectorySettings() const;
    void setUsers(const QList<RClientLib::RUser> &users);
    void setGroups(const QList<RClientLib::RGroup> &groups);
    QList<RClientLib::RUser> getUsers() const { return m_users; }
    QList<RClientLib::RGroup> getGroups() const { return m_groups; }
    // The OK button: what sends the accounts.
    QWidget *okButton() const;

signals:
    // OK and Cancel: the console uploads or drops the editor.
    void acceptRequested();
    void dismissRequested();
    // The directory update was requested; the console shows a busy wait.
    void directoryUpdateStarted(const QString &waitText);

public slots:
    void loadSelection();
    void changeAdvancedSettingsVisibility();
    void resetToDefaults();
    void addItem();
    void deleteItem();
    void renameItem();
    void itemDetails();
    void copyItem();
    void addUser();
    void deleteUser();
    void renameUser();
    void userDetails();
    void copyUser();
    void addGroup();
    void deleteGroup();
    void renameGroup();
    void groupDetails();
    void copyGroup();
    void updateNow();
    void wipeImportedItems();

private:
    enum Tab { UsersTab, GroupsTab, DirectoryTab, DirectoryUsersTab, DirectoryGroupsTab };

    void fillUsers();
    void fillGroups();
    bool userNameTaken(const QString &name) const;
    bool groupNameTaken(const QString &name) const;
    int newUserId() const;
    int newGroupId() const;
    RClientLib::RUser *findUser(int id);
    RClientLib::RGroup *findGroup(int id);
    // Prompts until a free name or Cancel; empty when cancelled.
    QString promptName(const QString &label, QString text, const QString &refusal, bool users,
                       const QString &unchanged = QString());
    void buildDirectoryPage(QWidget *page);
    QList<QWidget *> settingWidgets() const;

    adminSession *m_session;
    QList<RClientLib::RUser> m_users;
    QList<RClientLib::RGroup> m_groups;
    const QList<RClientLib::RRepository *> *m_repositories = nullptr;
    QAbstractItemModel *m_pools = nullptr;
    QAbstractItemModel *m_templates = nullptr;
    QIcon m_adminIcon;
    QIcon m_userIcon;

    QTabWidget *m_tabs;
    QListWidget *m_usersList;
    QListWidget *m_groupsList;
    QListWidget *m_directoryUsersList;
    QListWidget *m_directoryGroupsList;
    QPushButton *m_add;
    QPushButton *m_delete;
    QPushButton *m_copy;
    QPushButton *m_rename;
    QPushButton *m_details;
    QGroupBox *m_advanced;

    QCheckBox *m_enableBindings;
    QComboBox *m_serverType;
    QComboBox *m_encryptionType;
    QLineEdit *m_serverAddress, *m_serverPort, *m_baseDN, *m_bindDN, *m_username, *m_password;
    QCheckBox *m_updateAutomatically;
    QLineEdit *m_updateResolution;
    QLineEdit *m_userLDAPAttribute, *m_userLDAPFilter, *m_userADAttribute, *m_userADFilter;
    QLineEdit *m_groupLDAPAttribute, *m_groupLDAPFilter, *m_groupADAttribute, *m_groupADFilter;
    QLineEdit *m_userGroupADAttribute, *m_userGroupLDAPAttribute, *m_userEmailADAttribute,
        *m_userEmailLDAPAttribute, *m_groupBaseDN;
};
