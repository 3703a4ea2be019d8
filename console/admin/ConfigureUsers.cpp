/*
 * Edits dispatcher accounts (local and directory-imported users and groups) together with the LDAP
 * or Active Directory connection settings. Users and groups live in m_users and m_groups. Every
 * edit changes those lists and then rebuilds the list widgets through fillUsers or fillGroups, and
 * each item carries its account id in Qt::UserRole. Account names that start with the directory
 * prefix appear on the LDAP tabs with the prefix stripped and can only have their rights edited.
 * The directory settings travel as a 24-entry string list whose order is fixed by settingWidgets.
 * OK and Cancel are forwarded to acceptRequested and dismissRequested instead of closing the
 * dialog here.
 */
#include "ConfigureUsers.h"

#include "accountsPayloads.h"
#include "adminSession.h"
#include "rightsMask.h"
#include "userRights.h"

#include <rnet/DispatcherMessageCodes.h>
#include <widgets/OneLineItemDelegate.h>
#include <widgets/QSkinnedInputDialog.h>
#include <widgets/QSkinnedMessageBox.h>
#include <widgets/RovaneTexts.h>

#include <QCheckBox>
#include <QMessageBox>

#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using RClientLib::RGroup;
using RClientLib::RUser;

namespace {
// This prefix marks directory-imported names. It is stripped for display, removed wholesale by
// wipeImportedItems, and refused in any name typed into this dialog.
const QString kAccountsPrefix = QStringLiteral("@directory@");
// Starting text for both the users and the groups base DN fields, shown until setDirectorySettings
// overwrites them.
const QString kExampleDN = QStringLiteral("DC=example,DC=local");

QListWidget *accountsList(const QString &name, QWidget *page)
{
    // Each list fills its tab page alone, through a vertical layout made on that page.
    auto *list = new QListWidget(page);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Thousands of names: their rows are measured from one.
    list->setItemDelegate(new OneLineItemDelegate(list));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(list);
    return list;
}

QLineEdit *settingField(const QString &name, QWidget *parent, const QString &text = QString())
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

QPushButton *rowButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    // Auto-default is off, so pressing Enter in a field or list does not trigger this button.
    button->setAutoDefault(false);
    return button;
}

// Returns the ids stored in Qt::UserRole for the selected items. With skipFixed, any item whose
// text equals fixed is left out, which keeps "admin" and "Administrators" out of deletions.
QList<int> selectedIds(const QListWidget *list, bool skipFixed, const QString &fixed)
{
    QList<int> ids;
    for (const QListWidgetItem *item : list->selectedItems())
        if (!skipFixed || item->text() != fixed)
            ids << item->data(Qt::UserRole).toInt();
    return ids;
}

// Names travel comma-joined and line by line, so those characters cannot be
// part of one.
bool unusableName(const QString &name)
{
    // Empty names and prefixed names are also rejected, so a typed name can never pose as a
    // directory account.
    return name.isEmpty() || name.startsWith(kAccountsPrefix) || name.contains(QLatin1Char(','))
           || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'));
}
} // namespace

