/*
 * The chunks window of one job: a tree over a ChunksModel filled from the job's chunks and, once
 * gathered, their history records, with a context menu and keys that requeue, complete or reset
 * chunks and open a chunk's log. The dispatcher link drives it: the download begun, received and
 * ended calls show progress, then fill the tree, and the history calls do the same for records,
 * which the window holds and releases. Every action goes through one static table of commands,
 * whose rights and rules permits checks against the session and the current job before the action
 * runs. Actions send requests through the session with the job id and batches of chunk ids. A
 * chunk selected before its rows arrive is remembered and selected once the model has filled.
 */
#include "chunksView.h"
#include "ChunksModel.h"
#include "QueueLog.h"

#include "IconLoader.h"
#include "QSkinnedMessageBox.h"
#include "RovaneTexts.h"
#include "WidgetsEnvironment.h"
#include "chunksTree.h"
#include "KeyboardContextMenu.h"

#include <DispatcherMessageCodes.h>
#include <core/ConsolePreferences.h>
#include <core/DispatcherSession.h>
#include <core/ViewHost.h>
#include <jobs/chunk.h>
#include <jobs/historyChunk.h>
#include <jobs/job.h>
#include <jobs/jobsBaseModel.h>
#include <rclientlib/RFarmConstants.h>
#include <rframework/RStringHelper.h>

#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalMapper>
#include <QVBoxLayout>

namespace ChunkStatus = RClientLib::ChunkStatus;
namespace HistoryStatus = RClientLib::HistoryStatus;

namespace {

// The statuses a chunk may be requeued from. The double click also uses this test to choose
// between log, requeue and complete.
bool isRequeueable(int status)
{
    return status == ChunkStatus::Submitted || status == ChunkStatus::Completed
           || status == ChunkStatus::Warnings || status == ChunkStatus::Errors;
}

// Rows measured when the columns are fitted to their texts: this many
// first ones and this many more spread over a longer list.
constexpr int ColumnFitRows = 100;

} // namespace

