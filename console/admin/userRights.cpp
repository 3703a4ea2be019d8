/*
 * Dialog for editing the details of one user or one group: rights, pool and template filters, home
 * folder, instance limit, group memberships and substitution paths. setGroups fills the membership
 * list, then loadUser or loadGroup copies a record into the widgets. setRepositories builds the
 * path list from the substitution paths stored by the load, so it must be called after the load.
 * saveUser or saveGroup writes the widgets back into a record. The pool and template fields are
 * read-only and change only through their menus.
 */
#include "userRights.h"

#include "passwordEncoding.h"
#include "rightsMask.h"

#include <widgets/PageScrollArea.h>
#include <widgets/QSkinnedInputDialog.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QToolButton>
#include <QVBoxLayout>

using RClientLib::RGroup;
using RClientLib::RRepository;
using RClientLib::RUser;

namespace {
// Prefix that marks directory group names. Lists show the names without it, and memberships are
// compared with it put back.
const QString kDirectoryPrefix = QStringLiteral("@directory@");

QString fromUtf8(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

QToolButton *menuButton(const QString &name, QMenu *menu, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(QStringLiteral("..."));
    // As narrow as its "..." and menu arrow allow in the skin, no narrower.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setMenu(menu);
    // InstantPopup opens the menu on any click, so the button has no action of its own.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}
} // namespace

userRights::userRights(bool isUser, bool isDirectory, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
    , m_isDirectory(isDirectory)
{
    QWidget *form = innerDialog;
    auto *outer = new QVBoxLayout(form);
    // OK and Cancel stay in sight below the fields: on a screen too small
    // for the whole form (800x600) the fields scroll.
    auto *fields = new QWidget(form);
    auto *layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch factor 1 gives all spare height to the scroll area, so the button box keeps its
    // natural size below it.
    outer->addWidget(new PageScrollArea(fields, form), 1);

    m_userBox = new QGroupBox(tr("User"), fields);
    m_userBox->setObjectName(QStringLiteral("userGroupBox"));
    auto *userLayout = new QVBoxLayout(m_userBox);
    auto *passwordRow = new QHBoxLayout;
    m_resetPassword = new QCheckBox(tr("Reset password:"), m_userBox);
    m_resetPassword->setObjectName(QStringLiteral("resetPassword"));
    m_password = new QLineEdit(m_userBox);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setEchoMode(QLineEdit::Password);
    passwordRow->addWidget(m_resetPassword);
    passwordRow->addWidget(m_password);
    userLayout->addLayout(passwordRow);
    auto *groupsBox = new QGroupBox(tr("Member of groups:"), m_userBox);
    groupsBox->setObjectName(QStringLiteral("groupBox_3"));
    auto *groupsLayout = new QVBoxLayout(groupsBox);
    m_groupsList = new QListWidget(groupsBox);
    m_groupsList->setObjectName(QStringLiteral("groupsListView"));
    m_groupsList->setMaximumHeight(100);
    groupsLayout->addWidget(m_groupsList);
    userLayout->addWidget(groupsBox);
    layout->addWidget(m_userBox);

    // Users get both an Allow and a Deny column, groups only Allow, so collectRights(2) is read
    // only for users.
    m_permissionsBox = new QGroupBox(isUser ? tr("User's permissions") : tr("Group's permissions"), fields);
    m_permissionsBox->setObjectName(QStringLiteral("permissionsBox"));
    auto *permissionsLayout = new QVBoxLayout(m_permissionsBox);
    m_rights = new rightsTree(isUser ? 2 : 1, m_permissionsBox);
    m_rights->setObjectName(QStringLiteral("permissionsList"));
    m_rights->setMinimumHeight(170);
    permissionsLayout->addWidget(m_rights);
    auto *grid = new QGridLayout;
    m_email = new QLineEdit(m_permissionsBox);
    m_email->setObjectName(QStringLiteral("emailAddress"));
    m_templatesField = new QLineEdit(m_permissionsBox);
    m_templatesField->setObjectName(QStringLiteral("allowedTemplates"));
    m_templatesField->setReadOnly(true);
    m_poolsField = new QLineEdit(m_permissionsBox);
    m_poolsField->setObjectName(QStringLiteral("allowedPool"));
    m_poolsField->setReadOnly(true);
    m_enableHome = new QCheckBox(tr("Enable home folder"), m_permissionsBox);
    m_enableHome->setObjectName(QStringLiteral("enableHomeView"));
    m_limitView = new QCheckBox(tr("Limit views and actions on home folder"), m_permissionsBox);
    m_limitView->setObjectName(QStringLiteral("limitView"));
    m_maxInstances = new QLineEdit(m_permissionsBox);
    m_maxInstances->setObjectName(QStringLiteral("maximumInstances"));
    m_maxInstances->setMaximumWidth(50);
    // Typed text is limited to 0 to 9999. Saving still uses toInt, which gives 0 for an empty
    // field.
    m_maxInstances->setValidator(new QIntValidator(0, 9999, m_maxInstances));
    // Both menus are refilled from m_pools and m_templates each time they open; with either one
    // null, only the fixed entries appear.
    m_poolMenu = new QMenu(this);
    m_templateMenu = new QMenu(this);
    auto *templatesButton = menuButton(QStringLiteral("selectTemplates"), m_templateMenu, m_permissionsBox);
    auto *poolsButton = menuButton(QStringLiteral("selectPools"), m_poolMenu, m_permissionsBox);
    grid->addWidget(new QLabel(tr("E-mail address:"), m_permissionsBox), 0, 0);
    grid->addWidget(m_email, 0, 1, 1, 3);
    grid->addWidget(new QLabel(tr("Allowed templates:"), m_permissionsBox), 1, 0);
    grid->addWidget(m_templatesField, 1, 1);
    grid->addWidget(templatesButton, 1, 2);
    grid->addWidget(m_enableHome, 1, 3);
    grid->addWidget(new QLabel(tr("Limit by pool:"), m_permissionsBox), 2, 0);
    grid->addWidget(m_poolsField, 2, 1);
    grid->addWidget(poolsButton, 2, 2);
    grid->addWidget(m_limitView, 2, 3);
    grid->addWidget(new QLabel(tr("Maximum allocable instances"), m_permissionsBox), 3, 0);
    grid->addWidget(m_maxInstances, 3, 1);
    permissionsLayout->addLayout(grid);
    layout->addWidget(m_permissionsBox, 1);

    auto *pathsBox = new QGroupBox(tr("Substitution paths"), fields);
    pathsBox->setObjectName(QStringLiteral("groupBox_2"));
    auto *pathsLayout = new QVBoxLayout(pathsBox);
    m_paths = new QListWidget(pathsBox);
    m_paths->setObjectName(QStringLiteral("pathsList"));
    m_paths->setMaximumHeight(100);
    pathsLayout->addWidget(m_paths);
    layout->addWidget(pathsBox);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &userRights::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &userRights::reject);
    outer->addWidget(buttons);

    if (isUser)
        form->setWindowTitle(isDirectory ? tr("Configure LDAP user's details") : tr("Configure user's details"));
    else
        form->setWindowTitle(isDirectory ? tr("Configure LDAP group's details") : tr("Configure group's details"));
    // A disabled reset box stays unchecked, so saveUser never changes a directory user's password
    // and accept asks for no confirmation.
    m_resetPassword->setEnabled(!isDirectory);
    m_password->setEnabled(!isDirectory);
    m_email->setEnabled(isUser && !isDirectory);
    // Groups have no password or membership section.
    m_userBox->setVisible(isUser);

    connect(m_poolMenu, &QMenu::aboutToShow, this, &userRights::preparePoolMenu);
    connect(m_templateMenu, &QMenu::aboutToShow, this, &userRights::prepareEngineMenu);
    connect(m_poolMenu, &QMenu::triggered, this, &userRights::poolMenu);
    connect(m_templateMenu, &QMenu::triggered, this, &userRights::engineMenu);

    setModal(true);
    resize(659, 548);
    applySkin();
}

void userRights::setGroups(const QList<RGroup *> &groups)
{
    m_groupsList->clear();
    // Only groups of the dialog's kind are listed. A directory dialog shows only the prefixed
    // groups, with the prefix stripped; other dialogs show only the rest.
    for (const RGroup *group : groups) {
        const QString name = fromUtf8(group->getGroupName());
        const bool directoryGroup = name.startsWith(kDirectoryPrefix);
        if (directoryGroup != m_isDirectory)
            continue;
        auto *item = new QListWidgetItem(m_isDirectory ? name.mid(kDirectoryPrefix.size()) : name, m_groupsList);
        item->setData(Qt::UserRole, group->getId());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_groupsList->sortItems(Qt::AscendingOrder);
    // UniqueConnection keeps repeated setGroups calls from connecting itemChanged more than once.
    connect(m_groupsList, &QListWidget::itemChanged, this, &userRights::itemChanged, Qt::UniqueConnection);
}

void userRights::loadUser(RUser *user)
{
    m_user = user;
    m_group = nullptr;
    // Blocks itemChanged while this method sets checks; otherwise itemChanged, which calls
    // loadUser again, would recurse.
    const QSignalBlocker blocker(m_groupsList);
    m_rights->setRightsChecks(user->getAllowedRights(), 1);
    m_rights->setRightsChecks(user->getForbiddenRights(), 2);
    // Stored memberships are full names, with the prefix for directory groups; "@directory@ops"
    // checks the item shown as "ops".
    const QStringList groups = fromUtf8(user->getGroups()).split(QLatin1Char(','));
    for (int i = 0; i < m_groupsList->count(); ++i) {
        QListWidgetItem *item = m_groupsList->item(i);
        const QString name = m_isDirectory ? kDirectoryPrefix + item->text() : item->text();
        item->setCheckState(groups.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    m_poolsField->setText(fromUtf8(user->getAllowedPools()));
    m_templatesField->setText(fromUtf8(user->getAllowedTemplates()));
    m_email->setText(fromUtf8(user->getEMailAddress()));
    // 0 is what an enabled home folder is saved as, so it reads back enabled.
    m_enableHome->setChecked(user->getHomeFolderID() >= 0);
    m_limitView->setChecked(user->getConstrainToHomeFolder());
    m_maxInstances->setText(QString::number(user->getAllowedInstances()));
    m_substitutionPaths = fromUtf8(user->getSubstitutionPaths());
    // The account named admin keeps its rights and home-folder limit locked; the Administrators
    // group below does the same.
    const bool fixed = user->getAccountName() == "admin";
    m_rights->setEnabled(!fixed);
    m_limitView->setEnabled(!fixed);
}

void userRights::loadGroup(RGroup *group)
{
    m_group = group;
    m_user = nullptr;
    m_rights->setRightsChecks(group->getAllowedRights(), 1);
    m_poolsField->setText(fromUtf8(group->getAllowedPools()));
    m_templatesField->setText(fromUtf8(group->getAllowedTemplates()));
    // Groups store the home folder as a flag; users store a folder id.
    m_enableHome->setChecked(group->getEnableHomeFolder());
    m_limitView->setChecked(group->getConstrainToHomeFolder());
    m_maxInstances->setText(QString::number(group->getAllowedInstances()));
    m_substitutionPaths = fromUtf8(group->getSubstitutionPaths());
    const bool fixed = group->getGroupName() == "Administrators";
    m_rights->setEnabled(!fixed);
    m_limitView->setEnabled(!fixed);
}

void userRights::setRepositories(const QList<RRepository *> *repositories)
{
    m_repositories = repositories;
    // Stored as comma-separated repository ids; "3,7" checks the rows of repositories 3 and 7.
    const QStringList ids = m_substitutionPaths.split(QLatin1Char(','));
    m_paths->clear();
    if (!repositories)
        return;
    for (const RRepository *repository : *repositories) {
        // Only repositories whose scope is 1 get a row, and checkedIds writes ids only from these
        // rows.
        if (repository->getScope() != 1)
            continue;
        auto *item = new QListWidgetItem(fromUtf8(repository->getName()), m_paths);
        item->setData(Qt::UserRole, repository->getId());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ids.contains(QString::number(repository->getId())) ? Qt::Checked : Qt::Unchecked);
    }
}

// For a directory user, any check the user toggles is undone by reloading the record's
// memberships.
void userRights::itemChanged(QListWidgetItem *)
{
    // A directory account's memberships come from the directory server.
    if (m_isDirectory && m_user)
        loadUser(m_user);
}

void userRights::accept()
{
    if (!m_resetPassword->isChecked()) {
        QDialog::accept();
        return;
    }
    // Loops until the confirmation matches, which accepts, or until the prompt is cancelled, which
    // returns with the dialog still open.
    for (;;) {
        bool ok = false;
        const QString confirmation = QSkinnedInputDialog::getText(
            this, RovaneTexts::title(), tr("Confirm the new password:"), QLineEdit::Password, QString(), &ok);
        if (!ok)
            return;
        if (confirmation == m_password->text()) {
            QDialog::accept();
            return;
        }
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("Passwords don't match, please try again!"));
    }
}

// Joins the UserRole ids of the checked items; checked items 3 and 7 give "3,7" as UTF-8.
static QByteArray checkedIds(const QListWidget *list)
{
    QStringList ids;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            ids << QString::number(list->item(i)->data(Qt::UserRole).toInt());
    return ids.join(QLatin1Char(',')).toUtf8();
}

void userRights::saveUser(RUser *user)
{
    // Column 1 is Allow and column 2 is Deny; each one keeps the loaded bits that no row shows.
    user->setAllowedRights(m_rights->collectRights(1));
    user->setForbiddenRights(m_rights->collectRights(2));
    user->setAllowedPools(m_poolsField->text().toUtf8());
    user->setEMailAddress(m_email->text().toUtf8());
    user->setAllowedTemplates(m_templatesField->text().toUtf8());
    // 0 enables the home folder and -1 disables it; loadUser reads any id of 0 or more as enabled.
    user->setHomeFolderID(m_enableHome->isChecked() ? 0 : -1);
    user->setConstrainToHomeFolder(m_limitView->isChecked());
    user->setAllowedInstances(m_maxInstances->text().toInt());
    // A checked reset with an empty password clears the stored password; otherwise the new text is
    // encoded.
    if (m_resetPassword->isChecked()) {
        user->setEncodedPassword(QByteArray());
        if (!m_password->text().isEmpty())
            user->setEncodedPassword(encodePassword(m_password->text()));
    }
    // For directory users the groups are not written, so the record keeps its own. For others, the
    // checked group names, not their ids, are saved.
    if (!m_isDirectory) {
        QStringList groups;
        for (int i = 0; i < m_groupsList->count(); ++i)
            if (m_groupsList->item(i)->checkState() == Qt::Checked)
                groups << m_groupsList->item(i)->text();
        user->setGroups(groups.join(QLatin1Char(',')).toUtf8());
    }
    user->setSubstitutionPaths(checkedIds(m_paths));
}

void userRights::saveGroup(RGroup *group)
{
    group->setAllowedRights(m_rights->collectRights(1));
    group->setAllowedPools(m_poolsField->text().toUtf8());
    group->setAllowedTemplates(m_templatesField->text().toUtf8());
    group->setEnableHomeFolder(m_enableHome->isChecked());
    group->setConstrainToHomeFolder(m_limitView->isChecked());
    group->setAllowedInstances(m_maxInstances->text().toInt());
    group->setSubstitutionPaths(checkedIds(m_paths));
}

// Adds or removes one entry in a comma-separated list and rejoins it, skipping empty pieces, and
// removeOne drops only the first copy. toggled("a,b", "a", false) gives "b", and toggled("", "x",
// true) gives "x".
QString userRights::toggled(const QString &list, const QString &entry, bool on)
{
    QStringList parts = list.split(QLatin1Char(','));
    if (on)
        parts << entry;
    else
        parts.removeOne(entry);
    QString text;
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i].isEmpty())
            continue;
        text += parts[i];
        if (i != parts.size() - 1)
            text += QLatin1Char(',');
    }
    return text;
}