ConfigureUsers::ConfigureUsers(adminSession *session, QWidget *parent)
    : QSkinnedDialog(parent)
    , m_session(session)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("ConfigureUsersClass"));
    auto *layout = new QVBoxLayout(form);
    // Tab order matters: 0 Users, 1 Groups, 2 LDAP settings, 3 LDAP users, 4 LDAP groups. The
    // lists array in loadSelection relies on exactly this order.
    m_tabs = new QTabWidget(form);
    m_tabs->setTabShape(QTabWidget::Triangular);
    auto addPage = [this](const QString &title) {
        auto *page = new QWidget(m_tabs);
        m_tabs->addTab(page, title);
        return page;
    };
    m_usersList = accountsList(QStringLiteral("usersList"), addPage(tr("Users")));
    m_groupsList = accountsList(QStringLiteral("groupsList"), addPage(tr("Groups")));
    buildDirectoryPage(addPage(tr("LDAP")));
    m_directoryUsersList = accountsList(QStringLiteral("LDAPusersList"), addPage(tr("LDAP users")));
    m_directoryGroupsList = accountsList(QStringLiteral("LDAPgroupsList"), addPage(tr("LDAP groups")));
    layout->addWidget(m_tabs);

    auto *buttons = new QHBoxLayout;
    m_add = rowButton(tr("Add"), QStringLiteral("addUser"), form);
    m_delete = rowButton(tr("Delete"), QStringLiteral("deleteUser"), form);
    m_copy = rowButton(tr("Duplicate"), QStringLiteral("copyUser"), form);
    m_rename = rowButton(tr("Rename"), QStringLiteral("renameUser"), form);
    m_details = rowButton(tr("Rights"), QStringLiteral("userDetails"), form);
    for (QPushButton *button : {m_add, m_delete, m_copy, m_rename, m_details})
        buttons->addWidget(button);
    buttons->addStretch();
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    box->setObjectName(QStringLiteral("buttonBox"));
    buttons->addWidget(box);
    layout->addLayout(buttons);

    // The box's signals are forwarded, not tied to accept and reject, so the dialog does not close
    // itself when OK or Cancel is pressed.
    connect(box, &QDialogButtonBox::accepted, this, &ConfigureUsers::acceptRequested);
    connect(box, &QDialogButtonBox::rejected, this, &ConfigureUsers::dismissRequested);
    connect(m_add, &QPushButton::clicked, this, &ConfigureUsers::addItem);
    connect(m_delete, &QPushButton::clicked, this, &ConfigureUsers::deleteItem);
    connect(m_rename, &QPushButton::clicked, this, &ConfigureUsers::renameItem);
    connect(m_details, &QPushButton::clicked, this, &ConfigureUsers::itemDetails);
    connect(m_copy, &QPushButton::clicked, this, &ConfigureUsers::copyItem);
    // Switching tabs and changing any list's selection both lead to loadSelection, so the buttons
    // always match the visible tab.
    connect(m_tabs, &QTabWidget::currentChanged, this, &ConfigureUsers::loadSelection);
    for (QListWidget *list : {m_usersList, m_groupsList, m_directoryUsersList, m_directoryGroupsList}) {
        connect(list, &QListWidget::itemSelectionChanged, this, &ConfigureUsers::loadSelection);
        // A double-click opens the rights dialog, whether the tab is local or directory.
        connect(list, &QListWidget::itemDoubleClicked, this, &ConfigureUsers::itemDetails);
    }

    form->setWindowTitle(tr("Dispatcher accounts"));
    setDialogName(QStringLiteral("configureUsers"));
    setDefaultSizeButtonVisible(true);
    resize(677, 568);
    applySkin();
    // Sets the initial button states for the Users tab, where nothing is selected yet.
    loadSelection();
}