// The tree starts disabled, and the history button and the invalidation label start hidden, until
// a download fills the tree.
chunksView::chunksView(job *item, const QueueContext &context, QWidget *parent)
    : QSkinnedDialog(parent, Qt::WindowFlags(), true), m_context(context), m_job(item)
{
    // The id lets currentJob find the job again in the jobs model instead of relying on the held
    // pointer.
    if (item)
        m_jobId = item->getJobId();
    if (innerDialog->objectName().isEmpty())
        innerDialog->setObjectName(QStringLiteral("chunksViewClass"));
    auto *layout = new QVBoxLayout(innerDialog);
    layout->setSpacing(6);
    layout->setContentsMargins(11, 11, 11, 11);
    m_historyButton = new QPushButton(tr("Gather chunks history"), innerDialog);
    m_historyButton->setObjectName(QStringLiteral("downloadChunksHistory"));
    m_progress = new QProgressBar(innerDialog);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setValue(15);
    m_progress->setTextVisible(false);
    m_tree = new chunksTree(
        [](int key, Qt::KeyboardModifiers modifiers) {
            // The tree takes a key only when the commands table binds it, so other keys keep their
            // meaning in the tree.
            return commands().bound(key, modifiers) != nullptr;
        },
        innerDialog);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    // The tree stays disabled until chunksDownloadEnded. refreshChunks sends nothing while the
    // tree is disabled, so a download under way is not requested again.
    m_tree->setEnabled(false);
    m_invalidated = new QLabel(tr("The chunks view content is no longer valid. Please refresh it "
                                  "using the refresh icon at the top of the window header."),
                               innerDialog);
    m_invalidated->setObjectName(QStringLiteral("chunksInvalidatedLabel"));
    m_invalidated->setWordWrap(true);
    layout->addWidget(m_historyButton);
    layout->addWidget(m_progress);
    layout->addWidget(m_tree);
    layout->addWidget(m_invalidated);
    innerDialog->resize(418, 384);

    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_invalidated->hide();
    m_historyButton->hide();
    // Released shortcut keys come back here with the modifiers they went down with, and are
    // checked against the key rule.
    m_tree->onShortcut = [this](int key, Qt::KeyboardModifiers modifiers) {
        shortcut(key, modifiers);
    };
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &chunksView::showContextMenu);
    // A keyboard request for the menu goes to openContextMenu, the same path a right click takes.
    new KeyboardContextMenu(m_tree, [this](const QPoint &at) { openContextMenu(at); });
    connect(m_tree, &QTreeView::doubleClicked, this, &chunksView::itemDoubleClicked);
    connect(m_historyButton, &QPushButton::clicked, this, &chunksView::downloadChunksHistory);
    // A change in the display preferences makes the model refresh all its chunk rows.
    connect(context.preferences, &consolePreferences::displayChanged, this,
            &chunksView::updateChunks);

    const bool resources = WidgetsEnvironment::resourcesInUse();
    const QString group = QStringLiteral("Jobs/");
    ChunksModel::Icons icons;
    IconLoader::loadIcon(resources, icons.onQueue, group, QStringLiteral("jobs/onqueue"));
    IconLoader::loadIcon(resources, icons.started, group, QStringLiteral("jobs/started"));
    IconLoader::loadIcon(resources, icons.completed, group, QStringLiteral("jobs/completed"));
    IconLoader::loadIcon(resources, icons.warning, group, QStringLiteral("jobs/warning"));
    IconLoader::loadIcon(resources, icons.error, group, QStringLiteral("jobs/error"));
    // The header's titles and their alignment are the model's.
    m_model = new ChunksModel(context.preferences, context.jobs, icons, this);
    m_tree->setModel(m_model);

    m_reset = new QAction(tr("Reset requeue counter"), this);
    // Each label comes from the commands table under the same name that chunksActions looks up.
    auto labelled = [](const QString &text, const char *slot) {
        return commands().label(text, QLatin1String(slot));
    };
    m_requeue = new QAction(labelled(tr("Requeue chunk  "), "chunkActionRequeue"), this);
    m_complete = new QAction(labelled(tr("Set chunk as completed  "), "chunkActionComplete"), this);
    m_openLog = new QAction(labelled(tr("Open chunk's log  "), "chunkActionOpenLog"), this);
    m_openLogExt = new QAction(
        labelled(tr("Open chunk's log in external viewer  "), "chunkActionOpenLogExt"), this);
    connect(m_reset, &QAction::triggered, this, &chunksView::chunkActionResetRequeue);
    connect(m_requeue, &QAction::triggered, this, &chunksView::chunkActionRequeue);
    connect(m_complete, &QAction::triggered, this, &chunksView::chunkActionComplete);
    connect(m_openLog, &QAction::triggered, this, &chunksView::chunkActionOpenLog);
    connect(m_openLogExt, &QAction::triggered, this, &chunksView::chunkActionOpenLogExt);
    m_menu = new QMenu(this);
    m_menu->addAction(m_requeue);
    m_menu->addAction(m_complete);
    m_menu->addSeparator();
    m_menu->addAction(m_reset);
    m_menu->addSeparator();
    m_menu->addAction(m_openLog);
    m_menu->addAction(m_openLogExt);
    m_menu->addSeparator();
    // Refilled from the scripts service each time the menu is prepared.
    m_scriptsMenu = m_menu->addMenu(tr("Scripts"));
    m_scriptsMapper = new QSignalMapper(this);
    // A chosen script arrives as its object and runs with this window as its launching view.
    connect(m_scriptsMapper, &QSignalMapper::mappedObject, this, &chunksView::onScriptAction);

    setResizable(true);
    setDefaultSizeButtonVisible(true);
    setRefreshButtonVisible(true);
    setDialogName(QStringLiteral("chunksView"));
    // The header's refresh button asks the dispatcher for the chunks again.
    connect(this, &QSkinnedDialog::refresh, this, &chunksView::refreshChunks);
    applySkin();
}

