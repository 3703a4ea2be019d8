#include "JobView.h"

#include "JobViewHolder.h"
#include "jobIdDelegate.h"
#include "jobProgressDelegate.h"

#include <layouts/HeaderManager.h>
#include <widgets/KeyboardContextMenu.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <jobs/jobsProxyModel.h>

#include <QHeaderView>
#include <QItemSelection>
#include <QEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyleOptionHeader>

namespace {
// Calls `visit` for every job at or under `root`, depth first without
// recursion so a deep folder tree cannot exhaust the stack. Only folders have
// rows below them.
template <typename Visit>
void forEachJob(const jobsProxyModel *proxy, const QModelIndex &root, Visit visit)
{
    QList<QModelIndex> pending{root};
    while (!pending.isEmpty()) {
        const QModelIndex current = pending.takeLast();
        if (current.isValid()) {
            if (const job *item = proxy->jobAt(current))
                visit(current, *item);
        }
        const int rows = proxy->rowCount(current);
        for (int row = rows - 1; row >= 0; --row)
            pending.append(proxy->index(row, 0, current));
    }
}

// The job's row in a view, invalid when the job is unknown or filtered out.
QModelIndex viewIndexOfJob(const jobsProxyModel *proxy, int id)
{
    auto *model = qobject_cast<jobsBaseModel *>(proxy->sourceModel());
    if (!model || !model->hasJob(id))
        return QModelIndex();
    return proxy->mapFromSource(model->indexOfJob(id));
}
} // namespace

// Tells a selection someone asked for (the user, or code on the user's
// behalf) from what the model's own changes leave of one: a shown job
// removed, moved or filtered out leaves the selection without a call here.
class JobView::AskedSelection : public QItemSelectionModel
{
public:
    using QItemSelectionModel::QItemSelectionModel;
    using QItemSelectionModel::select;

    void select(const QItemSelection &selection, SelectionFlags command) override
    {
        QScopedValueRollback<bool> asking(m_asking, true);
        QItemSelectionModel::select(selection, command);
    }
    bool isAsking() const { return m_asking; }

private:
    bool m_asking = false;
};

JobView::JobView(int viewId, const QueueContext &context, QWidget *parent)
    : JobView(viewId, context, commands(), parent)
{
}

JobView::JobView(int viewId, const QueueContext &context, const Commands &commands,
                 QWidget *parent)
    : DeferredLayoutTreeView(parent), m_viewId(viewId), m_context(context), m_commands(commands)
{
    makeDefaultColumns(m_defaultColumns);
    copyHeaderColumns(m_defaultColumns, m_columns);

    m_progressDelegate = new jobProgressDelegate(context.preferences, this);
    m_idDelegate = new jobIdDelegate(m_context.jobs, this);

    m_proxy = new jobsProxyModel(this, &m_columns, false, nullptr);
    // A view opened without a saved state shows what its bar's status menu
    // says: every job but the archived ones. Set before the jobs come in,
    // it filters nothing yet.
    m_proxy->setStatusFilter(JobViewHolder::UnfilteredStatus);
    jobsBaseModel *model = context.jobs;
    if (model)
        m_proxy->setSourceModel(model);
    setModel(m_proxy);
    QItemSelectionModel *given = selectionModel();
    m_selection = new AskedSelection(m_proxy, this);
    setSelectionModel(m_selection);
    delete given;
    if (model) {
        connect(model, &jobsBaseModel::goingToDeleteAll, this, &JobView::goingToDeleteAll);
        connect(model, &jobsBaseModel::finishedDeletingAll, this, &JobView::finishedDeletingAll);
    }

    setWordWrap(true);
    // Uniform heights let the tree lay out a queue of many thousand rows
    // without asking every row for its size.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    setItemsExpandable(true);
    setRootIsDecorated(true);
    setIndentation(15);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setExpandsOnDoubleClick(false);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &JobView::internalSelectionChanged);
    m_selectAllLater = new RFramework::PacedTask(
        [this](const RFramework::PaceSlice &slice) { return completeSelectAll(slice); }, this);

    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setSectionsMovable(false);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::customContextMenuRequested, this,
            &JobView::headersContextMenu);
    new KeyboardContextMenu(this, [this](const QPoint &at) {
        if (prepareContextMenu())
            m_menu->popup(at);
    });
    header()->setDefaultAlignment(Qt::AlignLeft);
    // The lock, time-event and archive columns are narrower than the
    // style's smallest section.
    header()->setMinimumSectionSize(10);
    // A skin or font change gives the titles other widths; a sort moves the mark.
    header()->installEventFilter(this);
    connect(header(), &QHeaderView::sortIndicatorChanged, this, &JobView::fitSectionsToTitles);

    applyColumnDelegates();
    applyColumnWidths();
    sortByColumn(0, Qt::AscendingOrder);
    buildContextMenu();
}