QWidget *ConfigureUsers::okButton() const
{
    // The box is found by its object name, so renaming "buttonBox" makes this return null.
    const auto *box = findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

void ConfigureUsers::buildDirectoryPage(QWidget *page)
{
    auto *grid = new QGridLayout(page);
    m_enableBindings = new QCheckBox(tr("Enable LDAP bindings"), page);
    m_enableBindings->setObjectName(QStringLiteral("enableBindings"));
    m_serverType = new QComboBox(page);
    m_serverType->setObjectName(QStringLiteral("serverType"));
    m_serverType->addItems({tr("LDAP"), tr("Windows domain")});
    m_encryptionType = new QComboBox(page);
    m_encryptionType->setObjectName(QStringLiteral("encryptionType"));
    m_encryptionType->addItems({tr("Plain"), tr("SSL")});
    // These texts are only starting values. setDirectorySettings replaces them once settings
    // arrive.
    m_serverAddress = settingField(QStringLiteral("serverAddress"), page, QStringLiteral("127.0.0.1"));
    m_serverPort = settingField(QStringLiteral("serverPort"), page, QStringLiteral("389"));
    m_serverPort->setMaximumWidth(40);
    m_baseDN = settingField(QStringLiteral("baseDN"), page, kExampleDN);
    m_groupBaseDN = settingField(QStringLiteral("groupBaseDN"), page, kExampleDN);
    m_bindDN = settingField(QStringLiteral("bindDN"), page);
    m_username = settingField(QStringLiteral("username"), page, QStringLiteral("Administrator"));
    m_password = settingField(QStringLiteral("password"), page);
    m_password->setEchoMode(QLineEdit::Password);
    m_updateAutomatically = new QCheckBox(tr("Update objects automatically every"), page);
    m_updateAutomatically->setObjectName(QStringLiteral("updateAutomatically"));
    m_updateResolution = settingField(QStringLiteral("updateResolution"), page, QStringLiteral("1320"));

    grid->addWidget(m_enableBindings, 0, 0, 1, 2);
    auto *serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(tr("LDAP server type:"), page));
    serverRow->addWidget(m_serverType);
    serverRow->addWidget(new QLabel(tr("Port:"), page));
    serverRow->addWidget(m_serverPort);
    serverRow->addWidget(new QLabel(tr("Encryption:"), page));
    serverRow->addWidget(m_encryptionType);
    serverRow->addStretch();
    grid->addLayout(serverRow, 1, 0, 1, 3);
    // Each entry places a label in column 0 and its field in column 1. Row 1 holds the server row
    // built above, and the bind DN hint goes into column 2 of row 6.
    const struct { int row; QString label; QLineEdit *field; } rows[] = {
        {2, tr("LDAP server address:"), m_serverAddress}, {4, tr("Users base DN:"), m_baseDN},
        {5, tr("Groups base DN:"), m_groupBaseDN},
        {6, tr("Bind DN or AD domain name (example.local):"), m_bindDN},
        {7, tr("Update bind username:"), m_username}, {8, tr("Update bind password"), m_password},
    };
    for (const auto &row : rows) {
        grid->addWidget(new QLabel(row.label, page), row.row, 0);
        grid->addWidget(row.field, row.row, 1);
    }
    auto *hint = new QLabel(tr("i.e. uid=%username%, cn=users"), page);
    hint->setObjectName(QStringLiteral("bindDNExample"));
    grid->addWidget(hint, 6, 2);
    auto *updateRow = new QHBoxLayout;
    updateRow->addWidget(m_updateAutomatically);
    updateRow->addWidget(m_updateResolution);
    updateRow->addWidget(new QLabel(tr("minutes"), page));
    updateRow->addStretch();
    grid->addLayout(updateRow, 9, 0, 1, 3);
    auto *actions = new QHBoxLayout;
    auto *advancedButton = rowButton(tr("Advanced settings"), QStringLiteral("advancedMapping"), page);
    auto *wipe = rowButton(tr("Erase imported items"), QStringLiteral("wipeImportedItems"), page);
    auto *update = rowButton(tr("Update"), QStringLiteral("updateNow"), page);
    actions->addWidget(advancedButton);
    actions->addStretch();
    actions->addWidget(wipe);
    actions->addWidget(update);
    grid->addLayout(actions, 10, 0, 1, 3);

    // Hidden at first. The Advanced settings button toggles it through
    // changeAdvancedSettingsVisibility.
    m_advanced = new QGroupBox(tr("Advanced Settings"), page);
    m_advanced->setObjectName(QStringLiteral("advancedSettings"));
    auto *advanced = new QGridLayout(m_advanced);
    auto *reset = rowButton(tr("Reset to defaults"), QStringLiteral("resetToDefaults"), m_advanced);
    advanced->addWidget(reset, 0, 0);
    advanced->addWidget(new QLabel(tr("Active Directory"), m_advanced), 0, 1);
    advanced->addWidget(new QLabel(tr("OpenLDAP"), m_advanced), 0, 2);
    // Creates one row's Active Directory field (column 1) and OpenLDAP field (column 2) and stores
    // them through the member pointers passed by reference.
    auto pair = [this, advanced](int row, const QString &label, QLineEdit *&ad, const QString &adName,
                                 QLineEdit *&ldap, const QString &ldapName) {
        ad = settingField(adName, m_advanced);
        ldap = settingField(ldapName, m_advanced);
        advanced->addWidget(new QLabel(label, m_advanced), row, 0);
        advanced->addWidget(ad, row, 1);
        advanced->addWidget(ldap, row, 2);
    };
    pair(1, tr("Users retrieval filter:"), m_userADFilter, QStringLiteral("userADFilter"), m_userLDAPFilter,
         QStringLiteral("userLDAPFilter"));
    pair(2, tr("Users name attribute:"), m_userADAttribute, QStringLiteral("userADAttribute"),
         m_userLDAPAttribute, QStringLiteral("userLDAPAttribute"));
    pair(3, tr("Users groups attribute:"), m_userGroupADAttribute, QStringLiteral("userGroupADAttribute"),
         m_userGroupLDAPAttribute, QStringLiteral("userGroupLDAPAttribute"));
    pair(4, tr("Users email attribute:"), m_userEmailADAttribute, QStringLiteral("userEmailADAttribute"),
         m_userEmailLDAPAttribute, QStringLiteral("userEmailLDAPAttribute"));
    pair(5, tr("Groups retrieval fillter:"), m_groupADFilter, QStringLiteral("groupADFilter"),
         m_groupLDAPFilter, QStringLiteral("groupLDAPFilter"));
    pair(6, tr("Groups name attribute:"), m_groupADAttribute, QStringLiteral("groupADAttribute"),
         m_groupLDAPAttribute, QStringLiteral("groupLDAPAttribute"));
    m_advanced->hide();
    grid->addWidget(m_advanced, 11, 0, 1, 3);
    grid->setRowStretch(12, 1);

    connect(advancedButton, &QPushButton::clicked, this, &ConfigureUsers::changeAdvancedSettingsVisibility);
    connect(reset, &QPushButton::clicked, this, &ConfigureUsers::resetToDefaults);
    connect(wipe, &QPushButton::clicked, this, &ConfigureUsers::wipeImportedItems);
    connect(update, &QPushButton::clicked, this, &ConfigureUsers::updateNow);
}

