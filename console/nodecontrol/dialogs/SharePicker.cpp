/*
 * Lets the user pick a network share from a tree of workgroups, machines and shares, each level
 * filled by a listing handed to RService::runDetached and answered through a done callback. The
 * constructor asks for the network's workgroups at once. Opening an item that was never listed
 * lists its children, and a typed machine is put at the top of the tree and opened. Only one item
 * listing is tracked, in m_itemListing with its item in m_listedItem, and a newer one first
 * abandons it by setting its flag. Answers find their item again by searching the tree for the
 * pointer, and accepting needs a share under a machine.
 */
#include "SharePicker.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using RService::SmbEntry;
using RService::SmbListing;

SharePicker::SharePicker(const RService::WindowsLogin &login, QWidget *parent, int listingTimeoutMs)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_login(login)
    , m_listingTimeoutMs(listingTimeoutMs)
{
    innerDialog->setObjectName(QStringLiteral("SharePicker"));
    innerDialog->setWindowTitle(tr("Pick a share:"));
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(innerDialog);
    auto *typed = new QHBoxLayout;
    m_machine = new QLineEdit(innerDialog);
    m_machine->setObjectName(QStringLiteral("machine"));
    m_machine->setPlaceholderText(tr("name or address"));
    m_list = new QPushButton(tr("List shares"), innerDialog);
    m_list->setObjectName(QStringLiteral("listShares"));
    typed->addWidget(new QLabel(tr("Machine:"), innerDialog));
    typed->addWidget(m_machine, 1);
    typed->addWidget(m_list);
    layout->addLayout(typed);
    m_tree = new QTreeWidget(innerDialog);
    m_tree->setObjectName(QStringLiteral("shares"));
    m_tree->setHeaderLabels({tr("Network"), tr("Comment")});
    m_tree->header()->setStretchLastSection(true);
    m_tree->setMinimumSize(420, 260);
    layout->addWidget(m_tree, 1);
    m_status = new QLabel(innerDialog);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, innerDialog);
    layout->addWidget(buttons);

    connect(m_list, &QPushButton::clicked, this, &SharePicker::listTypedMachine);
    connect(m_machine, &QLineEdit::returnPressed, this, &SharePicker::listTypedMachine);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &SharePicker::expand);
    // Only a Share item is chosen on double-click; other kinds keep the tree's own double-click
    // behaviour of opening and closing.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item->data(0, KindRole).toInt() == SmbEntry::Share)
            choose();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &SharePicker::choose);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    applySkin();

    // The workgroups and domains first; nothing stops the user typing a
    // machine meanwhile.
    listInto(nullptr);
}

// Machines are shown with a leading "\\", but NameRole keeps the bare name, which later listings
// and the chosen path use. Workgroups and machines get an expand indicator before they have any
// children, so the user can open them and so reach expand().
QTreeWidgetItem *SharePicker::addItem(QTreeWidgetItem *parent, SmbEntry::Kind kind, const QString &name,
                                      const QString &comment)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    item->setText(0, kind == SmbEntry::Machine ? QStringLiteral("\\\\") + name : name);
    item->setText(1, comment);
    item->setData(0, KindRole, kind);
    item->setData(0, NameRole, name);
    if (kind != SmbEntry::Share)
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return item;
}

// Input such as "\\\\server\\docs" becomes "server": leading backslashes are dropped, then
// everything from the next backslash on. Blank input does nothing. Only a top-level machine with
// the same name, compared without case, is deleted so it is listed anew. The new item is moved to
// the top, selected and expanded, and expanding emits itemExpanded, which lists its shares through
// expand().
void SharePicker::listTypedMachine()
{
    QString name = m_machine->text().trimmed();
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    name = name.section(QLatin1Char('\\'), 0, 0);
    if (name.isEmpty())
        return;
    // Before the machine's item may go: a new item can take the freed one's
    // address, and would be taken for the item of the pending listing.
    abandonPendingListing();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *existing = m_tree->topLevelItem(i);
        if (existing->data(0, KindRole).toInt() == SmbEntry::Machine
            && existing->data(0, NameRole).toString().compare(name, Qt::CaseInsensitive) == 0) {
            delete existing;
            break;
        }
    }
    QTreeWidgetItem *item = addItem(nullptr, SmbEntry::Machine, name, QString());
    m_tree->insertTopLevelItem(0, m_tree->takeTopLevelItem(m_tree->indexOfTopLevelItem(item)));
    m_tree->setCurrentItem(item);
    item->setExpanded(true);
}

// ListedRole stops a collapse followed by a reopen from listing the item again;
// abandonPendingListing clears it so that an abandoned item lists anew.
void SharePicker::expand(QTreeWidgetItem *item)
{
    if (!item->data(0, ListedRole).toBool())
        listInto(item);
}

// A flag counts while it exists and is still false, so the result is 0, 1 or 2; the done callback
// and abandonPendingListing set flags to true.
int SharePicker::pendingListings() const
{
    return int(m_networkListing && !*m_networkListing) + int(m_itemListing && !*m_itemListing);
}

