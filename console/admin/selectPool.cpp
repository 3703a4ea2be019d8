/*
 * Dialog for editing a comma-separated list of pool and instance names. The line edit holds the
 * working text; accept copies it into the result that selectedPools returns, and Cancel leaves the
 * text the constructor got. Each opening of the chooser menu rebuilds its submenus from the
 * current field and the two source models. Every menu action rewrites the field through
 * setEntries, which drops empty names, sorts them and removes duplicates.
 */
#include "selectPool.h"

#include "poolsModel.h"
#include "poolsSortedModel.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

#include <algorithm>

selectPool::selectPool(const QString &pools, poolsModel *poolsSource, QAbstractItemModel *instances,
                       QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), false)
    , m_result(pools)
    , m_poolsSource(poolsSource)
    , m_instances(instances)
{
    QWidget *form = innerDialog;
    form->setObjectName(QStringLiteral("selectPoolClass"));
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(new QLabel(tr("Select pool:"), form));
    auto *row = new QHBoxLayout;
    m_field = new QLineEdit(pools, form);
    m_field->setObjectName(QStringLiteral("theLineEdit"));
    m_field->setMinimumWidth(400);
    auto *button = new QPushButton(form);
    button->setObjectName(QStringLiteral("pushButton"));
    button->setMaximumWidth(30);
    row->addWidget(m_field);
    row->addWidget(button);
    layout->addLayout(row);
    layout->addStretch();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, form);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &selectPool::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &selectPool::reject);
    layout->addWidget(buttons);

    // The submenus are children of the dialog, not of m_chooser. So m_chooser->clear() in
    // preparePoolMenu removes their entries from the chooser without deleting the submenus, and
    // they are added back at the end.
    m_chooser = new QMenu(this);
    m_pools = new QMenu(tr("Pools"), this);
    m_hosts = new QMenu(tr("Instances"), this);
    m_addExpanded = new QMenu(tr("Add Pool Instances"), this);
    m_subtractExpanded = new QMenu(tr("Subtract Pool Instances"), this);
    button->setMenu(m_chooser);
    // The chooser is refilled each time it opens, so its checks follow the field as typed and the
    // models as they are now.
    connect(m_chooser, &QMenu::aboutToShow, this, &selectPool::preparePoolMenu);
    connect(m_pools, &QMenu::triggered, this, &selectPool::poolMenuAction);
    connect(m_hosts, &QMenu::triggered, this, &selectPool::hostsMenuAction);
    connect(m_addExpanded, &QMenu::triggered, this, &selectPool::expandedPoolMenuAction);
    connect(m_subtractExpanded, &QMenu::triggered, this, &selectPool::expandedPoolSubtractMenuAction);

    form->setWindowTitle(tr("Select pool"));
    setModal(true);
    resize(486, 107);
    applySkin();
}

void selectPool::accept()
{
    m_result = m_field->text();
    QDialog::accept();
}

// Splitting keeps empty pieces: an empty field gives one empty string, and "a,,b" gives three
// entries. The callers drop these through setEntries or removeAll.
QStringList selectPool::entries() const { return m_field->text().split(QLatin1Char(',')); }

void selectPool::setEntries(QStringList names)
{
    names.removeAll(QString());
    // Sorting first is needed because std::unique only merges neighbours; "b,a,b" becomes "a,b".
    std::sort(names.begin(), names.end());   // code-unit order
    names.erase(std::unique(names.begin(), names.end()), names.end());
    m_field->setText(names.join(QLatin1Char(',')));
}

void selectPool::preparePoolMenu()
{
    QStringList present = entries();
    present.removeAll(QString());
    // Names already in the field, used to pre-check the pool and instance actions.
    const QSet<QString> chosen(present.begin(), present.end());
    for (QMenu *menu : {m_chooser, m_pools, m_hosts, m_addExpanded, m_subtractExpanded})
        menu->clear();
    QAction *entire = m_chooser->addAction(tr("Entire Farm"));
    connect(entire, &QAction::triggered, this, &selectPool::poolFilterMenuEntireFarmAction);
    if (m_poolsSource) {
        auto *sorted = new poolsSortedModel(m_chooser);
        sorted->setSourceModel(m_poolsSource);
        // Column 1 is the pool name column of poolsModel; poolsSortedModel makes this sort ignore
        // case.
        sorted->sort(1, Qt::AscendingOrder);
        for (int row = 0; row < sorted->rowCount(); ++row) {
            const QString name = sorted->index(row, 1).data().toString();
            QAction *pool = m_pools->addAction(name);
            pool->setData(name);
            pool->setCheckable(true);
            pool->setChecked(chosen.contains(name));
            // The expand and subtract entries carry the pool name but are not checkable. Their
            // handlers add or remove that pool's member names instead of the pool itself.
            m_addExpanded->addAction(name)->setData(name);
            m_subtractExpanded->addAction(name)->setData(name);
        }
    }
    if (m_instances) {
        // A plain proxy, so instance names sort with case sensitivity, unlike pool names.
        auto *sorted = new QSortFilterProxyModel(m_chooser);
        sorted->setSourceModel(m_instances);
        sorted->sort(0, Qt::AscendingOrder);
        for (int row = 0; row < sorted->rowCount(); ++row) {
            const QString name = sorted->index(row, 0).data().toString();
            QAction *host = m_hosts->addAction(name);
            host->setData(name);
            host->setCheckable(true);
            host->setChecked(chosen.contains(name));
        }
    }
    m_chooser->addMenu(m_pools);
    m_chooser->addMenu(m_addExpanded);
    m_chooser->addMenu(m_subtractExpanded);
    m_chooser->addMenu(m_hosts);
}

// Entire Farm is written as an empty field.
void selectPool::poolFilterMenuEntireFarmAction() { m_field->clear(); }

// QMenu::triggered comes after a checkable action has toggled, so isChecked is the new state.
// Checking adds the name; unchecking removes every copy of it.
void selectPool::poolMenuAction(QAction *action)
{
    QStringList names = entries();
    if (action->isChecked())
        names << action->data().toString();
    else
        names.removeAll(action->data().toString());
    setEntries(names);
}

// Instances share the pool handler, so names from both menus go into the same list.
void selectPool::hostsMenuAction(QAction *action) { poolMenuAction(action); }

// Adds the names getPoolNodeNames gives for the chosen pool. A pool with members n1 and n2 turns
// "a" into "a,n1,n2".
void selectPool::expandedPoolMenuAction(QAction *action)
{
    QStringList names = entries();
    if (m_poolsSource)
        for (const QString &host : m_poolsSource->getPoolNodeNames(action->data().toString()))
            names << host;
    setEntries(names);
}

// Removes every entry equal to one of that pool's member names; all other entries stay.
void selectPool::expandedPoolSubtractMenuAction(QAction *action)
{
    QStringList names = entries();
    if (m_poolsSource)
        for (const QString &host : m_poolsSource->getPoolNodeNames(action->data().toString()))
            names.removeAll(host);
    setEntries(names);
}