// One static table serves every chunks window. Each row holds a name, a key and its modifiers, a
// key rule, a menu rule, the job rights it needs and what it runs.
const chunksView::Commands &chunksView::commands()
{
    using namespace RClientLib::Rights;
    // Requeue and complete need a job the user may manage: his own with
    // either right, another's with the right over others' jobs.
    constexpr JobRights manages{ManageOwnJobs | ManageOthersJobs, ManageOthersJobs};
    constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // The keys work on the user's own job only, for a user who may manage
    // both his own jobs and others', archived or not; the menu's requeue
    // and complete need a job that is not archived, its log entries and the
    // requeue counter's reset anyone (the dispatcher answers a user it
    // refuses with its own message).
    static const Commands table(QList<Command>{
        {"chunkActionRequeue", Qt::Key_R, ctrl, OwnJobBothRights, LiveJob, manages,
         [](chunksView &view) { view.chunkAction(MessageCode::RequeueChunks, Include::Requeue); }},
        {"chunkActionComplete", Qt::Key_C, ctrl, OwnJobBothRights, LiveJob, manages,
         [](chunksView &view) {
             view.chunkAction(MessageCode::CompleteChunks, Include::Complete);
         }},
        {"chunkActionResetRequeue", 0, Qt::NoModifier, Anyone, Anyone, JobRights{},
         [](chunksView &view) {
             view.chunkAction(MessageCode::ResetAndRequeueChunks, Include::All);
         }},
        {"chunkActionOpenLog", Qt::Key_L, ctrl, OwnJobBothRights, Anyone, JobRights{},
         [](chunksView &view) { view.openChunkLog(false); }},
        {"chunkActionOpenLogExt", Qt::Key_E, ctrl, OwnJobBothRights, Anyone, JobRights{},
         [](chunksView &view) { view.openChunkLog(true); }},
    });
    return table;
}

// The window holds the history records, so it releases them when it is destroyed.
chunksView::~chunksView()
{
    clearHistory();
}

// When there is a jobs model, the job is looked up there by its id each time. The held pointer is
// used only when there is no jobs model.
job *chunksView::currentJob() const
{
    if (m_context.jobs)
        return m_context.jobs->findJob(m_jobId);
    return m_job.data();
}

// The model is unlinked first, so no row points at a record once it is released. Then each record
// is released and the map is emptied.
void chunksView::clearHistory()
{
    m_model->unlinkHistory();
    for (historyChunk *record : qAsConst(m_history))
        record->Release();
    m_history.clear();
}

void chunksView::clearTree()
{
    m_model->clear();
}

void chunksView::setProgressRange(int minimum, int maximum)
{
    // A count of 0 gives a maximum of -1. qMax keeps the range from inverting: (0, -1) becomes (0,
    // 0).
    m_progress->setRange(minimum, qMax(minimum, maximum));
}

void chunksView::setProgressValue(int value)
{
    m_progress->setValue(value);
}

void chunksView::setProgressVisible(bool visible)
{
    m_progress->setVisible(visible);
}

void chunksView::setTreeEnabled(bool enabled)
{
    m_tree->setEnabled(enabled);
}

// Sorting is off while the model is filled and on again afterwards, with the id column ascending.
// The column fitting and any pending selection wait for whenFilled.
void chunksView::fillTree()
{
    // The rows come over the next turns, sorted by chunk id.
    m_tree->setSortingEnabled(false);
    m_tree->header()->setSortIndicator(ChunksModel::IdColumn, Qt::AscendingOrder);
    const job *item = currentJob();
    // Without a job or its chunk list, the model gets an empty list, still together with the
    // history records.
    m_model->fill(item && item->chunks() ? *item->chunks() : QList<chunk *>(), m_history,
                  m_context.preferences->showFloating);
    m_tree->setSortingEnabled(true);
    // Runs once the model holds every row.
    m_model->whenFilled([this] {
        // The first rows set the columns to their texts; the user's widths
        // stay over later refreshes.
        if (!m_columnsFitted && m_model->rowCount() > 0) {
            fitColumns();
            m_columnsFitted = true;
        }
        if (m_pendingChunk != -1) {
            // The pending id is cleared before selecting, because selectChunk may store it again
            // if the rows are still missing.
            const int pending = m_pendingChunk;
            m_pendingChunk = -1;
            selectChunk(pending, m_pendingOpenLog);
        }
    });
    m_historyButton->show();
    m_invalidated->hide();
    m_tree->show();
}