QList<QWidget *> ConfigureUsers::settingWidgets() const
{
    // This order is the wire format of the settings list: 24 widgets, with groupBaseDN last.
    // setDirectorySettings and getDirectorySettings both index it, so inserting a widget in the
    // middle shifts every later entry.
    return {m_enableBindings, m_serverType, m_encryptionType, m_serverAddress, m_serverPort, m_baseDN,
            m_bindDN, m_username, m_password, m_updateAutomatically, m_updateResolution,
            m_userLDAPAttribute, m_userLDAPFilter, m_userADAttribute, m_userADFilter,
            m_groupLDAPAttribute, m_groupLDAPFilter, m_groupADAttribute, m_groupADFilter,
            m_userGroupADAttribute, m_userGroupLDAPAttribute, m_userEmailADAttribute,
            m_userEmailLDAPAttribute, m_groupBaseDN};
}

void ConfigureUsers::setIcons(const QIcon &admin, const QIcon &user)
{
    m_adminIcon = admin;
    m_userIcon = user;
    // The lists are rebuilt so that existing items pick up the new icons.
    fillUsers();
    fillGroups();
}

void ConfigureUsers::setDirectorySettings(const QStringList &settings)
{
    // A list with fewer than 24 entries is ignored entirely. Entries beyond the 24th are never
    // read.
    if (settings.size() < 24)
        return;
    const QList<QWidget *> widgets = settingWidgets();
    for (int i = 0; i < 24; ++i) {
        // Each entry is applied by widget kind. Checkboxes are checked by any nonzero number, and
        // text that does not parse gives 0, so the box ends up unchecked. Combo boxes take the
        // number as the current index, and line edits take the text as it is.
        if (auto *check = qobject_cast<QCheckBox *>(widgets[i]))
            check->setChecked(settings[i].toInt() != 0);
        else if (auto *choice = qobject_cast<QComboBox *>(widgets[i]))
            choice->setCurrentIndex(settings[i].toInt());
        else if (auto *field = qobject_cast<QLineEdit *>(widgets[i]))
            field->setText(settings[i]);
    }
}

QStringList ConfigureUsers::getDirectorySettings() const
{
    QStringList settings;
    for (QWidget *widget : settingWidgets()) {
        // Checkboxes give "1" or "0", combo boxes their index, and line edits their raw text.
        if (auto *check = qobject_cast<QCheckBox *>(widget))
            settings << QString::number(check->isChecked() ? 1 : 0);
        else if (auto *choice = qobject_cast<QComboBox *>(widget))
            settings << QString::number(choice->currentIndex());
        else if (widget == m_updateResolution)
            settings << QString::number(m_updateResolution->text().toInt());
        else
            settings << static_cast<QLineEdit *>(widget)->text();
    }
    return settings;
}

void ConfigureUsers::setUsers(const QList<RUser> &users)
{
    m_users = users;
    fillUsers();
}

void ConfigureUsers::setGroups(const QList<RGroup> &groups)
{
    m_groups = groups;
    fillGroups();
}