void userRights::preparePoolMenu()
{
    const QStringList chosen = m_poolsField->text().split(QLatin1Char(','));
    m_poolMenu->clear();
    // Entire Farm is the only action that is not checkable, which is how poolMenu tells it apart.
    m_poolMenu->addAction(tr("Entire Farm"));
    m_poolMenu->addSeparator();
    if (!m_pools)
        return;
    // A proxy on the stack is enough: it is only read while the menu is built, and column 1 holds
    // the pool names.
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(m_pools);
    sorted.sort(1, Qt::AscendingOrder);
    for (int row = 0; row < sorted.rowCount(); ++row) {
        const QString name = sorted.index(row, 1).data().toString();
        QAction *action = m_poolMenu->addAction(name);
        action->setData(name);
        action->setCheckable(true);
        action->setChecked(chosen.contains(name));
    }
}

void userRights::poolMenu(QAction *action)
{
    // Entire Farm empties the field.
    if (!action->isCheckable()) {
        m_poolsField->clear();
        return;
    }
    // The action's check has already toggled, so it tells whether to add or remove the pool name.
    m_poolsField->setText(toggled(m_poolsField->text(), action->data().toString(), action->isChecked()));
}

void userRights::prepareEngineMenu()
{
    // The field holds template ids, not names, so each entry is compared with the id as text.
    const QStringList chosen = m_templatesField->text().split(QLatin1Char(','));
    m_templateMenu->clear();
    QAction *reset = m_templateMenu->addAction(tr("Reset filter"));
    // Data 0 marks the reset entry; engineMenu treats any id of 0 or less in the same way.
    reset->setData(0);
    reset->setCheckable(true);
    reset->setChecked(m_templatesField->text().isEmpty());
    m_templateMenu->addSeparator();
    if (!m_templates)
        return;
    QSortFilterProxyModel sorted;
    sorted.setSourceModel(m_templates);
    sorted.sort(1, Qt::AscendingOrder);
    for (int row = 0; row < sorted.rowCount(); ++row) {
        // Column 0 holds the id and column 1 the name, sorted by name; a template named Render
        // with id 5 shows as "Render (5)".
        const int id = sorted.index(row, 0).data().toInt();
        QAction *action = m_templateMenu->addAction(
            QStringLiteral("%1 (%2)").arg(sorted.index(row, 1).data().toString()).arg(id));
        action->setData(id);
        action->setCheckable(true);
        action->setChecked(chosen.contains(QString::number(id)));
    }
}

void userRights::engineMenu(QAction *action)
{
    const int id = action->data().toInt();
    // The reset entry, or any template whose id is 0 or less, empties the filter.
    if (id <= 0) {
        m_templatesField->clear();
        return;
    }
    // With the field at "5", checking id 8 gives "5,8".
    m_templatesField->setText(toggled(m_templatesField->text(), QString::number(id), action->isChecked()));
}