void chunksView::fitColumns()
{
    // A sample of the rows: the first ones and as many spread over the
    // rest, so that a long list is not measured whole.
    const int rows = m_model->rowCount();
    QVector<int> sample;
    for (int row = 0; row < qMin(rows, ColumnFitRows); ++row)
        sample << row;
    // For 1000 rows, rows 0 to 99 are measured, then 999*i/100 for i from 1 to 100, that is 9, 19
    // and so on up to 999. The last row is therefore always measured. qint64 keeps the product
    // from overflowing int.
    if (rows > ColumnFitRows)
        for (int i = 1; i <= ColumnFitRows; ++i)
            sample << int(qint64(rows - 1) * i / ColumnFitRows);
    QHeaderView *header = m_tree->header();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        // The column starts from the header's own hint, so it is never narrower than its title.
        int width = header->sectionSizeHint(column);
        for (int row : qAsConst(sample)) {
            // Only top-level rows are measured; records under open rows are not.
            int cell = m_tree->sizeHintForIndex(m_model->index(row, column)).width();
            // The first column holds the branch beside the row's text.
            if (column == 0)
                cell += m_tree->indentation();
            width = qMax(width, cell);
        }
        header->resizeSection(column, width);
    }
}

void chunksView::updateChunks()
{
    m_model->chunksChanged();
}

void chunksView::updateChunk(chunk *updated)
{
    m_model->chunkChanged(updated);
}

void chunksView::addHistoryChunk(historyChunk *record)
{
    // Null records are skipped. The others are keyed by chunk id and released later by
    // clearHistory.
    if (record)
        m_history.insert(record->getChunkId(), record);
}

// Ends a history download: the button and the refresh button come back, and the progress bar goes
// away.
void chunksView::historyDownloadFinished()
{
    m_historyButton->setEnabled(true);
    m_progress->hide();
    setRefreshButtonVisible(true);
}

// Selects the first row of a chunk, scrolls to it and can open its log. While rows are missing or
// still arriving, the request is stored and fillTree's callback repeats it. A later call replaces
// an earlier pending one.
void chunksView::selectChunk(int chunkId, bool openLog)
{
    // Rows still coming count as none yet.
    if (!m_model->hasChunkRows() || m_model->isFilling()) {
        m_pendingChunk = chunkId;
        m_pendingOpenLog = openLog;
        return;
    }
    m_tree->clearSelection();
    const QModelIndex row = m_model->firstIndexOfChunkId(chunkId);
    // An id with no row leaves nothing selected, because the selection was cleared first.
    if (!row.isValid())
        return;
    m_tree->selectionModel()->select(row, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    m_tree->scrollTo(row, QAbstractItemView::EnsureVisible);
    if (openLog)
        openChunkLog(false);
}

// Returns one column-0 index per selected row, in the order of the ranges.
QModelIndexList chunksView::selectedRows() const
{
    QModelIndexList rows;
    const QItemSelection selection = m_tree->selectionModel()->selection();
    // Ranges seldom overlap; when there are several, a row is taken once.
    QSet<QPair<quintptr, int>> seen;
    // A single range cannot repeat a row, so the validity check and the duplicate check run only
    // for several ranges. A row is identified by its index's internal id together with its row
    // number.
    const bool several = selection.size() > 1;
    for (const QItemSelectionRange &range : selection) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex index = m_model->index(row, 0, range.parent());
            if (several && !index.isValid())
                continue;
            if (several) {
                const QPair<quintptr, int> key(index.internalId(), row);
                if (seen.contains(key))
                    continue;
                seen.insert(key);
            }
            rows << index;
        }
    }
    return rows;
}

QList<chunk *> chunksView::selectedChunks() const
{
    QList<chunk *> chunks;
    const QModelIndexList rows = selectedRows();
    for (const QModelIndex &row : rows) {
        if (chunk *held = m_model->chunkAt(row))
            chunks.append(held);
    }
    return chunks;
}