void ConfigureUsers::fillUsers()
{
    m_usersList->clear();
    m_directoryUsersList->clear();
    // Each item is complete before it joins its list: one notice per row
    // instead of three, for thousands of accounts.
    for (const RUser &user : m_users) {
        const QString name = QString::fromUtf8(user.getAccountName());
        const bool directory = name.startsWith(kAccountsPrefix);
        // The admin icon goes to any account holding at least one bit of rights::AllRights.
        auto *item = new QListWidgetItem(user.getAllowedRights() & rights::AllRights ? m_adminIcon : m_userIcon,
                                         directory ? name.mid(kAccountsPrefix.size()) : name);
        // The id, not the displayed name, is what the other methods use to find the account again
        // after the list is rebuilt.
        item->setData(Qt::UserRole, user.getId());
        (directory ? m_directoryUsersList : m_usersList)->addItem(item);
    }
    // Sorting runs once per list, after every item has been added.
    m_usersList->sortItems();
    m_directoryUsersList->sortItems();
}

void ConfigureUsers::fillGroups()
{
    m_groupsList->clear();
    m_directoryGroupsList->clear();
    for (const RGroup &group : m_groups) {
        const QString name = QString::fromUtf8(group.getGroupName());
        const bool directory = name.startsWith(kAccountsPrefix);
        auto *item = new QListWidgetItem(group.getAllowedRights() & rights::AllRights ? m_adminIcon : m_userIcon,
                                         directory ? name.mid(kAccountsPrefix.size()) : name);
        item->setData(Qt::UserRole, group.getId());
        (directory ? m_directoryGroupsList : m_groupsList)->addItem(item);
    }
    m_groupsList->sortItems();
    m_directoryGroupsList->sortItems();
}

void ConfigureUsers::loadSelection()
{
    const int tab = m_tabs->currentIndex();
    QListWidget *lists[] = {m_usersList, m_groupsList, nullptr, m_directoryUsersList, m_directoryGroupsList};
    // The LDAP settings tab has no list (nullptr at index 2), so nothing counts as selected there.
    // Any index outside 0 to 4 gets the same treatment.
    const QListWidget *list = tab >= 0 && tab < 5 ? lists[tab] : nullptr;
    const bool selected = list && !list->selectedItems().isEmpty();
    const bool builtIn = tab == UsersTab || tab == GroupsTab;
    // Add, Delete, Duplicate and Rename work only on the local tabs. Rights also works on the
    // directory tabs. For example, tab 3 with a user selected enables only Rights.
    m_add->setEnabled(builtIn);
    m_delete->setEnabled(builtIn && selected);
    m_copy->setEnabled(builtIn && selected);
    m_rename->setEnabled(builtIn && selected);
    m_details->setEnabled(selected);
}

// Flips the advanced settings box between shown and hidden.
void ConfigureUsers::changeAdvancedSettingsVisibility() { m_advanced->setVisible(m_advanced->isHidden()); }

void ConfigureUsers::resetToDefaults()
{
    // Only the advanced attribute and filter fields are reset. The connection fields keep their
    // current values.
    m_userLDAPAttribute->setText(QStringLiteral("cn"));
    m_userLDAPFilter->setText(QStringLiteral("(objectClass=posixAccount)"));
    m_userADAttribute->setText(QStringLiteral("sAMAccountName"));
    m_userADFilter->setText(QStringLiteral("(&(objectCategory=person)(objectClass=*))"));
    m_groupLDAPAttribute->setText(QStringLiteral("cn"));
    m_groupLDAPFilter->setText(QStringLiteral("(objectClass=posixGroup)"));
    m_groupADAttribute->setText(QStringLiteral("cn"));
    m_groupADFilter->setText(QStringLiteral("(&(objectCategory=group)(objectClass=*))"));
    m_userGroupADAttribute->setText(QStringLiteral("memberOf"));
    m_userGroupLDAPAttribute->setText(QStringLiteral("memberUid"));
    m_userEmailADAttribute->setText(QStringLiteral("mail"));
    m_userEmailLDAPAttribute->setText(QStringLiteral("mail"));
}

// These dispatchers treat every tab other than Users as Groups. loadSelection enables their
// buttons only on tabs 0 and 1, so the other branch always means the local Groups tab.
void ConfigureUsers::addItem() { m_tabs->currentIndex() == UsersTab ? addUser() : addGroup(); }
void ConfigureUsers::deleteItem() { m_tabs->currentIndex() == UsersTab ? deleteUser() : deleteGroup(); }
void ConfigureUsers::renameItem() { m_tabs->currentIndex() == UsersTab ? renameUser() : renameGroup(); }
void ConfigureUsers::copyItem() { m_tabs->currentIndex() == UsersTab ? copyUser() : copyGroup(); }