// Walks every item, nested ones included, and only compares pointers without dereferencing item,
// so a pointer to an item that was already deleted may be passed.
bool SharePicker::isInTree(const QTreeWidgetItem *item) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (*it == item)
            return true;
    return false;
}

// Returns when no item listing was ever asked for or when its flag is already set. Otherwise it
// sets that flag to mark the listing abandoned. If the item is still in the tree, it is closed and
// marked unlisted, so opening it again asks anew.
void SharePicker::abandonPendingListing()
{
    if (!m_itemListing || *m_itemListing)
        return;
    *m_itemListing = true;
    if (isInTree(m_listedItem)) {
        m_listedItem->setData(0, ListedRole, false);
        m_listedItem->setExpanded(false);
    }
    m_listedItem = nullptr;
}

void SharePicker::listInto(QTreeWidgetItem *item)
{
    // A null item gives kind -1, which falls through to browser.workgroups() in the worker. A
    // workgroup item lists its machines and a machine item lists its shares.
    const int kind = item ? item->data(0, KindRole).toInt() : -1;
    const QString name = item ? item->data(0, NameRole).toString() : QString();
    if (item) {
        abandonPendingListing();
        item->setData(0, ListedRole, true);
    }
    setStatus(item ? tr("Listing %1...").arg(item->text(0)) : tr("Looking for workgroups..."));
    // The worker gets copies of the login, timeout, kind and name, and never touches this or item.
    const RService::WindowsLogin login = m_login;
    const int timeoutMs = m_listingTimeoutMs;
    auto list = [login, timeoutMs, kind, name](const RService::AbandonFlag &abandoned) {
        const RService::SmbBrowser browser(login, timeoutMs, abandoned);
        if (kind == SmbEntry::Workgroup)
            return browser.machines(name);
        if (kind == SmbEntry::Machine)
            return browser.shares(name);
        return browser.workgroups();
    };
    // The item may go while the network answers: it is found again by
    // pointer among the tree's items only if it still exists.
    auto done = [this, item](const SmbListing &listing) {
        // The status line tells of the listing asked last: the network's
        // only until the user asked for another.
        const bool latest = item ? true : !m_itemListing;
        if (item) {
            *m_itemListing = true;
            if (!isInTree(item))
                return;
        } else {
            *m_networkListing = true;
        }
        fill(item, listing, latest);
    };
    // The network's flag and the item's flag are kept apart, so an item listing never abandons the
    // workgroup listing; the item is remembered for abandonPendingListing.
    const RService::AbandonFlag flag = RService::runDetached(this, list, done);
    if (item) {
        m_itemListing = flag;
        m_listedItem = item;
    } else {
        m_networkListing = flag;
    }
}

// With a null item, entries go to the top level. On failure, the status line tells the error only
// for the latest listing, and an item gets a child row that cannot be selected and shows the
// error, with the full text as its tooltip. A successful listing with no entries removes the
// item's expand indicator.
void SharePicker::fill(QTreeWidgetItem *item, const SmbListing &listing, bool latest)
{
    // A listing asked again replaces what an earlier one brought.
    if (item)
        qDeleteAll(item->takeChildren());
    if (!listing.ok) {
        if (latest)
            setStatus(item ? tr("%1 cannot be listed: %2").arg(item->text(0), listing.error)
                                   : tr("No workgroup or domain was found on the local network (%1). Type a "
                                        "machine's name or address above to list its shares.")
                                         .arg(listing.error));
        if (item) {
            auto *note = new QTreeWidgetItem(item, {listing.error});
            note->setFlags(Qt::NoItemFlags);
            note->setToolTip(0, listing.error);
        }
        return;
    }
    if (item && listing.entries.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (const SmbEntry &entry : listing.entries)
        addItem(item, entry.kind, entry.name, entry.comment);
    if (!latest)
        return;
    if (!listing.entries.isEmpty())
        setStatus(QString());
    else if (item)
        setStatus(tr("Nothing found in %1.").arg(item->text(0)));
    else
        setStatus(tr("No workgroup or domain was found on the local network. Type a machine's name "
                             "or address above to list its shares."));
}

void SharePicker::setStatus(const QString &text)
{
    m_status->setText(text);
    // The layout gives a wrapped text the room of its lines at the
    // label's width: the dialog grows rather than the text running over
    // the list.
    m_status->setMinimumHeight(text.isEmpty() ? 0 : m_status->heightForWidth(m_status->width()));
}

// Only a share that has a parent yields a path. For example, a share "renders" under machine "srv"
// gives "\\srv\renders", built from the NameRole values. Any other selection keeps the dialog open
// and shows a hint.
void SharePicker::choose()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item->data(0, KindRole).toInt() != SmbEntry::Share || !item->parent()) {
        setStatus(tr("Choose a share, or type the path in the drive mapping."));
        return;
    }
    m_chosen = QStringLiteral("\\\\%1\\%2").arg(item->parent()->data(0, NameRole).toString(),
                                                item->data(0, NameRole).toString());
    accept();
}