JobView::~JobView()
{
    // The proxy reads the column list; detach it before the columns go.
    setModel(nullptr);
    delete m_proxy;
    m_proxy = nullptr;
    clearHeaderColumns(m_columns);
    clearHeaderColumns(m_defaultColumns);
}

bool JobView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == header() && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
        fitSectionsToTitles();
    return QTreeView::eventFilter(watched, event);
}

void JobView::makeDefaultColumns(HeaderColumnList &columns)
{
    struct Default
    {
        const char *key;
        const char *title;
        int alignment;
        int width;
    };
    static const Default defaults[] = {
        {"_builtin_name", QT_TRANSLATE_NOOP("JobView", "Job Name"), 1, 120},
        {"_builtin_lock", QT_TRANSLATE_NOOP("JobView", "L"), 132, 30},
        {"_builtin_timeevent", QT_TRANSLATE_NOOP("JobView", "T"), 132, 30},
        {"_builtin_archive", QT_TRANSLATE_NOOP("JobView", "A"), 132, 30},
        {"_builtin_id", QT_TRANSLATE_NOOP("JobView", "ID"), 132, 50},
        {"_builtin_submittedby", QT_TRANSLATE_NOOP("JobView", "Owner"), 132, 80},
        {"_builtin_group", QT_TRANSLATE_NOOP("JobView", "Project"), 132, 120},
        {"_builtin_department", QT_TRANSLATE_NOOP("JobView", "Department"), 132, 120},
        {"_builtin_priority", QT_TRANSLATE_NOOP("JobView", "Priority"), 132, 50},
        {"_builtin_workingnodes", QT_TRANSLATE_NOOP("JobView", "Working nodes"), 132, 80},
        {"_builtin_pool", QT_TRANSLATE_NOOP("JobView", "Destination pool(s)"), 132, 100},
        {"_builtin_excluded_pool", QT_TRANSLATE_NOOP("JobView", "Excluded pool(s)"), 132, 100},
        {"_builtin_requeued", QT_TRANSLATE_NOOP("JobView", "Requeued"), 132, 80},
        {"_builtin_engine", QT_TRANSLATE_NOOP("JobView", "Engine"), 132, 50},
        {"_builtin_startedon", QT_TRANSLATE_NOOP("JobView", "Started on"), 132, 100},
        {"_builtin_progress", QT_TRANSLATE_NOOP("JobView", "Progress"), 132, 90},
        {"_builtin_completedon", QT_TRANSLATE_NOOP("JobView", "Completed on"), 132, 100},
        {"_builtin_totaltime", QT_TRANSLATE_NOOP("JobView", "Total time"), 132, 100},
        {"_builtin_submissiontime", QT_TRANSLATE_NOOP("JobView", "Submission time"), 132, 100},
        {"start_frame", QT_TRANSLATE_NOOP("JobView", "Starting frame"), 132, 100},
        {"end_frame", QT_TRANSLATE_NOOP("JobView", "Ending frame"), 132, 100},
        {"total_frames", QT_TRANSLATE_NOOP("JobView", "Total frames"), 132, 100},
        {"job_file", QT_TRANSLATE_NOOP("JobView", "Filename"), 132, 100},
        {"_builtin_notes", QT_TRANSLATE_NOOP("JobView", "Notes"), 1, 100},
    };
    for (const Default &column : defaults)
        columns.append(new HeaderColumn(tr(column.title), QLatin1String(column.key),
                                        column.alignment, column.width));
}