void ConfigureUsers::itemDetails()
{
    const int tab = m_tabs->currentIndex();
    // The Users and LDAP users tabs open user rights, and every other tab opens group rights.
    tab == UsersTab || tab == DirectoryUsersTab ? userDetails() : groupDetails();
}

bool ConfigureUsers::userNameTaken(const QString &name) const
{
    // Unusable names count as taken, so callers need only this one test.
    if (unusableName(name))
        return true;
    // The comparison is exact UTF-8 bytes, so it is case-sensitive and runs over all users,
    // directory ones included, whose stored names keep the prefix.
    const QByteArray stored = name.toUtf8();
    for (const RUser &user : m_users)
        if (user.getAccountName() == stored)
            return true;
    return false;
}

bool ConfigureUsers::groupNameTaken(const QString &name) const
{
    if (unusableName(name))
        return true;
    const QByteArray stored = name.toUtf8();
    for (const RGroup &group : m_groups)
        if (group.getGroupName() == stored)
            return true;
    return false;
}

int ConfigureUsers::newUserId() const
{
    // The new id is the largest id plus one, or 1 for an empty list. For example, ids 1, 2 and 5
    // give 6. After the highest id is deleted, that id can be handed out again.
    int largest = 0;
    for (const RUser &user : m_users)
        largest = qMax(largest, user.getId());
    return largest + 1;
}

int ConfigureUsers::newGroupId() const
{
    int largest = 0;
    for (const RGroup &group : m_groups)
        largest = qMax(largest, group.getId());
    return largest + 1;
}

// Returns a pointer into m_users, or null when no user has that id. userDetails looks it up again
// after its nested dialog instead of holding one pointer across exec.
RUser *ConfigureUsers::findUser(int id)
{
    for (RUser &user : m_users)
        if (user.getId() == id)
            return &user;
    return nullptr;
}

RGroup *ConfigureUsers::findGroup(int id)
{
    for (RGroup &group : m_groups)
        if (group.getId() == id)
            return &group;
    return nullptr;
}

QString ConfigureUsers::promptName(const QString &label, QString text, const QString &refusal, bool users,
                                   const QString &unchanged)
{
    // Asks again until the name is acceptable or the prompt is cancelled. Any name returned is
    // non-empty, because unusableName rejects empty ones, so callers treat an empty result as
    // giving up.
    for (;;) {
        bool ok = false;
        const QString name = QSkinnedInputDialog::getText(this, RovaneTexts::title(), label,
                                                          QLineEdit::Normal, text, &ok);
        // When unchanged is non-null, re-entering exactly that name ends the prompt as if it had
        // been cancelled. The rename methods use this to skip a no-op rename.
        if (!ok || (!unchanged.isNull() && name == unchanged))
            return QString();
        if (!(users ? userNameTaken(name) : groupNameTaken(name)))
            return name;
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), refusal);
        // After a refusal, the field shows the rejected name so it can be corrected. An empty
        // entry brings back the previous text instead.
        text = name.isEmpty() ? text : name;
    }
}

void ConfigureUsers::addUser()
{
    const QString name = promptName(tr("User name:"), tr("New user"),
                                    tr("Username already exists or you used a forbidden name!"), true);
    if (name.isEmpty())
        return;
    RUser user;
    user.setId(newUserId());
    user.setAccountName(name.toUtf8());
    // New users start with the NewUserDefault rights and the next free id.
    user.setAllowedRights(rights::NewUserDefault);
    m_users << user;
    fillUsers();
}

void ConfigureUsers::addGroup()
{
    const QString name = promptName(tr("Group name:"), tr("New group"), tr("Group name already exists!"), false);
    if (name.isEmpty())
        return;
    RGroup group;
    group.setId(newGroupId());
    group.setGroupName(name.toUtf8());
    m_groups << group;
    fillGroups();
}

