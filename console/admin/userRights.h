/*
 * Declares the skinned dialog that shows and edits one user or group account. The caller fills it
 * with loadUser or loadGroup, together with the group list from setGroups and the repository list
 * from setRepositories, and writes the edits back with saveUser or saveGroup. The caller can reach
 * the rights tree through rightsList to fill or read it. Two item models, given through the
 * setters, feed the pool and template menus. The constructor's flags choose between a user and a
 * group and say whether the account comes from the directory.
 */
#pragma once

#include <widgets/QSkinnedDialog.h>

#include <rclientlib/RGroup.h>
#include <rclientlib/RRepository.h>
#include <rclientlib/RUser.h>

#include <QList>

class QAbstractItemModel;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QToolButton;
class rightsTree;

// Details of one user or group: rights, memberships, limits, substitution
// paths and, for a built-in user, a new password.
class userRights : public QSkinnedDialog
{
    Q_OBJECT
public:
    // isDirectory is kept in m_isDirectory, but isUser has no field, so it can only shape what the
    // constructor builds.
    userRights(bool isUser, bool isDirectory, QWidget *parent = nullptr);

    // Where the menus take pool names (column 1) and templates (id in column 0,
    // name in column 1) from; both optional.
    void setPoolsModel(QAbstractItemModel *pools) { m_pools = pools; }
    void setTemplatesModel(QAbstractItemModel *templates) { m_templates = templates; }

    void setGroups(const QList<RClientLib::RGroup *> &groups);
    void loadUser(RClientLib::RUser *user);
    void loadGroup(RClientLib::RGroup *group);
    void setRepositories(const QList<RClientLib::RRepository *> *repositories);
    void saveUser(RClientLib::RUser *user);
    void saveGroup(RClientLib::RGroup *group);

    // Returns the dialog's own tree, so changes made through it show up in the dialog.
    rightsTree *rightsList() const { return m_rights; }

public slots:
    void accept() override;

private slots:
    void itemChanged(QListWidgetItem *item);
    void preparePoolMenu();
    void prepareEngineMenu();
    void poolMenu(QAction *action);
    void engineMenu(QAction *action);

private:
    static QString toggled(const QString &list, const QString &entry, bool on);

    bool m_isDirectory;
    RClientLib::RUser *m_user = nullptr;
    RClientLib::RGroup *m_group = nullptr;
    const QList<RClientLib::RRepository *> *m_repositories = nullptr;
    QString m_substitutionPaths;
    // Both models stay null until their setters are called.
    QAbstractItemModel *m_pools = nullptr;
    QAbstractItemModel *m_templates = nullptr;

    QGroupBox *m_userBox;
    QCheckBox *m_resetPassword;
    QLineEdit *m_password;
    QListWidget *m_groupsList;
    QGroupBox *m_permissionsBox;
    rightsTree *m_rights;
    QLineEdit *m_email;
    QLineEdit *m_templatesField;
    QLineEdit *m_poolsField;
    QCheckBox *m_enableHome;
    QCheckBox *m_limitView;
    QLineEdit *m_maxInstances;
    QListWidget *m_paths;
    QMenu *m_poolMenu;
    QMenu *m_templateMenu;
};