// Sends the chosen chunks of the selection as comma-separated ids, at most IdsPerMessage per
// message. For job 12 and chunks 5, 7 and 9, ids grows to "5,7,9," and the message is
// "12\n5,7,9\n".
void chunksView::chunkAction(int code, Include include)
{
    const QModelIndexList rows = selectedRows();
    if (rows.isEmpty())
        return;
    // The job id comes from the first selected row, so that row must hold a chunk for anything to
    // be sent.
    const chunk *first = m_model->chunkAt(rows.first());
    if (!first)
        return;
    const int jobId = first->getJobId();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString ids;
    int count = 0;
    // Removes the trailing comma, sends the batch and starts a new one.
    auto flush = [&]() {
        ids.chop(1);
        m_context.session->sendRequest(code,
                                       QStringLiteral("%1\n%2\n").arg(jobId).arg(ids).toUtf8());
        ids.clear();
        count = 0;
    };
    for (const QModelIndex &row : rows) {
        const chunk *held = m_model->chunkAt(row);
        if (!held)
            continue;
        const int status = held->getStatus();
        // Requeue keeps only requeueable chunks. Complete keeps only on-hold and submitted chunks.
        // All keeps every chunk.
        if ((include == Include::Requeue && !isRequeueable(status))
            || (include == Include::Complete && status != ChunkStatus::OnHold
                && status != ChunkStatus::Submitted))
            continue;
        ids += QStringLiteral("%1,").arg(held->getChunkId());
        // A full batch is sent at once, so a large selection goes out in several messages.
        if (++count == IdsPerMessage)
            flush();
    }
    // Sends the last, partial batch. Nothing is sent when no chunk passed the filter.
    if (count > 0 && jobId != -1)
        flush();
    QApplication::restoreOverrideCursor();
}

// Reached by the menu and by double click: the menu's rules.
void chunksView::chunkActionRequeue()
{
    chunksActions(QStringLiteral("chunkActionRequeue"));
}

void chunksView::chunkActionComplete()
{
    chunksActions(QStringLiteral("chunkActionComplete"));
}

void chunksView::chunkActionResetRequeue()
{
    chunksActions(QStringLiteral("chunkActionResetRequeue"));
}

void chunksView::chunkActionOpenLog()
{
    chunksActions(QStringLiteral("chunkActionOpenLog"));
}

void chunksView::chunkActionOpenLogExt()
{
    chunksActions(QStringLiteral("chunkActionOpenLogExt"));
}

// Opens the log of the first selected row, whether a chunk or a history record. The log file name
// is built from a pattern and the host that rendered it is asked for that file. For start 1000,
// job 12, chunk 3, host "node.a" and job "shot", the name becomes "1000.12.3.node_a.shot".
void chunksView::openChunkLog(bool external)
{
    const QModelIndexList rows = selectedRows();
    if (rows.isEmpty())
        return;
    QString renderedBy;
    int jobId = 0, chunkId = 0;
    qint64 start = 0;
    if (const chunk *held = m_model->chunkAt(rows.first())) {
        renderedBy = QString::fromUtf8(held->getRenderedBy());
        jobId = held->getJobId();
        chunkId = held->getChunkId();
        start = held->getStartingTime();
    } else if (const historyChunk *record = m_model->historyAt(rows.first())) {
        renderedBy = QString::fromUtf8(record->getRenderingHost());
        jobId = record->getJobId();
        chunkId = record->getChunkId();
        start = record->getStartTime();
    } else {
        return;
    }
    const jobsBaseModel *model = m_context.jobs;
    // The job is looked up by the row's job id. Without a job the placeholders stay in the name
    // and the service is not asked.
    const job *owner = model ? model->findJob(jobId) : nullptr;
    QString name = QStringLiteral("%timestamp%.%job_id%.%chunk_id%.%instancename%.%job_name%");
    if (owner) {
        // Dots in the host name become underscores in the instance part of the file name.
        QString instance = renderedBy;
        instance.replace(QLatin1Char('.'), QLatin1Char('_'));
        name.replace(QLatin1String("%job_id%"), QString::number(jobId));
        name.replace(QLatin1String("%chunk_id%"), QString::number(chunkId));
        name.replace(QLatin1String("%job_name%"), QString::fromUtf8(owner->getName()));
        name.replace(QLatin1String("%instancename%"), instance);
        name.replace(QLatin1String("%timestamp%"), QString::number(start));
        name.replace(QLatin1String("%datetime%"), RFramework::RStringHelper::FormatTime(start));
    }
    // Without the service, only a warning is logged; no message box is shown.
    if (!services().openChunkLog) {
        qCWarning(lcQueue, "chunks window: no remote log browser to open a chunk's log");
        return;
    }
    // A missing job counts as a failure, so the error box appears.
    const bool opened = owner && services().openChunkLog(renderedBy, name, external);
    if (!opened)
        QSkinnedMessageBox::critical(nullptr, RovaneTexts::title(),
                                     tr("Cannot track log file source. Client unavailable or "
                                        "invalid chunk's data!"),
                                     QMessageBox::Ok);
}