void JobView::applyColumnDelegates()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString key = m_columns.at(i)->content();
        if (key == QLatin1String("_builtin_progress"))
            setItemDelegateForColumn(i, m_progressDelegate);
        else if (key == QLatin1String("_builtin_id"))
            setItemDelegateForColumn(i, m_idDelegate);
        else
            setItemDelegateForColumn(i, nullptr);
    }
}

void JobView::applyColumnWidths()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        const QString key = m_columns.at(i)->content();
        header()->resizeSection(i, m_columns.at(i)->size());
        if (key == QLatin1String("_builtin_lock") || key == QLatin1String("_builtin_archive")
            || key == QLatin1String("_builtin_timeevent")) {
            header()->setSectionResizeMode(i, QHeaderView::Fixed);
            header()->resizeSection(i, 25);
        } else {
            header()->setSectionResizeMode(i, QHeaderView::Interactive);
        }
    }
    fitSectionsToTitles();
}

void JobView::fitSectionsToTitles()
{
    QHeaderView *titles = header();
    for (int section = 0; section < titles->count(); ++section) {
        // The marks' columns stay narrow: their titles are single letters.
        if (titles->isSectionHidden(section) || titles->sectionResizeMode(section) == QHeaderView::Fixed)
            continue;
        QStyleOptionHeader option;
        option.initFrom(titles);
        option.section = section;
        option.orientation = Qt::Horizontal;
        option.text = model()->headerData(section, Qt::Horizontal).toString();
        // The sorted column's mark leaves its title whole.
        if (titles->isSortIndicatorShown() && titles->sortIndicatorSection() == section)
            option.sortIndicator = QStyleOptionHeader::SortDown;
        const int needed =
            titles->style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), titles).width();
        // A centred title wider than its section is cut at both ends.
        if (titles->sectionSize(section) < needed)
            titles->resizeSection(section, needed);
    }
}

void JobView::headersContextMenu(const QPoint &pos)
{
    QMenu menu;
    connect(menu.addAction(tr("Customize headers")), &QAction::triggered, this,
            &JobView::contextMenuCustomize);
    menu.exec(header()->viewport()->mapToGlobal(pos));
}

void JobView::contextMenuCustomize()
{
    HeaderManager manager(this, Qt::WindowFlags(), false);
    manager.setCustomFieldsAllowed(true);
    if (!manager.editColumns(m_columns, m_defaultColumns))
        return;
    m_proxy->beginColumnsReset();
    manager.columns(m_columns);
    m_proxy->endColumnsReset();
    applyColumnDelegates();
    applyColumnWidths();
}

QList<job *> JobView::selectedJobs() const
{
    QList<job *> jobs;
    if (!selectionModel())
        return jobs;
    // What acts on the selection acts on every row a select all took.
    if (m_selectAllPending)
        const_cast<JobView *>(this)->selectEveryRow();
    // The view selects whole rows, so every row of a range is a selected
    // row: reading the ranges spares selectedRows() its check of every
    // cell, which freezes the window over a farm-wide selection. Ranges of
    // one selection do not overlap; a second one is looked for only where
    // there are several.
    const QItemSelection selection = selectionModel()->selection();
    const bool several = selection.size() > 1;
    QSet<const job *> seen;
    for (const QItemSelectionRange &range : selection) {
        const QModelIndex parent = range.parent();
        for (int row = range.top(); row <= range.bottom(); ++row) {
            job *item = m_proxy->jobAt(m_proxy->index(row, 0, parent));
            if (!item)
                continue;
            if (several) {
                if (seen.contains(item))
                    continue;
                seen.insert(item);
            }
            jobs.append(item);
        }
    }
    return jobs;
}

void JobView::internalSelectionChanged()
{
    if (m_selectAllPending) {
        // Another selection replaces the one waiting for the pass; a job
        // the dispatcher removes meanwhile does not, nor is it told: the
        // whole selection is told as the pass ends.
        if (m_selectingAll || !m_selection->isAsking())
            return;
        m_selectAllPending = false;
        m_selectAllLater->cancel();
    }
    if (auto *holder = qobject_cast<JobViewHolder *>(parentWidget()))
        emit holder->selectionChanged(m_viewId, selectedJobs());
}

