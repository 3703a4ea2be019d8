#include "SharePicker.h"

#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtConcurrent>

using RService::SmbEntry;
using RService::SmbListing;

SharePicker::SharePicker(const RService::WindowsLogin &login, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
    , m_login(login)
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

void SharePicker::listTypedMachine()
{
    QString name = m_machine->text().trimmed();
    while (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    name = name.section(QLatin1Char('\\'), 0, 0);
    if (name.isEmpty())
        return;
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

void SharePicker::expand(QTreeWidgetItem *item)
{
    if (!item->data(0, ListedRole).toBool())
        listInto(item);
}

void SharePicker::listInto(QTreeWidgetItem *item)
{
    const RService::SmbBrowser browser(m_login);
    const int kind = item ? item->data(0, KindRole).toInt() : -1;
    const QString name = item ? item->data(0, NameRole).toString() : QString();
    if (item)
        item->setData(0, ListedRole, true);
    m_status->setText(item ? tr("Listing %1...").arg(item->text(0)) : tr("Looking for workgroups..."));
    auto *watcher = new QFutureWatcher<SmbListing>(this);
    ++m_pending;
    const int asked = ++m_asked;
    // The item may go while the network answers: it is found again by
    // pointer among the tree's items only if it still exists.
    connect(watcher, &QFutureWatcher<SmbListing>::finished, this, [this, watcher, item, asked]() {
        --m_pending;
        watcher->deleteLater();
        const SmbListing listing = watcher->result();
        if (item) {
            bool alive = false;
            for (QTreeWidgetItemIterator it(m_tree); *it && !alive; ++it)
                alive = *it == item;
            if (!alive)
                return;
        }
        // Listings run one at a time but not always in the order asked: an
        // earlier one answering late fills its part of the tree only.
        fill(item, listing, asked == m_asked);
    });
    watcher->setFuture(QtConcurrent::run([browser, kind, name]() {
        if (kind == SmbEntry::Workgroup)
            return browser.machines(name);
        if (kind == SmbEntry::Machine)
            return browser.shares(name);
        return browser.workgroups();
    }));
}

void SharePicker::fill(QTreeWidgetItem *item, const SmbListing &listing, bool latest)
{
    const QString where = item ? item->text(0) : tr("the network");
    // A listing asked again replaces what an earlier one brought.
    if (item)
        qDeleteAll(item->takeChildren());
    if (!listing.ok) {
        if (latest)
            m_status->setText(tr("%1 cannot be listed: %2").arg(where, listing.error));
        if (item) {
            auto *note = new QTreeWidgetItem(item, {listing.error});
            note->setFlags(Qt::NoItemFlags);
        }
        return;
    }
    if (item && listing.entries.isEmpty())
        item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    for (const SmbEntry &entry : listing.entries)
        addItem(item, entry.kind, entry.name, entry.comment);
    if (latest)
        m_status->setText(listing.entries.isEmpty() ? tr("Nothing found in %1.").arg(where) : QString());
}

void SharePicker::choose()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item || item->data(0, KindRole).toInt() != SmbEntry::Share || !item->parent()) {
        m_status->setText(tr("Choose a share, or type the path in the drive mapping."));
        return;
    }
    m_chosen = QStringLiteral("\\\\%1\\%2").arg(item->parent()->data(0, NameRole).toString(),
                                                item->data(0, NameRole).toString());
    accept();
}