// Rebuilds the scripts submenu first. Then each action is enabled if some selected row allows it
// and the command's menu rule and rights permit it. History rows allow the log; finished chunks
// allow requeue and the log; submitted chunks allow requeue and complete; on-hold chunks allow
// complete. False means no rows, so no menu is shown.
bool chunksView::prepareContextMenu()
{
    // Location 3 is the chunks view.
    if (services().buildScriptsMenu)
        services().buildScriptsMenu(m_scriptsMenu, m_scriptsMapper, 3);
    const QModelIndexList rows = selectedRows();
    if (rows.isEmpty())
        return false;
    bool log = false, requeue = false, complete = false;
    for (const QModelIndex &row : rows) {
        if (m_model->historyAt(row)) {
            log = true;
            continue;
        }
        const chunk *held = m_model->chunkAt(row);
        if (!held)
            continue;
        const int status = held->getStatus();
        if (status == ChunkStatus::Completed || status == ChunkStatus::Warnings
            || status == ChunkStatus::Errors) {
            requeue = true;
            log = true;
        } else if (status == ChunkStatus::Submitted) {
            requeue = true;
            complete = true;
        } else if (status == ChunkStatus::OnHold) {
            complete = true;
        }
        // A chunk whose renderer text starts with "From management" clears the log flag as it
        // stands at this row.
        if (held->getRenderedBy().startsWith("From management"))
            log = false;
    }
    auto menuAllows = [this](const char *command) {
        const Command *row = commands().row(QLatin1String(command));
        return row && permits(*row, row->menuRule);
    };
    m_requeue->setEnabled(requeue && menuAllows("chunkActionRequeue"));
    m_complete->setEnabled(complete && menuAllows("chunkActionComplete"));
    m_openLog->setEnabled(log && menuAllows("chunkActionOpenLog"));
    m_openLogExt->setEnabled(log && menuAllows("chunkActionOpenLogExt"));
    // Reset is enabled for every selection.
    m_reset->setEnabled(true);
    return true;
}

void chunksView::showContextMenu(const QPoint &)
{
    openContextMenu(QCursor::pos());
}

void chunksView::openContextMenu(const QPoint &globalPos)
{
    // The wait cursor covers the rebuild, which walks every selected row.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool show = prepareContextMenu();
    QApplication::restoreOverrideCursor();
    if (show)
        m_menu->popup(globalPos);
}

void chunksView::itemDoubleClicked(const QModelIndex &item)
{
    // The preference picks the action. With 0, a double click opens the log of a requeueable chunk
    // or of a history record. With 1, it requeues a requeueable chunk and completes any other
    // chunk. Other values do nothing. The actions work on the whole selection, not only on the
    // clicked row.
    const int action = m_context.preferences->chunkViewDoubleClickAction;
    if (const chunk *held = m_model->chunkAt(item)) {
        const int status = held->getStatus();
        if (action == 0 && isRequeueable(status))
            chunkActionOpenLog();
        else if (action == 1 && isRequeueable(status))
            chunkActionRequeue();
        else if (action == 1)
            chunkActionComplete();
    } else if (m_model->historyAt(item) && action == 0) {
        chunkActionOpenLog();
    }
}

// The one test of a command's rights and of one of its rules.
bool chunksView::permits(const Command &row, int rule) const
{
    using namespace RClientLib::Rights;
    // Rights come first: a command needing any rights needs a job and the session's rights for an
    // own job or another user's. Then the rule applies: Anyone passes, OwnJobBothRights needs the
    // user's own job and both manage rights, and LiveJob needs a job that is not archived.
    const job *item = currentJob();
    const DispatcherSession &session = *m_context.session;
    const bool own = item && item->isOwnJob();
    const bool needsRights = row.rights.own != 0 || row.rights.others != 0;
    if (needsRights && (!item || !row.rights.heldFor(session, own, !own)))
        return false;
    switch (Rule(rule)) {
    case Anyone:
        return true;
    case OwnJobBothRights:
        return own && session.hasRight(ManageOwnJobs) && session.hasRight(ManageOthersJobs);
    case LiveJob:
        return item && !item->getArchivied();
    }
    // Reached only for a rule value outside the enum.
    return false;
}