void ConfigureUsers::deleteUser()
{
    const QList<QListWidgetItem *> selected = m_usersList->selectedItems();
    if (selected.isEmpty())
        return;
    // The fixed account is recognised by its displayed text "admin".
    const bool fixedChosen = std::any_of(selected.begin(), selected.end(),
                                         [](QListWidgetItem *item) { return item->text() == QLatin1String("admin"); });
    if (fixedChosen) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("The Administrator account cannot be deleted!"));
        // When the admin account is the only selection, nothing happens. With other accounts
        // selected too, the rest are still offered for deletion and selectedIds filters admin out.
        if (selected.size() == 1)
            return;
    }
    // Only an explicit No cancels here, so any other answer continues with the deletion.
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove the selected item(s) ?"))
        == QMessageBox::No)
        return;
    for (int id : selectedIds(m_usersList, true, QStringLiteral("admin"))) {
        // Only the first user with each id is removed before moving on to the next id.
        for (int i = 0; i < m_users.size(); ++i)
            if (m_users[i].getId() == id) {
                m_users.removeAt(i);
                break;
            }
    }
    fillUsers();
}

void ConfigureUsers::deleteGroup()
{
    const QList<QListWidgetItem *> selected = m_groupsList->selectedItems();
    if (selected.isEmpty())
        return;
    const bool fixedChosen = std::any_of(selected.begin(), selected.end(), [](QListWidgetItem *item) {
        return item->text() == QLatin1String("Administrators");
    });
    // When the Administrators group is the only selection, nothing happens. Otherwise the other
    // selected groups are still removed and Administrators is filtered out.
    if (fixedChosen) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("The Administrators group cannot be deleted!"));
        if (selected.size() == 1)
            return;
    }
    if (QSkinnedMessageBox::question(this, RovaneTexts::title(), tr("Are you sure you want to remove the selected item(s) ?"))
        == QMessageBox::No)
        return;
    for (int id : selectedIds(m_groupsList, true, QStringLiteral("Administrators"))) {
        for (int i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].getId() == id) {
                m_groups.removeAt(i);
                break;
            }
    }
    fillGroups();
}

void ConfigureUsers::renameUser()
{
    const QList<QListWidgetItem *> selected = m_usersList->selectedItems();
    if (selected.isEmpty())
        return;
    // Only the first selected item is renamed, and the fixed account is refused by its displayed
    // text.
    if (selected.first()->text() == QLatin1String("admin")) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("The Administrator account cannot be renamed!"));
        return;
    }
    RUser *user = findUser(selected.first()->data(Qt::UserRole).toInt());
    if (!user)
        return;
    const QString current = QString::fromUtf8(user->getAccountName());
    // Passing current as the unchanged name makes re-entering it a silent no-op rather than a
    // "name taken" refusal.
    const QString name = promptName(tr("User name:"), current,
                                    tr("Username already exists or you used a forbidden name!"), true, current);
    if (name.isEmpty())
        return;
    user->setAccountName(name.toUtf8());
    fillUsers();
}

void ConfigureUsers::renameGroup()
{
    const QList<QListWidgetItem *> selected = m_groupsList->selectedItems();
    if (selected.isEmpty())
        return;
    if (selected.first()->text() == QLatin1String("Administrators")) {
        QSkinnedMessageBox::critical(this, RovaneTexts::title(), tr("The Administrators group cannot be renamed!"));
        return;
    }
    RGroup *group = findGroup(selected.first()->data(Qt::UserRole).toInt());
    if (!group)
        return;
    const QString current = QString::fromUtf8(group->getGroupName());
    const QString name = promptName(tr("Group name:"), current,
                                    tr("Group name already exists or you used a forbidden name!"), false, current);
    if (name.isEmpty())
        return;
    group->setGroupName(name.toUtf8());
    fillGroups();
}

void ConfigureUsers::copyUser()
{
    const QList<QListWidgetItem *> selected = m_usersList->selectedItems();
    if (selected.isEmpty())
        return;
    const RUser *source = findUser(selected.first()->data(Qt::UserRole).toInt());
    if (!source)
        return;
    // The copy keeps every field of the source except the id, the name and the home folder, which
    // are reset below. The default name suggestion appends "_copy".
    RUser copy = *source;
    const QString name = promptName(tr("User name:"), QString::fromUtf8(source->getAccountName()) + QStringLiteral("_copy"),
                                    tr("Username already exists!"), true);
    if (name.isEmpty())
        return;
    copy.setId(newUserId());
    copy.setAccountName(name.toUtf8());
    // Setting the home folder ID to -1 keeps the copy from sharing the source's home folder ID.
    copy.setHomeFolderID(-1);
    m_users << copy;
    fillUsers();
}

