/*
 * Builds the folder-picking dialog: a label, a tree of the model's jobs seen through a proxy with
 * one name column and the caller's hidden ids, and OK and Cancel buttons. Selecting a row sets
 * selectedFolder to that row's job id, and OK is enabled only while such a row is selected. OK and
 * Cancel only close the dialog. The destructor deletes the proxy before it clears the column list
 * that the proxy points at.
 */
#include "JobFolderView.h"

#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

JobFolderView::JobFolderView(jobsBaseModel *model, const QSet<int> *hiddenIds, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true)
{
    setResizable(true);
    auto *layout = new QVBoxLayout(innerDialog);
    layout->addWidget(new QLabel(tr("Select a destination folder:"), innerDialog));
    m_tree = new QTreeView(innerDialog);
    layout->addWidget(m_tree);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         Qt::Horizontal, innerDialog);
    layout->addWidget(buttons);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_ok->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    m_columns.append(new HeaderColumn(tr("Name"), QStringLiteral("_builtin_name"), 1, 120));
    m_proxy = new jobsProxyModel(this, &m_columns, true, hiddenIds);
    if (model)
        m_proxy->setSourceModel(model);
    m_tree->setModel(m_proxy);

    m_tree->setWordWrap(true);
    m_tree->setUniformRowHeights(false);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setItemsExpandable(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(15);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSortingEnabled(true);
    m_tree->setDragEnabled(false);
    m_tree->setAcceptDrops(false);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_tree->setExpandsOnDoubleClick(true);
    m_tree->header()->hide();
    m_tree->setIconSize(QSize(32, 32));

    setWindowTitle(tr("Folder selection"));
    applySkin();
    selectedFolder = -1;
    // Connected after setModel, because setModel gives the tree the selection model this signal
    // comes from.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &JobFolderView::selectionChanged);
}

JobFolderView::~JobFolderView()
{
    // The proxy reads the column list; it goes first.
    delete m_proxy;
    m_proxy = nullptr;
    clearHeaderColumns(m_columns);
}

void JobFolderView::selectionChanged()
{
    // OK stays off unless the selected row maps to a job. A row without one leaves OK off and
    // selectedFolder at its previous value.
    m_ok->setEnabled(false);
    // Single selection means this holds at most one row, in column 0.
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (rows.isEmpty()) {
        selectedFolder = -1;
        return;
    }
    if (const job *folder = m_proxy->jobAt(rows.first())) {
        selectedFolder = folder->getJobId();
        m_ok->setEnabled(true);
    }
}
