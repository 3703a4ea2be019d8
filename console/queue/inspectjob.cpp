/*
 * Shows a sorted read-only table of one job's attributes, copied at construction, with a Close
 * button that accepts the dialog.
 */
#include "inspectjob.h"

#include <jobs/job.h>

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

inspectjob::inspectjob(const job *item, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    innerDialog->setObjectName(QStringLiteral("inspectjob"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_tree = new QTreeWidget(innerDialog);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    auto *close = new QPushButton(tr("Close"), innerDialog);
    close->setObjectName(QStringLiteral("closeButton"));
    layout->addWidget(m_tree);
    layout->addWidget(close);
    innerDialog->resize(431, 364);
    setWindowTitle(QStringLiteral("inspectjob"));

    m_tree->setHeaderLabels({tr("Name"), tr("Value"), tr("Enabled"), tr("Substitution")});
    m_tree->setSortingEnabled(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setAlternatingRowColors(true);
    // A null job leaves the table empty. Otherwise each attribute adds one row with its name, its
    // value and two Yes/No flags.
    if (item) {
        const RClientLib::RAttributesMap attributes = item->getAttributesMap();
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) {
            auto *row = new QTreeWidgetItem(m_tree);
            row->setText(0, QString::fromUtf8(it.key()));
            row->setText(1, QString::fromUtf8(it->value));
            row->setText(2, it->state ? tr("Yes") : tr("No"));
            row->setText(3, it->substitution ? tr("Yes") : tr("No"));
        }
    }
    // The rows are sorted by name once filled. Because sorting is enabled, the headers can re-sort
    // them later.
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    applySkin();
}