void ConfigureUsers::copyGroup()
{
    const QList<QListWidgetItem *> selected = m_groupsList->selectedItems();
    if (selected.isEmpty())
        return;
    const RGroup *source = findGroup(selected.first()->data(Qt::UserRole).toInt());
    if (!source)
        return;
    RGroup copy = *source;
    const QString name = promptName(tr("Group name:"), QString::fromUtf8(source->getGroupName()) + QStringLiteral("_copy"),
                                    tr("Group name already exists or you used a forbidden name!"), false);
    if (name.isEmpty())
        return;
    copy.setId(newGroupId());
    copy.setGroupName(name.toUtf8());
    m_groups << copy;
    fillGroups();
}

void ConfigureUsers::userDetails()
{
    // itemDetails calls this only from the Users or LDAP users tab, so any tab other than Users
    // means a directory user.
    const bool directory = m_tabs->currentIndex() != UsersTab;
    const QList<QListWidgetItem *> selected = (directory ? m_directoryUsersList : m_usersList)->selectedItems();
    if (selected.isEmpty())
        return;
    const int id = selected.first()->data(Qt::UserRole).toInt();
    if (!findUser(id))
        return;
    // The rights dialog receives pointers into m_groups, so these must not outlive any change to
    // that list.
    QList<RGroup *> groups;
    for (RGroup &group : m_groups)
        groups << &group;
    userRights dialog(true, m_tabs->currentIndex() == DirectoryUsersTab, this);
    dialog.setPoolsModel(m_pools);
    dialog.setTemplatesModel(m_templates);
    dialog.setGroups(groups);
    dialog.loadUser(findUser(id));
    dialog.setRepositories(m_repositories);
    // The user is looked up again after exec and saved only if that id still exists.
    if (dialog.exec() == QDialog::Accepted && findUser(id)) {
        dialog.saveUser(findUser(id));
        fillUsers();
    }
}

void ConfigureUsers::groupDetails()
{
    const bool builtIn = m_tabs->currentIndex() == GroupsTab;
    const QList<QListWidgetItem *> selected = (builtIn ? m_groupsList : m_directoryGroupsList)->selectedItems();
    if (selected.isEmpty())
        return;
    const int id = selected.first()->data(Qt::UserRole).toInt();
    if (!findGroup(id))
        return;
    userRights dialog(false, m_tabs->currentIndex() == DirectoryGroupsTab, this);
    dialog.setPoolsModel(m_pools);
    dialog.setTemplatesModel(m_templates);
    dialog.loadGroup(findGroup(id));
    dialog.setRepositories(m_repositories);
    // As with users, the group is looked up again after exec and saved only if it still exists.
    if (dialog.exec() == QDialog::Accepted && findGroup(id)) {
        dialog.saveGroup(findGroup(id));
        fillGroups();
    }
}

void ConfigureUsers::updateNow()
{
    // The signal carries a progress text and is emitted before the request. Without a session,
    // only the signal goes out.
    emit directoryUpdateStarted(tr("Dispatcher is currently updating the LDAP objects list..."));
    if (m_session)
        m_session->sendRequest(MessageCode::DirectoryUpdateNow, AccountsPayloads::settings(getDirectorySettings()));
}

void ConfigureUsers::wipeImportedItems()
{
    const QString text = tr("You're going to wipe all the directory server imported objects. This will erase all "
                            "previously applied configurations on the users and the groups.")
                         + QLatin1Char('\n')
                         + tr("Also remember to commit the changes to the Dispatcher before updating the objects "
                              "again! Do you want to continue ?");
    if (QSkinnedMessageBox::warning(this, RovaneTexts::title(), text, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // Only the local lists change here: every account whose stored name starts with the directory
    // prefix is removed by erase-remove, and the lists are rebuilt afterwards.
    m_users.erase(std::remove_if(m_users.begin(), m_users.end(),
                                 [](const RUser &u) { return u.getAccountName().startsWith("@directory@"); }),
                  m_users.end());
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                  [](const RGroup &g) { return g.getGroupName().startsWith("@directory@"); }),
                   m_groups.end());
    fillUsers();
    fillGroups();
}