void JobView::selectAll()
{
    if (!m_proxy->isStepping()) {
        selectEveryRow();
        return;
    }
    // Finishing the pass and selecting every row in one turn froze the
    // window: the rows shown are selected now, the others as the pass ends.
    {
        QScopedValueRollback<bool> selecting(m_selectingAll, true);
        m_selectAllPending = true;
        DeferredLayoutTreeView::selectAll();
    }
    m_selectAllLater->schedule();
}

void JobView::selectEveryRow()
{
    m_selectAllPending = false;
    m_selectAllLater->cancel();
    m_proxy->finishSteps();
    DeferredLayoutTreeView::selectAll();
}

bool JobView::completeSelectAll(const RFramework::PaceSlice &slice)
{
    if (!m_selectAllPending)
        return true;
    // In a turn of its own, after the pass showed its last rows.
    if (m_proxy->isStepping() || slice.expired())
        return false;
    selectEveryRow();
    return true;
}

void JobView::selectJob(int id)
{
    m_proxy->finishSteps();
    const QModelIndex index = viewIndexOfJob(m_proxy, id);
    if (!index.isValid())
        return;
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Current
                                        | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void JobView::addJobToSelection(int id)
{
    m_proxy->finishSteps();
    const QModelIndex index = viewIndexOfJob(m_proxy, id);
    if (!index.isValid())
        return;
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void JobView::saveExpandState(const QModelIndex &index)
{
    m_proxy->finishSteps();
    if (!index.isValid())
        m_expandMap.clear();
    forEachJob(m_proxy, index, [this](const QModelIndex &current, const job &item) {
        m_expandMap.insert(item.getJobId(), isExpanded(current));
    });
}

void JobView::saveExpandedRows()
{
    m_expandMap.clear();
    // An open row is a persistent index of the view's.
    for (const QModelIndex &index : m_proxy->persistentIndexes()) {
        if (index.column() != 0 || !isExpanded(index))
            continue;
        if (const job *item = m_proxy->jobAt(index))
            m_expandMap.insert(item->getJobId(), true);
    }
}

void JobView::restoreExpandState(const QModelIndex &index)
{
    // Rows to open may lie past the first page of a large queue.
    m_proxy->finishSteps();
    if (index.isValid()) {
        forEachJob(m_proxy, index, [this](const QModelIndex &current, const job &item) {
            setExpanded(current, m_expandMap.value(item.getJobId(), false));
        });
        return;
    }
    // The whole tree: only open rows and rows to open are touched, so a
    // queue of many folders is not walked row by row.
    for (const QModelIndex &open : m_proxy->persistentIndexes()) {
        if (open.column() != 0 || !isExpanded(open))
            continue;
        const job *item = m_proxy->jobAt(open);
        if (!item || !m_expandMap.value(item->getJobId(), false))
            collapse(open);
    }
    for (auto it = m_expandMap.cbegin(); it != m_expandMap.cend(); ++it) {
        if (!it.value())
            continue;
        const QModelIndex shown = viewIndexOfJob(m_proxy, it.key());
        if (shown.isValid())
            expand(shown);
    }
}

void JobView::expandBranch(const QModelIndex &index)
{
    QList<QModelIndex> pending{index};
    while (!pending.isEmpty()) {
        const QModelIndex current = pending.takeLast();
        if (!current.isValid())
            continue;
        expand(current);
        const int rows = m_proxy->rowCount(current);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m_proxy->index(row, 0, current);
            if (m_proxy->hasChildren(child))
                pending.append(child);
        }
    }
}

void JobView::collapseBranch(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    collapse(index);
    const int rows = m_proxy->rowCount(index);
    for (int row = 0; row < rows; ++row)
        expand(m_proxy->index(row, 0, index));
}

void JobView::goingToDeleteAll()
{
    if (m_proxy->rowCount() > 0)
        saveExpandedRows();
}

// A reset leaves no row open; with none to open again the rows are not
// even sorted here, but when the view first lays them out.
void JobView::finishedDeletingAll()
{
    if (!m_expandMap.isEmpty() && m_proxy->rowCount() > 0)
        restoreExpandState(QModelIndex());
}