void chunksView::shortcut(int key, Qt::KeyboardModifiers modifiers)
{
    // The key path: the released key must be bound, and the row's key rule must be met.
    const Command *row = commands().bound(key, modifiers);
    if (row && permits(*row, row->keyRule))
        row->run(*this);
}

void chunksView::chunksActions(const QString &command)
{
    // The menu path: the name finds the row and the menu rule is applied. A missing row does
    // nothing.
    const Command *row = commands().handler(command, lcQueue, "chunks window");
    if (row && permits(*row, row->menuRule))
        row->run(*this);
}

void chunksView::downloadChunksHistory()
{
    // The button and the refresh button stay off until historyDownloadFinished. The old records
    // are released just after the request, so the new ones replace them.
    m_historyButton->setEnabled(false);
    setRefreshButtonVisible(false);
    m_context.session->sendRequest(MessageCode::JobChunkHistoryRequest,
                                   QStringLiteral("%1\n\n").arg(m_jobId).toUtf8());
    clearHistory();
}

void chunksView::refreshChunks()
{
    // Sent only while the tree is enabled, that is, while no chunks download is under way.
    if (m_tree->isEnabled())
        m_context.session->sendRequest(MessageCode::ChunksRequest,
                                       QStringLiteral("%1\n").arg(m_jobId).toUtf8());
}

// True swaps the tree for the notice and unlinks the model from its chunks and records. False
// shows the tree again; the model is linked again only by the next fill.
void chunksView::invalidateChunks(bool state)
{
    m_historyButton->setVisible(!state);
    m_tree->setVisible(!state);
    m_invalidated->setVisible(state);
    if (state) {
        m_model->unlinkChunks();
        m_model->unlinkHistory();
    }
}

void chunksView::onScriptAction(QObject *script)
{
    // Location 3 is the chunks view.
    services().runScriptFrom(3, this, script);
}

// ---- downloads reported by the dispatcher link --------------------------------

void chunksView::chunksDownloadBegun(int count)
{
    // A count of 10 gives a range of 0 to 9. A count of 0 becomes 0 to 0 through setProgressRange.
    setProgressRange(0, count - 1);
    setProgressValue(0);
    setProgressVisible(true);
    // The tree stays disabled during the download, which also blocks refresh requests.
    setTreeEnabled(false);
}

void chunksView::chunkReceived(int received)
{
    setProgressValue(received);
}

void chunksView::chunksDownloadEnded()
{
    setProgressVisible(false);
    setTreeEnabled(true);
    // The tree is refilled from the job's current chunks together with the records already held.
    fillTree();
}

void chunksView::chunksInvalidated()
{
    invalidateChunks(true);
}

// A hide the program asks for (a close, Escape) is the user's; one the
// window system reports (a minimised console) is not.
void chunksView::showEvent(QShowEvent *event)
{
    // Each show starts as not closed by the user.
    m_closedByUser = false;
    QSkinnedDialog::showEvent(event);
}

void chunksView::hideEvent(QHideEvent *event)
{
    // Spontaneous hides come from the window system and leave the flag unset.
    if (!event->spontaneous())
        m_closedByUser = true;
    QSkinnedDialog::hideEvent(event);
}

void chunksView::historyDownloadBegun(int count)
{
    // The same range as the chunks download, but the tree stays enabled.
    setProgressRange(0, count - 1);
    setProgressValue(0);
    setProgressVisible(true);
}

bool chunksView::historyChunkReceived(historyChunk *record)
{
    addHistoryChunk(record);
    // The progress shows the number of records held so far. The function always returns true, so
    // every record is accepted.
    setProgressValue(historyCount());
    return true;
}

void chunksView::historyDownloadEnded()
{
    setProgressVisible(false);
    // Fills the tree with the chunks and the new records, then restores the button and the refresh
    // button.
    fillTree();
    historyDownloadFinished();
}
